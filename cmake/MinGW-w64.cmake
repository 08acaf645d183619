# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, the variant with POSIX threads
# (std::thread and std::mutex need them; winpthreads is linked in statically). Used by
# tools/windows/build_libs.sh for the libraries and by tools/windows/build.sh for the game.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORRAKAI_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORRAKAI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORRAKAI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VORRAKAI_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VORRAKAI_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VORRAKAI_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries only from the Windows side; the build machine's programs as they are.
set(CMAKE_FIND_ROOT_PATH /usr/${VORRAKAI_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
