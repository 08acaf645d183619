# The Windows build (64-bit, Debian's MinGW-w64 with cmake/MinGW-w64.cmake as the toolchain),
# included by CMakeLists.txt. The libraries come from tools/windows/build_libs.sh, which
# builds Debian's own sources once into a cache folder: configure with
# -DVORRAKAI_WINDOWS_LIBS=<that folder> (tools/windows/build.sh does). Everything is linked
# statically: the game is one vorrakai.exe that needs no DLL beside it.

set(VORRAKAI_WINDOWS_LIBS "" CACHE PATH "The folder tools/windows/build_libs.sh built the libraries into")
if(NOT EXISTS "${VORRAKAI_WINDOWS_LIBS}/lib/libSDL2.a")
    message(FATAL_ERROR "No Windows libraries in '${VORRAKAI_WINDOWS_LIBS}': run tools/windows/build_libs.sh "
        "and pass the folder it prints as -DVORRAKAI_WINDOWS_LIBS")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${VORRAKAI_WINDOWS_LIBS}")
set(ZLIB_ROOT "${VORRAKAI_WINDOWS_LIBS}")
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
# Static libraries name what they need themselves only when linked in the right order:
# FreeType and libpng inflate with zlib.
set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
set_property(TARGET PNG::PNG APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

# SDL2 and SDL2_mixer under the name the desktop build's pkg-config gives them, with the
# system libraries a static SDL2 needs (its sdl2.pc lists them). The game has its own entry
# (main), not SDL2main's: SDL_MAIN_HANDLED keeps SDL's header from renaming it.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${VORRAKAI_WINDOWS_LIBS}/include/SDL2")
target_compile_definitions(PkgConfig::SDL2 INTERFACE SDL_MAIN_HANDLED)
target_link_libraries(PkgConfig::SDL2 INTERFACE
    "${VORRAKAI_WINDOWS_LIBS}/lib/libSDL2_mixer.a" "${VORRAKAI_WINDOWS_LIBS}/lib/libSDL2.a"
    m user32 gdi32 winmm imm32 ole32 oleaut32 version uuid advapi32 setupapi shell32 dinput8)

# One file: the C and C++ runtimes and the threads library linked in, no DLL of the compiler's.
add_link_options(-static -static-libgcc -static-libstdc++)
# Paths are UTF-8 inside the game and UTF-16 at the system's edge; the Windows headers are
# asked for their wide functions by name, and for Windows 7's functions and later.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# Where the tests find Wine: every test program built here runs under it (ctest and the
# test discovery alike), through tools/windows/wine_test.sh, which starts again a program
# Wine ended before it ran, and tools/windows/wine_run.sh, which keeps a prefix of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/windows/wine_test.sh)

# GoogleTest from Debian's source package (googletest), built with the cross compiler.
set(VORRAKAI_GOOGLETEST_SOURCE /usr/src/googletest)
if(VORRAKAI_TESTS AND EXISTS ${VORRAKAI_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${VORRAKAI_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# The game's icon and version information, as the Windows resources Explorer shows. The
# icon holds the project's own pictures of it (res/icons/), the largest one as PNG.
find_program(VORRAKAI_ICOTOOL icotool REQUIRED)
set(icon_sizes 16 32 48 64 128)
list(TRANSFORM icon_sizes REPLACE "(.+)" "${CMAKE_SOURCE_DIR}/res/icons/vorrakai-\\1.png" OUTPUT_VARIABLE icon_pictures)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/generated/vorrakai.ico
    COMMAND ${VORRAKAI_ICOTOOL} -c -o ${CMAKE_BINARY_DIR}/generated/vorrakai.ico ${icon_pictures}
        -r ${CMAKE_SOURCE_DIR}/res/icons/vorrakai-256.png
    DEPENDS ${icon_pictures} ${CMAKE_SOURCE_DIR}/res/icons/vorrakai-256.png
    COMMENT "Making the game's Windows icon")
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/vorrakai.rc PROPERTIES
    OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/generated/vorrakai.ico)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vorrakai.rc.in ${CMAKE_BINARY_DIR}/generated/vorrakai.rc @ONLY)
set(VORRAKAI_WINDOWS_RESOURCES ${CMAKE_BINARY_DIR}/generated/vorrakai.rc)
