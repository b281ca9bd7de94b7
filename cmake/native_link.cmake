# How the game's own program is linked on a desktop. Each shared library is
# loaded, relocated and bound before main; SDL2 brings about fifty of its
# own, which the game cannot avoid, and every one more is start-up time.
# Linked in here instead: libstdc++ and libgcc, zlib and LZ4 (their static
# archives come with the -dev packages; both are zlib-licensed), and Box2D
# when its source is at hand (DOLPHIN_BOX2D_SOURCE, see tools/box2d-source.sh):
# Debian ships no static Box2D, and while its shared one is loaded it brings
# libstdc++.so with it.
option(DOLPHIN_STATIC_LIBS "Link libstdc++, zlib, LZ4 and (given its source) Box2D into the game" ON)
set(DOLPHIN_BOX2D_SOURCE "" CACHE PATH "An unpacked Box2D 2.4 source (Debian's) to build into the game")

if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  # The sanitizers' runtimes want the shared C++ library they intercept.
  set(DOLPHIN_STATIC_LIBS OFF)
endif()

if(DOLPHIN_STATIC_LIBS AND DOLPHIN_BOX2D_SOURCE)
  if(NOT EXISTS "${DOLPHIN_BOX2D_SOURCE}/include/box2d/box2d.h")
    message(FATAL_ERROR "DOLPHIN_BOX2D_SOURCE=${DOLPHIN_BOX2D_SOURCE} holds no Box2D source (include/box2d/box2d.h)")
  endif()
  file(GLOB_RECURSE _box2d_sources CONFIGURE_DEPENDS "${DOLPHIN_BOX2D_SOURCE}/src/*.cpp")
  add_library(dolphin_box2d STATIC ${_box2d_sources})
  target_include_directories(dolphin_box2d SYSTEM PUBLIC "${DOLPHIN_BOX2D_SOURCE}/include"
                             PRIVATE "${DOLPHIN_BOX2D_SOURCE}/src")
  # Debian builds it with its asserts on, and the game was tested that way
  # (a body changed inside a contact callback aborts rather than corrupts).
  target_compile_options(dolphin_box2d PRIVATE -UNDEBUG -w)
  set_target_properties(dolphin_box2d PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(box2d::box2d ALIAS dolphin_box2d)
  set(DOLPHIN_BOX2D_STATIC ON)
else()
  find_package(box2d REQUIRED CONFIG)
  set(DOLPHIN_BOX2D_STATIC OFF)
endif()

# Called once the libraries are found: the program links their archives.
function(dolphin_static_libraries)
  if(NOT DOLPHIN_STATIC_LIBS)
    return()
  endif()
  find_library(DOLPHIN_ZLIB_ARCHIVE NAMES libz.a)
  find_library(DOLPHIN_LZ4_ARCHIVE NAMES liblz4.a)
  if(DOLPHIN_ZLIB_ARCHIVE)
    set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION "${DOLPHIN_ZLIB_ARCHIVE}")
    foreach(config RELEASE DEBUG RELWITHDEBINFO MINSIZEREL NOCONFIG)
      get_target_property(_loc ZLIB::ZLIB IMPORTED_LOCATION_${config})
      if(_loc)
        set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION_${config} "${DOLPHIN_ZLIB_ARCHIVE}")
      endif()
    endforeach()
  endif()
  if(DOLPHIN_LZ4_ARCHIVE)
    set_target_properties(PkgConfig::LZ4 PROPERTIES INTERFACE_LINK_LIBRARIES "${DOLPHIN_LZ4_ARCHIVE}"
                                                    INTERFACE_LINK_DIRECTORIES "")
  endif()
endfunction()

# The game's program itself: the C++ runtime inside it, and only the
# libraries it calls named as needed. With the shared Box2D the C++ runtime
# stays shared too: that Box2D loads it anyway, and one process should not
# carry two of them.
function(dolphin_link_program target)
  if(DOLPHIN_STATIC_LIBS AND DOLPHIN_BOX2D_STATIC)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  target_link_options(${target} PRIVATE "LINKER:-O1,--as-needed,--hash-style=gnu")
endfunction()
