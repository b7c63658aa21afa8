# kx_window_icon(PICTURE HEADER): writes HEADER (in the build tree), which gives a window
# program its icon: `kWindowIcon`, the 16 x 16 colour numbers of PICTURE (rows of 16 hex
# digits, lines starting with # left out), as the installed icon shows them.
function(kx_window_icon picture header)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${picture})
  file(STRINGS ${picture} rows REGEX "^[0-9a-f]+$")
  list(LENGTH rows count)
  if(NOT count EQUAL 16)
    message(FATAL_ERROR "${picture}: 16 rows of 16 colour numbers wanted, ${count} rows found")
  endif()
  set(numbers "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "(.)" "0x\\1, " row "${row}")
    string(APPEND numbers "    ${row}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${header} CONTENT "// Made by the build from ${picture}.
#pragma once
#include \"machines/window/run_in_window.h\"

inline constexpr WindowIcon kWindowIcon = {
${numbers}};
")
endfunction()
