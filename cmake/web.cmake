# The browser build (emcmake, the `web` preset): the same layers compiled to
# WebAssembly against the libraries tools/web-deps.sh builds from Debian's
# sources, and a page (HTML, JS, WASM and the packed assets) in the build
# folder. The asset cookers and the test server are native programs: they come
# from a native build of this tree (DOLPHIN_HOST_DIR), made here when none is given.
set(DOLPHIN_WEB_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH "Where tools/web-deps.sh built the web libraries")
set(DOLPHIN_HOST_DIR "" CACHE PATH "A native build of this tree whose cooked assets and test server the web build uses")
set(_web_prefix "${DOLPHIN_WEB_DEPS}/prefix")
if(NOT EXISTS "${_web_prefix}/lib/libSDL2_ttf.a" OR NOT EXISTS "${_web_prefix}/lib/libgif.a")
  execute_process(COMMAND "${CMAKE_SOURCE_DIR}/tools/web-deps.sh" "${DOLPHIN_WEB_DEPS}" RESULT_VARIABLE _deps_rc)
  if(NOT _deps_rc EQUAL 0)
    message(FATAL_ERROR "The web libraries could not be built (tools/web-deps.sh)")
  endif()
endif()

# The targets the native build gets from find_package, made from the prefix.
function(_dolphin_web_lib target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${_web_prefix}/lib/${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()
_dolphin_web_lib(SDL2::SDL2 libSDL2.a "${_web_prefix}/include/SDL2")
_dolphin_web_lib(SDL2_image::SDL2_image libSDL2_image.a "${_web_prefix}/include/SDL2")
_dolphin_web_lib(box2d::box2d libbox2d.a "${_web_prefix}/include")
_dolphin_web_lib(ZLIB::ZLIB libz.a "${_web_prefix}/include")
_dolphin_web_lib(PkgConfig::LZ4 liblz4.a "${_web_prefix}/include")
_dolphin_web_lib(dolphin_web_freetype libfreetype.a "${_web_prefix}/include/freetype2")
_dolphin_web_lib(dolphin_web_gif libgif.a "${_web_prefix}/include")
_dolphin_web_lib(SDL2_ttf::SDL2_ttf libSDL2_ttf.a "${_web_prefix}/include/SDL2")
set_target_properties(SDL2_ttf::SDL2_ttf PROPERTIES INTERFACE_LINK_LIBRARIES dolphin_web_freetype)
# Header-only here: HTTP goes through the browser's fetch.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_web_prefix}/include")
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)

# Exceptions carry the game's scene and script errors: the browser's own
# WebAssembly exceptions, far cheaper than emulating them in JS.
add_compile_options(-fwasm-exceptions)
# The software renderer's fast paths are SSE2: emscripten turns those into
# WebAssembly SIMD, which every current browser runs.
add_compile_options(-msimd128 -msse2)
include_directories(BEFORE SYSTEM "${CMAKE_CURRENT_LIST_DIR}/web_include")
add_link_options(-fwasm-exceptions)
# Threads run in place (engine/platform/web/inline_threads.cpp): a wait on a
# condition runs the ones started and not yet run.
add_link_options(-Wl,--wrap=pthread_cond_wait -Wl,--wrap=pthread_cond_timedwait)

if(DOLPHIN_HOST_DIR)
  set(DOLPHIN_HOST_BINARY_DIR "${DOLPHIN_HOST_DIR}")
  add_custom_target(dolphin_host)
else()
  include(ExternalProject)
  cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(DOLPHIN_HOST_JOBS "${_cores}" CACHE STRING "Parallel jobs of the native build inside the web build")
  set(DOLPHIN_HOST_BINARY_DIR "${CMAKE_BINARY_DIR}/host")
  ExternalProject_Add(dolphin_host
    SOURCE_DIR "${CMAKE_SOURCE_DIR}"
    BINARY_DIR "${DOLPHIN_HOST_BINARY_DIR}"
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DDOLPHIN_TESTS=OFF -DDOLPHIN_BENCH=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel ${DOLPHIN_HOST_JOBS}
                  --target dolphin dolphin_assets dolphin-testserver
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
endif()
set(DOLPHIN_HOST_COOKED_DIR "${DOLPHIN_HOST_BINARY_DIR}/cooked")
