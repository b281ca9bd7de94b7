# The page: app/web/main.cpp and every layer in dolphin.html/.js/.wasm, the
# scenes and the cooked assets packed into dolphin.data (fetched once, kept in
# the browser's cache).
add_executable(dolphin app/web/main.cpp)
# Linked here, found where the desktop opens them at run time (engine/platform/web/linked_libraries.cpp).
target_link_libraries(dolphin PRIVATE dolphin_app SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf)
add_dependencies(dolphin dolphin_assets)
set_target_properties(dolphin PROPERTIES SUFFIX ".html")
# The page is an installed game whose data folder is /game.
set_property(SOURCE engine/assets.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  DOLPHIN_BUILD_DIR="/build" DOLPHIN_INSTALLED_DATA="/game")
# The desktop's window class (cmake/install.cmake); a page has none, SDL ignores it there.
set_property(SOURCE app/frontend_window.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  DOLPHIN_APP_ID="com.bluepoolgames.dolphinsplash")
# The cooked texts name the font they were cooked with, by size and time; the
# packed copy gets the time of the file it was packed from (app/web/main.cpp).
set(DOLPHIN_WEB_FONT "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf")
file(TIMESTAMP "${DOLPHIN_WEB_FONT}" _font_time "%s" UTC)
target_compile_definitions(dolphin PRIVATE DOLPHIN_WEB_FONT="${DOLPHIN_WEB_FONT}" DOLPHIN_WEB_FONT_TIME=${_font_time})
set(_web_shell "${CMAKE_SOURCE_DIR}/app/web/shell.html")
target_link_options(dolphin PRIVATE
  "SHELL:--shell-file ${_web_shell}"
  -sMINIFY_HTML=0  # htmlmin is not packaged here
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sFETCH=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=ccall
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/app/web/library.js"
  # Packed as an installed game's data folder (see engine/assets.cpp).
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/scenes@/game/scenes"
  "SHELL:--preload-file ${DOLPHIN_HOST_COOKED_DIR}/art@/game/art"
  "SHELL:--preload-file ${DOLPHIN_HOST_COOKED_DIR}/sounds@/game/sounds"
  "SHELL:--preload-file ${DOLPHIN_HOST_COOKED_DIR}/texts.bin@/game/texts.bin"
  "SHELL:--preload-file ${DOLPHIN_HOST_COOKED_DIR}/window_icon.bin@/game/window_icon.bin"
  "SHELL:--preload-file ${DOLPHIN_WEB_FONT}@${DOLPHIN_WEB_FONT}"
  "SHELL:--exclude-file *.stamp" "SHELL:--exclude-file .cooked")
set_property(TARGET dolphin APPEND PROPERTY LINK_DEPENDS "${_web_shell}" "${CMAKE_SOURCE_DIR}/app/web/library.js")
