# Makes an icon from the game's own picture: kxsim plays the round of KEYS on the headless
# machine, and the 16 x 16 pixels around what it draws are scaled up by whole factors, pixel
# for pixel, to each size. They must be those of PICTURE, the copy the windows show (16 rows
# of 16 colour numbers, in hex): a difference fails, showing the pixels drawn.
#
#   cmake -DKXSIM=... -DKEYS=... -DPICTURE=... -DSETTINGS=... -DCONVERT=... -DSIZES=16;32;...
#         -DNAME=... -DOUT=dir -P make_icons.cmake
#
# Writes OUT/SIZExSIZE/apps/NAME.png for each size.

set(crop 16x16+79+423)

if(NOT CONVERT)
  message(FATAL_ERROR "ImageMagick's convert is missing: install the Debian package imagemagick "
                      "(apt-get install imagemagick, or run scripts/install-deps.sh)")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/draw_round.cmake)
set(run ${OUT}/round-${NAME})
kx_draw_round(${run} "the icon's round")

# The drawn pixels as colour numbers, beside the copy's.
set(kStandardColors 000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa
                    555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff)
execute_process(COMMAND ${CONVERT} ${run}/final.png -crop ${crop} +repage -depth 8 rgb:${run}/crop.rgb
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "convert could not read the icon's pixels (status ${status})")
endif()
file(READ ${run}/crop.rgb drawn_rgb HEX)
set(drawn "")
foreach(pixel RANGE 255)
  math(EXPR at "${pixel} * 6")
  string(SUBSTRING "${drawn_rgb}" ${at} 6 rgb)
  list(FIND kStandardColors ${rgb} number)
  if(number LESS 0)
    set(number "?")
  else()
    math(EXPR number "${number}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" number ${number})
  endif()
  string(APPEND drawn ${number})
  math(EXPR column "${pixel} % 16")
  if(column EQUAL 15)
    string(APPEND drawn "\n")
  endif()
endforeach()
file(STRINGS ${PICTURE} rows REGEX "^[0-9a-f]+$")
list(JOIN rows "\n" copy)
if(NOT "${drawn}" STREQUAL "${copy}\n")
  message(FATAL_ERROR "The game no longer draws ${PICTURE}; it drew:\n${drawn}")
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
