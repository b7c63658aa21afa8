# Prints the arguments of `cmake --build` that build what the build preset PRESET of
# CMakePresets.json builds, in the folder FOLDER: `--preset PRESET` where FOLDER is the preset's
# own, else FOLDER and the preset's targets, since cmake --build --preset builds only in the
# preset's own folder. The Makefile builds with them, so a folder of the user's choosing
# (BUILD=..., PLAY_BUILD=...) gets the preset's build too.
#
#   cmake -DPRESET=NAME -DFOLDER=DIR -P cmake/build_arguments.cmake

get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
file(READ "${source}/CMakePresets.json" presets)

# The entry named `name` of the array `kind` into `out`.
function(kx_preset kind name out)
  string(JSON count LENGTH "${presets}" ${kind})
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON entry GET "${presets}" ${kind} ${i})
    string(JSON entryName GET "${entry}" name)
    if(entryName STREQUAL name)
      set(${out} "${entry}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "CMakePresets.json has no ${kind} entry ${name}")
endfunction()

kx_preset(buildPresets "${PRESET}" build)
string(JSON configureName GET "${build}" configurePreset)
kx_preset(configurePresets "${configureName}" configure)
string(JSON own GET "${configure}" binaryDir)
string(REPLACE "\${sourceDir}" "${source}" own "${own}")
get_filename_component(own "${own}" ABSOLUTE)
get_filename_component(folder "${FOLDER}" ABSOLUTE)

if(folder STREQUAL own)
  set(arguments "--preset ${PRESET}")
else()
  set(arguments "${folder}")
  string(JSON count ERROR_VARIABLE noTargets LENGTH "${build}" targets)
  if(NOT noTargets AND count GREATER 0)
    math(EXPR last "${count} - 1")
    string(APPEND arguments " --target")
    foreach(i RANGE ${last})
      string(JSON target GET "${build}" targets ${i})
      string(APPEND arguments " ${target}")
    endforeach()
  endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${arguments}")
