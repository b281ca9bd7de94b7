# Art cooking: artcook rasterises assets/art/<collection>/*.svg into atlases
# and their JSON under ${DOLPHIN_COOKED_DIR}/art, at build time, because
# rasterising at start-up would take far too long.

# The cooking code is a library so the atlas tests can cook small fixtures.
add_library(dolphin_artcook_core STATIC
  tools/artcook/cook.cpp
  tools/artcook/pack.cpp
  tools/artcook/preview.cpp
  tools/artcook/svg_source.cpp)
target_include_directories(dolphin_artcook_core PUBLIC "${CMAKE_SOURCE_DIR}")
target_link_libraries(dolphin_artcook_core PUBLIC SDL2::SDL2 SDL2_image::SDL2_image nlohmann_json::nlohmann_json
  PkgConfig::LZ4)

find_package(Threads REQUIRED)
add_executable(artcook tools/artcook/artcook.cpp)
target_link_libraries(artcook PRIVATE dolphin_artcook_core SDL2::SDL2 SDL2_image::SDL2_image
  nlohmann_json::nlohmann_json Threads::Threads)

set(DOLPHIN_ART_PREVIEW_DIR "" CACHE PATH
  "When set, artcook also writes preview_<collection>.png contact sheets there")

set(_art_src "${CMAKE_SOURCE_DIR}/assets/art")
set(_art_out "${DOLPHIN_COOKED_DIR}/art")
file(GLOB_RECURSE _art_inputs CONFIGURE_DEPENDS
  "${_art_src}/*.svg" "${_art_src}/*/pivots.json")
list(SORT _art_inputs)
# A deleted SVG leaves no newer file behind, so the list of inputs is itself an
# input: file(CONFIGURE) rewrites it only when the list changes.
set(_art_list "${CMAKE_BINARY_DIR}/art_inputs.txt")
string(REPLACE ";" "\n" _art_lines "${_art_inputs}")
file(CONFIGURE OUTPUT "${_art_list}" CONTENT "${_art_lines}\n" @ONLY)

set(_art_preview)
if(DOLPHIN_ART_PREVIEW_DIR)
  set(_art_preview --preview "${DOLPHIN_ART_PREVIEW_DIR}")
endif()

set(_art_stamp "${_art_out}/.cooked")
add_custom_command(
  OUTPUT "${_art_stamp}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_art_out}"
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy
          $<TARGET_FILE:artcook> ${_art_preview} "${_art_src}" "${_art_out}"
  COMMAND ${CMAKE_COMMAND} -E touch "${_art_stamp}"
  DEPENDS artcook ${_art_inputs} "${_art_list}"
  COMMENT "Cooking art atlases into ${_art_out}"
  VERBATIM)
add_custom_target(dolphin_art DEPENDS "${_art_stamp}")

# tests/CMakeLists.txt makes tests_sprite2d after this file runs; link the
# cooking code into it once the whole tree is read.
function(_dolphin_art_link_tests)
  if(TARGET tests_sprite2d)
    target_link_libraries(tests_sprite2d PRIVATE dolphin_artcook_core)
  endif()
endfunction()
cmake_language(DEFER CALL _dolphin_art_link_tests)
