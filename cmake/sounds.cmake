# Synthesised sounds: the dolphin_synth library, the soundgen tool, and the
# dolphin_sounds target that cooks every WAV into ${DOLPHIN_COOKED_DIR}/sounds.
cmake_path(SET DOLPHIN_SOUNDGEN_DIR NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../tools/soundgen")
cmake_path(GET DOLPHIN_SOUNDGEN_DIR PARENT_PATH _dolphin_tools_dir)
cmake_path(GET _dolphin_tools_dir PARENT_PATH _dolphin_root)
if(NOT DEFINED DOLPHIN_COOKED_DIR)
  set(DOLPHIN_COOKED_DIR "${CMAKE_BINARY_DIR}/cooked")
endif()

file(GLOB DOLPHIN_SYNTH_SOURCES CONFIGURE_DEPENDS "${DOLPHIN_SOUNDGEN_DIR}/*.cpp" "${DOLPHIN_SOUNDGEN_DIR}/*.h")
list(FILTER DOLPHIN_SYNTH_SOURCES EXCLUDE REGEX "/main\\.cpp$")

# A library of its own so tests can render sounds without the game.
add_library(dolphin_synth STATIC ${DOLPHIN_SYNTH_SOURCES})
target_include_directories(dolphin_synth PUBLIC "${_dolphin_root}")
target_compile_features(dolphin_synth PUBLIC cxx_std_20)

add_executable(soundgen "${DOLPHIN_SOUNDGEN_DIR}/main.cpp")
target_link_libraries(soundgen PRIVATE dolphin_synth)

# The stamp lives beside the sounds, so deleting the folder cooks them again.
set(DOLPHIN_SOUNDS_DIR "${DOLPHIN_COOKED_DIR}/sounds")
set(_dolphin_sounds_stamp "${DOLPHIN_SOUNDS_DIR}/.soundgen.stamp")
add_custom_command(
  OUTPUT "${_dolphin_sounds_stamp}"
  COMMAND soundgen "${DOLPHIN_SOUNDS_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${_dolphin_sounds_stamp}"
  DEPENDS soundgen ${DOLPHIN_SYNTH_SOURCES} "${DOLPHIN_SOUNDGEN_DIR}/main.cpp"
  COMMENT "Synthesising sounds into ${DOLPHIN_SOUNDS_DIR}"
  VERBATIM)
add_custom_target(dolphin_sounds DEPENDS "${_dolphin_sounds_stamp}")

# tests/ makes one program per folder after this file is read; once it has,
# give the tools tests the synth to link and the tool to run.
function(_dolphin_link_synth_tests)
  if(TARGET tests_tools)
    target_link_libraries(tests_tools PRIVATE dolphin_synth)
    target_compile_definitions(tests_tools PRIVATE SOUNDGEN_BINARY="$<TARGET_FILE:soundgen>")
    add_dependencies(tests_tools soundgen)
  endif()
endfunction()
cmake_language(DEFER CALL _dolphin_link_synth_tests)
