# The layers of the build, as the top CMakeLists.txt declares them with
# layer(). check_layers() refuses, when the build is configured, a library
# that links a layer above it or an outside library its layer does not name,
# and adds the test "layers", which runs this file as a script and refuses an
# #include that points upwards. The compiler cannot refuse those itself: every
# library's headers are reachable from the source root.

# layer(<folder> [TARGET <target>] [BELOW <layer>...] [USES <library>...])
# The folder's code may link and include the layers named BELOW and whatever
# they may in turn; of outside libraries only those named USES. Lower layers
# are declared first, so the dependencies cannot run in a circle.
function(layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TARGET" "BELOW;USES")
  get_property(declared GLOBAL PROPERTY LAYERS)
  set(below ${arg_BELOW})
  foreach(lower IN LISTS arg_BELOW)
    if(NOT lower IN_LIST declared)
      message(FATAL_ERROR "layer ${name}: ${lower} must be declared before the layers above it")
    endif()
    get_property(lowerBelow GLOBAL PROPERTY LAYER_${lower}_BELOW)
    list(APPEND below ${lowerBelow})
  endforeach()
  list(REMOVE_DUPLICATES below)
  if(NOT arg_TARGET)
    set(arg_TARGET ${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY LAYERS ${name})
  set_property(GLOBAL PROPERTY LAYER_${name}_BELOW "${below}")
  set_property(GLOBAL PROPERTY LAYER_${name}_TARGET ${arg_TARGET})
  set_property(GLOBAL PROPERTY LAYER_${name}_USES "${arg_USES}")
  set_property(GLOBAL PROPERTY LAYER_OF_${arg_TARGET} ${name})
endfunction()

# Whether the layer is built: BUILD_LAYERS names it, or names nothing.
function(layer_built name result)
  if(NOT BUILD_LAYERS OR name IN_LIST BUILD_LAYERS)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Adds the folder of every layer built, lowest first.
function(add_built_layers)
  get_property(layers GLOBAL PROPERTY LAYERS)
  foreach(name IN LISTS layers)
    layer_built(${name} built)
    if(built)
      add_subdirectory(${name})
    endif()
  endforeach()
endfunction()

# After every folder is added: checks each layer's links and adds the include
# test.
function(check_layers)
  get_property(layers GLOBAL PROPERTY LAYERS)
  set(layerRules)
  foreach(name IN LISTS layers)
    get_property(target GLOBAL PROPERTY LAYER_${name}_TARGET)
    get_property(below GLOBAL PROPERTY LAYER_${name}_BELOW)
    get_property(uses GLOBAL PROPERTY LAYER_${name}_USES)
    if(NOT TARGET ${target})
      set(links)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    if(NOT links)
      set(links)
    endif()
    foreach(link IN LISTS links)
      get_property(linkedLayer GLOBAL PROPERTY LAYER_OF_${link})
      if(linkedLayer)
        if(NOT linkedLayer IN_LIST below)
          message(FATAL_ERROR "${target} (${name}/) links ${link}, which is not below it")
        endif()
      elseif(NOT link IN_LIST uses)
        message(FATAL_ERROR "${target} (${name}/) links ${link}, which its layer does not name")
      endif()
    endforeach()
    string(REPLACE ";" "," below "${below}")
    list(APPEND layerRules "${name}=${below}")
  endforeach()

  # A list travels to the script with '|' between its items.
  string(REPLACE ";" "|" layerRules "${layerRules}")
  add_test(NAME layers
    COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${PROJECT_SOURCE_DIR} -D LAYERS=${layerRules}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
endfunction()

# As a script: every #include "<layer>/..." in a layer's folder, and in its
# tests' folder, names that layer or one below it. The Firebird client's own
# headers (<firebird/...>) sit in a system folder any file could reach, so
# only the firebird folder may include them.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.22)
  string(REPLACE "|" ";" LAYERS "${LAYERS}")
  set(names)
  foreach(entry IN LISTS LAYERS)
    string(REGEX REPLACE "=.*" "" name "${entry}")
    list(APPEND names ${name})
  endforeach()

  set(violations)
  foreach(entry IN LISTS LAYERS)
    string(REGEX REPLACE "=.*" "" name "${entry}")
    string(REGEX REPLACE "^[^=]*=" "" allowed "${entry}")
    string(REPLACE "," ";" allowed "${allowed}")
    list(APPEND allowed ${name})
    file(GLOB_RECURSE files ${SOURCE_DIR}/${name}/*.h ${SOURCE_DIR}/${name}/*.cpp
                            ${SOURCE_DIR}/tests/${name}/*.h ${SOURCE_DIR}/tests/${name}/*.cpp)
    foreach(file IN LISTS files)
      file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^/\">]+/")
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^/\">]+)/.*" "\\1\\2" target "${line}")
        string(SUBSTRING "${target}" 0 1 bracket)
        string(SUBSTRING "${target}" 1 -1 folder)
        if(bracket STREQUAL "\"" AND folder IN_LIST names AND NOT folder IN_LIST allowed)
          list(JOIN allowed ", " may)
          list(APPEND violations "${shown}: ${line} (${name}/ may include: ${may})")
        elseif(bracket STREQUAL "<" AND folder STREQUAL "firebird" AND NOT name STREQUAL "firebird")
          list(APPEND violations "${shown}: ${line} (only firebird/ uses the Firebird client)")
        endif()
      endforeach()
    endforeach()
  endforeach()

  if(violations)
    list(JOIN violations "\n  " shown)
    message(FATAL_ERROR "Includes that point up a layer:\n  ${shown}")
  endif()
  list(LENGTH LAYERS count)
  message(STATUS "The includes of ${count} layers point down")
endif()
