# Makes the AppStream screenshots with kxsim on the headless machine: a round of four players
# (screenshot_round.keys, its picture as the round stood when the break key ended it), and the
# settings editor's menu (the text screen when it first waits for a key).
#
#   cmake -DKXSIM=... -DKEYS=... -DSETTINGS=... -DOUT=dir -P make_screenshots.cmake
#
# Writes OUT/round.png and OUT/editor.png.

set(run ${OUT}/run)
file(REMOVE_RECURSE ${run})
file(MAKE_DIRECTORY ${run})
file(COPY ${SETTINGS} DESTINATION ${run})

execute_process(COMMAND ${KXSIM} --keys ${KEYS} --snapshots . kormivex
                WORKING_DIRECTORY ${run} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 255 OR NOT EXISTS ${run}/final.png)
  message(FATAL_ERROR "kxsim did not draw the screenshot's round (status ${status})")
endif()
file(COPY_FILE ${run}/final.png ${OUT}/round.png)

# No keys: the editor shows its menu and waits; the script is spent there (status 124).
file(WRITE ${run}/no.keys "")
execute_process(COMMAND ${KXSIM} --keys no.keys --last-screen ${OUT}/editor.png kxcfg
                WORKING_DIRECTORY ${run} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 124 OR NOT EXISTS ${OUT}/editor.png)
  message(FATAL_ERROR "kxsim did not show the editor's menu (status ${status})")
endif()
file(REMOVE_RECURSE ${run})
