# The local test server (tools/testserver): a library the tests start
# in-process on 127.0.0.1, and the dolphin-testserver program that
# tools/play.sh starts beside the game. Its ad creatives are SVG cooked into
# PNG at build time, like the rest of the art.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(Threads REQUIRED)

set(DOLPHIN_TESTADS_DIR "${DOLPHIN_COOKED_DIR}/testads")
add_library(dolphin_testserver STATIC tools/testserver/server.cpp tools/testserver/ad_routes.cpp
  tools/testserver/format_routes.cpp tools/testserver/feed_routes.cpp)
target_include_directories(dolphin_testserver PUBLIC "${CMAKE_SOURCE_DIR}")
# The feed's icons are drawn from their SVGs when the routes load (a handful, small).
target_link_libraries(dolphin_testserver PUBLIC PkgConfig::HTTPLIB nlohmann_json::nlohmann_json Threads::Threads
  SDL2::SDL2 SDL2_image::SDL2_image)
# The web build's page is sent gzipped.
target_link_libraries(dolphin_testserver PRIVATE ZLIB::ZLIB)
target_compile_definitions(dolphin_testserver PRIVATE DOLPHIN_TESTADS_DIR="${DOLPHIN_TESTADS_DIR}"
  DOLPHIN_TESTFEED_DIR="${CMAKE_SOURCE_DIR}/tools/testserver/feed")

add_executable(dolphin-testserver tools/testserver/main.cpp)
target_link_libraries(dolphin-testserver PRIVATE dolphin_testserver)

add_executable(make_creatives tools/testserver/make_creatives.cpp)
target_link_libraries(make_creatives PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
file(GLOB _creative_svgs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/testserver/creatives/*.svg")
set(_creatives_stamp "${DOLPHIN_TESTADS_DIR}/.cooked")
add_custom_command(
  OUTPUT "${_creatives_stamp}"
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy
          $<TARGET_FILE:make_creatives> "${CMAKE_SOURCE_DIR}/tools/testserver/creatives" "${DOLPHIN_TESTADS_DIR}"
  COMMAND ${CMAKE_COMMAND} -E touch "${_creatives_stamp}"
  DEPENDS make_creatives ${_creative_svgs}
  COMMENT "Cooking test ad creatives into ${DOLPHIN_TESTADS_DIR}"
  VERBATIM)
add_custom_target(dolphin_testads ALL DEPENDS "${_creatives_stamp}")
# Whatever starts the server (the program, tests, benchmarks) needs its creatives.
add_dependencies(dolphin_testserver dolphin_testads)
