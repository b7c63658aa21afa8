# kx_draw_round(RUN WHAT): kxsim plays the round of KEYS on the headless machine in a fresh
# folder RUN with the settings SETTINGS; the key script's break key ends the game (status 255)
# with the round's picture left as RUN/final.png. WHAT names the picture in a failure.
function(kx_draw_round run what)
  file(REMOVE_RECURSE ${run})
  file(MAKE_DIRECTORY ${run})
  file(COPY ${SETTINGS} DESTINATION ${run})
  execute_process(COMMAND ${KXSIM} --keys ${KEYS} --snapshots . kormivex
                  WORKING_DIRECTORY ${run} RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 255 OR NOT EXISTS ${run}/final.png)
    message(FATAL_ERROR "kxsim did not draw ${what} (status ${status})")
  endif()
endfunction()
