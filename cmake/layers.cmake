# One static library per layer folder, from every .cpp below it. A folder with
# no sources yet becomes an interface library so the layers above still link.
function(dolphin_layer name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  if(sources)
    add_library(dolphin_${name} STATIC ${sources})
    target_include_directories(dolphin_${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(dolphin_${name} PUBLIC ${ARGN})
  else()
    add_library(dolphin_${name} INTERFACE)
    target_include_directories(dolphin_${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(dolphin_${name} INTERFACE ${ARGN})
  endif()
endfunction()
