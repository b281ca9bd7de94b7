# One static library per layer folder, from every .cpp below it, linked to
# the layers below it as cmake/layers.txt lists them. Adding a layer is one
# dolphin_layer() line in CMakeLists.txt once its folder has sources.
#   dolphin_layer(NAME [PUBLIC libs...] [PRIVATE libs...])
# PUBLIC: third-party libraries whose headers the layer's own headers include;
# PRIVATE: those only its sources use.
set(DOLPHIN_LAYER_TABLE "${CMAKE_SOURCE_DIR}/cmake/layers.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${DOLPHIN_LAYER_TABLE}")

function(dolphin_layer_below name out)
  file(STRINGS "${DOLPHIN_LAYER_TABLE}" rows REGEX "^${name}:")
  if(NOT rows)
    message(FATAL_ERROR "layer '${name}' is not in ${DOLPHIN_LAYER_TABLE}")
  endif()
  string(REGEX REPLACE "^${name}:[ \t]*" "" below "${rows}")
  string(REGEX REPLACE "[ \t]+" ";" below "${below}")
  set(${out} "${below}" PARENT_SCOPE)
endfunction()

function(dolphin_layer name)
  cmake_parse_arguments(L "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${name}/*.cpp")
  # Backends of one platform: web/ only in the browser build, where libcurl
  # (curl/) has no place.
  if(EMSCRIPTEN)
    list(FILTER sources EXCLUDE REGEX "/curl/")
  else()
    list(FILTER sources EXCLUDE REGEX "/web/")
  endif()
  if(NOT sources)
    message(FATAL_ERROR "layer '${name}' has no sources in ${name}/")
  endif()
  dolphin_layer_below(${name} below)
  add_library(dolphin_${name} STATIC ${sources})
  target_include_directories(dolphin_${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  foreach(layer ${below})
    if(NOT TARGET dolphin_${layer})
      message(FATAL_ERROR "layer '${name}' uses '${layer}', which must come before it")
    endif()
    # Headers of a layer include the layers below it.
    target_link_libraries(dolphin_${name} PUBLIC dolphin_${layer})
  endforeach()
  target_link_libraries(dolphin_${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY DOLPHIN_LAYERS dolphin_${name})
endfunction()
