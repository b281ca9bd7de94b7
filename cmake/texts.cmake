# Text cooking: textcook renders every text of assets/scenes/*.json with the
# game's own text code into ${DOLPHIN_COOKED_DIR}/texts.bin, so a start draws
# those texts without loading SDL2_ttf and FreeType. Needs the sprite2d layer.

# The cooking code is a library so the text tests can cook small fixtures.
add_library(dolphin_textcook_core STATIC tools/textcook/cook_texts.cpp)
target_include_directories(dolphin_textcook_core PUBLIC "${CMAKE_SOURCE_DIR}")
target_link_libraries(dolphin_textcook_core PUBLIC dolphin_sprite2d)

add_executable(textcook tools/textcook/textcook.cpp)
target_link_libraries(textcook PRIVATE dolphin_textcook_core)

set(_text_src "${CMAKE_SOURCE_DIR}/assets/scenes")
set(_text_out "${DOLPHIN_COOKED_DIR}/texts.bin")
file(GLOB _text_inputs CONFIGURE_DEPENDS "${_text_src}/*.json")
# A new version of the font cooks the texts again (the game would refuse the old ones).
if(EXISTS "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf")
  list(APPEND _text_inputs "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf")
endif()
add_custom_command(
  OUTPUT "${_text_out}"
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy $<TARGET_FILE:textcook> "${_text_src}" "${_text_out}"
  DEPENDS textcook ${_text_inputs}
  COMMENT "Cooking the scenes' texts into ${_text_out}"
  VERBATIM)
add_custom_target(dolphin_texts DEPENDS "${_text_out}")
add_dependencies(dolphin_assets dolphin_texts)

function(_dolphin_texts_link_tests)
  if(TARGET tests_sprite2d)
    target_link_libraries(tests_sprite2d PRIVATE dolphin_textcook_core)
  endif()
endfunction()
cmake_language(DEFER CALL _dolphin_texts_link_tests)
