# The layers of the tree, their folders and which others each may use, checked when the build
# is configured: a library that links one of a layer it may not use fails the configuration, so
# no arrow points up (the programs link no machine, no machine links the DOS layer). The same
# declarations go to layers.txt in the build folder, from which
# tests/layers/includes_point_down.sh checks the includes of each layer's folders.
#
#   kx_layer(NAME FOLDERS folder... LIBRARIES lib... MAY_USE layer...)   declares a layer
#   kx_above_layers(folder...)     the folders above every layer, which may include anything
#   kx_check_layers()              checks every declared library and writes layers.txt

function(kx_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;LIBRARIES;MAY_USE")
  if(NOT arg_FOLDERS)
    message(FATAL_ERROR "the layer ${name} names no FOLDERS")
  endif()
  set_property(GLOBAL APPEND PROPERTY KX_LAYERS ${name})
  set_property(GLOBAL PROPERTY KX_LAYER_${name}_FOLDERS ${arg_FOLDERS})
  set_property(GLOBAL PROPERTY KX_LAYER_${name}_LIBRARIES ${arg_LIBRARIES})
  set_property(GLOBAL PROPERTY KX_LAYER_${name}_MAY_USE ${name} ${arg_MAY_USE})
  foreach(library IN LISTS arg_LIBRARIES)
    set_property(GLOBAL PROPERTY KX_LAYER_OF_${library} ${name})
  endforeach()
endfunction()

function(kx_above_layers)
  set_property(GLOBAL PROPERTY KX_ABOVE_LAYERS ${ARGN})
endfunction()

# Every library `target` links, directly or through others, into `out`.
function(kx_linked_libraries target out)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    set(links)
    if(NOT imported)
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(kx_check_layers)
  get_property(layers GLOBAL PROPERTY KX_LAYERS)
  get_property(above GLOBAL PROPERTY KX_ABOVE_LAYERS)
  string(JOIN " " above_folders ${above})
  string(CONCAT declarations
    "# The layers of CMakeLists.txt, one a line: NAME|ITS FOLDERS|THE LAYERS IT MAY USE (itself\n"
    "# first); the line of * names the folders above every layer.\n"
    "*|${above_folders}|\n")
  foreach(layer IN LISTS layers)
    get_property(folders GLOBAL PROPERTY KX_LAYER_${layer}_FOLDERS)
    get_property(libraries GLOBAL PROPERTY KX_LAYER_${layer}_LIBRARIES)
    get_property(allowed GLOBAL PROPERTY KX_LAYER_${layer}_MAY_USE)
    string(JOIN " " folder_words ${folders})
    string(JOIN " " allowed_words ${allowed})
    string(APPEND declarations "${layer}|${folder_words}|${allowed_words}\n")
    foreach(library IN LISTS libraries)
      if(NOT TARGET ${library})
        continue()  # not part of this configuration
      endif()
      kx_linked_libraries(${library} linked)
      foreach(link IN LISTS linked)
        get_property(link_layer GLOBAL PROPERTY KX_LAYER_OF_${link})
        if(link_layer AND NOT link_layer IN_LIST allowed)
          message(FATAL_ERROR "${library} (${layer}) links ${link} (${link_layer}), "
                              "which ${layer} may not use")
        endif()
      endforeach()
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layers.txt CONTENT "${declarations}" @ONLY)
endfunction()
