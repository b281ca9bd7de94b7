# The page: app/web/main.cpp and every layer in dolphin.html/.js/.wasm, and
# the data in packs (fetched once, kept in the browser's cache). dolphin.data,
# which comes with the page: the scenes, cooked texts, the font and the art's
# descriptions. The art's pixels at each scale and the sounds are packs of
# their own, fetched by app/web/packs.js: the art at the canvas's scale before
# the first frame, the rest after it.
add_executable(dolphin app/web/main.cpp)
set(_packer "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py")
set(_pack_commands)
foreach(pack art1x art2x sounds)
  if(pack STREQUAL "sounds")
    set(_from "${DOLPHIN_HOST_COOKED_DIR}/sounds@/game/sounds")
    set(_keep "*.wav")
  else()
    string(SUBSTRING "${pack}" 3 2 _scale)
    set(_from "${DOLPHIN_HOST_COOKED_DIR}/art@/game/art")
    set(_keep "*@${_scale}.atlas")
  endif()
  list(APPEND _pack_commands COMMAND "${CMAKE_COMMAND}" -DPACKER=${_packer} -DOUT=${CMAKE_BINARY_DIR}/dolphin-${pack}
       -DFROM=${_from} -DKEEP=${_keep} -P "${CMAKE_SOURCE_DIR}/cmake/web_pack.cmake")
endforeach()
# Run at every build: a pack is made again only when a file of it is newer
# (the cooked files come from another build, which no rule here can see).
add_custom_target(dolphin_packs ${_pack_commands} VERBATIM)
add_dependencies(dolphin_packs dolphin_assets)
add_dependencies(dolphin dolphin_packs)  # the page is not whole without them
# Linked here, found where the desktop opens them at run time (engine/platform/web/linked_libraries.cpp).
target_link_libraries(dolphin PRIVATE dolphin_app SDL2_image::SDL2_image dolphin_web_gif SDL2_ttf::SDL2_ttf)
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
  "SHELL:--preload-file ${DOLPHIN_HOST_COOKED_DIR}/texts.bin@/game/texts.bin"
  "SHELL:--preload-file ${DOLPHIN_HOST_COOKED_DIR}/window_icon.bin@/game/window_icon.bin"
  "SHELL:--preload-file ${DOLPHIN_WEB_FONT}@${DOLPHIN_WEB_FONT}"
  "SHELL:--exclude-file *.stamp" "SHELL:--exclude-file .cooked" "SHELL:--exclude-file *.atlas"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/app/web/packs.js")
set_property(TARGET dolphin APPEND PROPERTY LINK_DEPENDS "${_web_shell}" "${CMAKE_SOURCE_DIR}/app/web/library.js"
  "${CMAKE_SOURCE_DIR}/app/web/packs.js")
