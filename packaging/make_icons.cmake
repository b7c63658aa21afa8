# Makes the icon from the game's own picture: kxsim plays the round of icon.keys on the
# headless machine, and the 16 x 16 pixels around the spiral it draws are scaled up by whole
# factors, pixel for pixel, to each size.
#
#   cmake -DKXSIM=... -DKEYS=... -DSETTINGS=... -DCONVERT=... -DSIZES=16;32;... -DOUT=dir -P make_icons.cmake
#
# Writes OUT/SIZExSIZE/apps/NAME.png for each size, NAME being -DNAME.

set(crop 16x16+79+423)

if(NOT CONVERT)
  message(FATAL_ERROR "ImageMagick's convert is missing: install the Debian package imagemagick "
                      "(apt-get install imagemagick, or run scripts/install-deps.sh)")
endif()

set(run ${OUT}/round)
file(REMOVE_RECURSE ${run})
file(MAKE_DIRECTORY ${run})
file(COPY ${SETTINGS} DESTINATION ${run})
# The break key ends the game: status 255, with the round's picture left as final.png.
execute_process(COMMAND ${KXSIM} --keys ${KEYS} --snapshots . kormivex
                WORKING_DIRECTORY ${run} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 255 OR NOT EXISTS ${run}/final.png)
  message(FATAL_ERROR "kxsim did not draw the icon's round (status ${status})")
endif()

foreach(size IN LISTS SIZES)
  set(dir ${OUT}/${size}x${size}/apps)
  file(MAKE_DIRECTORY ${dir})
  # No time stamps or other metadata: the same picture gives the same bytes.
  execute_process(COMMAND ${CONVERT} ${run}/final.png -crop ${crop} +repage -filter point
                          -resize ${size}x${size} -strip -define png:exclude-chunks=date,time
                          ${dir}/${NAME}.png
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "convert could not make the ${size}x${size} icon (status ${status})")
  endif()
endforeach()
file(REMOVE_RECURSE ${run})
