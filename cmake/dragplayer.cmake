# A drag-only player (tools/dragplayer): plays every level headless as a
# young child who only drags would, for many seeds, and prints a table.
add_executable(dolphin-dragplayer tools/dragplayer/dragplayer.cpp)
target_link_libraries(dolphin-dragplayer PRIVATE dolphin_app)
add_dependencies(dolphin-dragplayer dolphin_assets)
