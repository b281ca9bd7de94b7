# Installing the game as a family's desktop finds it: the program as
# dolphin-splash in the games binary folder, its data in the games data
# folder (found at run time relative to the program, see engine/assets.cpp),
# the menu entry, icons, AppStream metainfo and the man page.
include(GNUInstallDirs)

set(DOLPHIN_APP_ID "com.bluepoolgames.dolphinsplash")
set(DOLPHIN_INSTALL_GAMESBINDIR "games" CACHE STRING "Games programs, relative to the prefix")
set(DOLPHIN_INSTALL_GAMESDATADIR "${CMAKE_INSTALL_DATADIR}/games/dolphin-splash" CACHE STRING
  "The game's data, relative to the prefix")

# The program finds its data by this path from its own folder, so an
# installed tree can be moved (or unpacked anywhere) whole.
file(RELATIVE_PATH _dolphin_data_from_bin "/prefix/${DOLPHIN_INSTALL_GAMESBINDIR}"
  "/prefix/${DOLPHIN_INSTALL_GAMESDATADIR}")
set_property(SOURCE engine/assets.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  DOLPHIN_BUILD_DIR="${CMAKE_BINARY_DIR}" DOLPHIN_INSTALLED_DATA="${_dolphin_data_from_bin}")

# The icon: drawn from its SVG at the hicolor sizes and as the window's own.
add_executable(iconcook tools/iconcook/iconcook.cpp app/window_icon.cpp)
target_include_directories(iconcook PRIVATE "${CMAKE_SOURCE_DIR}")
target_link_libraries(iconcook PRIVATE dolphin_engine SDL2::SDL2 SDL2_image::SDL2_image)
set(_icon_svg "${CMAKE_SOURCE_DIR}/assets/icon/dolphin-splash.svg")
set(_icon_stamp "${DOLPHIN_COOKED_DIR}/hicolor/.cooked")
add_custom_command(
  OUTPUT "${_icon_stamp}"
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy
          $<TARGET_FILE:iconcook> "${_icon_svg}" "${DOLPHIN_APP_ID}" "${DOLPHIN_COOKED_DIR}"
  COMMAND ${CMAKE_COMMAND} -E touch "${_icon_stamp}"
  DEPENDS iconcook "${_icon_svg}"
  COMMENT "Drawing the game's icons into ${DOLPHIN_COOKED_DIR}"
  VERBATIM)
add_custom_target(dolphin_icons DEPENDS "${_icon_stamp}")
add_dependencies(dolphin_assets dolphin_icons)

install(PROGRAMS "$<TARGET_FILE:dolphin>" DESTINATION "${DOLPHIN_INSTALL_GAMESBINDIR}" RENAME dolphin-splash)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/scenes" DESTINATION "${DOLPHIN_INSTALL_GAMESDATADIR}")
install(DIRECTORY "${DOLPHIN_COOKED_DIR}/art" "${DOLPHIN_COOKED_DIR}/sounds"
  DESTINATION "${DOLPHIN_INSTALL_GAMESDATADIR}" PATTERN ".*" EXCLUDE)
install(FILES "${DOLPHIN_COOKED_DIR}/texts.bin" "${DOLPHIN_COOKED_DIR}/window_icon.bin"
  DESTINATION "${DOLPHIN_INSTALL_GAMESDATADIR}")

install(DIRECTORY "${DOLPHIN_COOKED_DIR}/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons" PATTERN ".*" EXCLUDE)
install(FILES "${_icon_svg}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  RENAME "${DOLPHIN_APP_ID}.svg")
install(FILES "packaging/${DOLPHIN_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_BINARY_DIR}/${DOLPHIN_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES packaging/dolphin-splash.6 DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")

# AppStream wants its screenshots as web addresses: where docs/ is published.
set(DOLPHIN_DOCS_URL "https://example.org/dolphin-splash/docs" CACHE STRING
  "Web address of the docs/ folder, for the screenshots in the AppStream metainfo")
configure_file("packaging/${DOLPHIN_APP_ID}.metainfo.xml.in" "${CMAKE_BINARY_DIR}/${DOLPHIN_APP_ID}.metainfo.xml" @ONLY)
set_property(SOURCE app/frontend_window.cpp APPEND PROPERTY COMPILE_DEFINITIONS DOLPHIN_APP_ID="${DOLPHIN_APP_ID}")

# The install tests lay the build out with `cmake --install` and run the result.
function(_dolphin_install_tests)
  if(TARGET tests_app)
    target_compile_definitions(tests_app PRIVATE DOLPHIN_CMAKE_COMMAND="${CMAKE_COMMAND}"
      DOLPHIN_BUILD_TREE="${CMAKE_BINARY_DIR}")
    add_dependencies(tests_app dolphin_assets)
  endif()
endfunction()
cmake_language(DEFER CALL _dolphin_install_tests)
