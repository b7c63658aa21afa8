# Makes the AppStream screenshots with kxsim on the headless machine: a round of four players
# (screenshot_round.keys, its picture as the round stood when the break key ended it), and the
# settings editor's menu (the text screen when it first waits for a key).
#
#   cmake -DKXSIM=... -DKEYS=... -DSETTINGS=... -DOUT=dir -P make_screenshots.cmake
#
# Writes OUT/round.png and OUT/editor.png.

include(${CMAKE_CURRENT_LIST_DIR}/draw_round.cmake)
set(run ${OUT}/run)
kx_draw_round(${run} "the screenshot's round")
file(COPY_FILE ${run}/final.png ${OUT}/round.png)

# No keys: the editor shows its menu and waits; the script is spent there (status 124).
file(WRITE ${run}/no.keys "")
execute_process(COMMAND ${KXSIM} --keys no.keys --last-screen ${OUT}/editor.png kxcfg
                WORKING_DIRECTORY ${run} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 124 OR NOT EXISTS ${OUT}/editor.png)
  message(FATAL_ERROR "kxsim did not show the editor's menu (status ${status})")
endif()
file(REMOVE_RECURSE ${run})
