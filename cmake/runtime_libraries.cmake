# The libraries the game opens at run time rather than links
# (engine/worker_library.h), named as this platform's loader knows them. On
# Linux that is each library's soname, read from the library the build found;
# elsewhere the file's own name. The code only ever sees the generated header.
function(dolphin_loader_name out)
  find_library(DOLPHIN_LIBRARY_${out} NAMES ${ARGN})
  if(NOT DOLPHIN_LIBRARY_${out})
    message(FATAL_ERROR "none of the libraries ${ARGN} was found")
  endif()
  get_filename_component(name "${DOLPHIN_LIBRARY_${out}}" NAME)
  if(CMAKE_OBJDUMP)
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${DOLPHIN_LIBRARY_${out}}"
                    OUTPUT_VARIABLE dump ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND dump MATCHES "SONAME +([^ \n]+)")
      set(name "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

if(EMSCRIPTEN)
  # A page has no loader: what it needs is linked in and found under these
  # names (engine/platform/web/linked_libraries.cpp); HTTP is the browser's.
  set(DOLPHIN_CURL_LIBRARY "libcurl")
  set(DOLPHIN_IMAGE_LIBRARY "SDL2_image")
  set(DOLPHIN_GIF_LIBRARY "giflib")
  set(DOLPHIN_TTF_LIBRARY "SDL2_ttf")
  set(DOLPHIN_FONTCONFIG_LIBRARY "fontconfig")
else()
  dolphin_loader_name(DOLPHIN_CURL_LIBRARY curl)
  dolphin_loader_name(DOLPHIN_IMAGE_LIBRARY SDL2_image)
  dolphin_loader_name(DOLPHIN_GIF_LIBRARY gif)
  dolphin_loader_name(DOLPHIN_TTF_LIBRARY SDL2_ttf)
  dolphin_loader_name(DOLPHIN_FONTCONFIG_LIBRARY fontconfig)
endif()
set(DOLPHIN_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/runtime_libraries.h.in" "${DOLPHIN_GENERATED_DIR}/runtime_libraries.h" @ONLY)
