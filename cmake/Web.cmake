# The browser build (WebAssembly through Debian's emscripten), included by CMakeLists.txt.
# The libraries come from tools/web/build_libs.sh, which builds Debian's own sources once
# into a cache folder: configure with -DVORRAKAI_WEB_LIBS=<that folder> (tools/web/build.sh
# does). Debian's emscripten ports would download their sources, so none is used.

set(VORRAKAI_WEB_LIBS "" CACHE PATH "The folder tools/web/build_libs.sh built the libraries into")
if(NOT EXISTS "${VORRAKAI_WEB_LIBS}/lib/libSDL2.a")
    message(FATAL_ERROR "No web libraries in '${VORRAKAI_WEB_LIBS}': run tools/web/build_libs.sh "
        "and pass the folder it prints as -DVORRAKAI_WEB_LIBS")
endif()
# Searched before the toolchain's own system root, which holds no such libraries.
list(PREPEND CMAKE_FIND_ROOT_PATH "${VORRAKAI_WEB_LIBS}")
set(ZLIB_ROOT "${VORRAKAI_WEB_LIBS}")

# SDL2 and SDL2_mixer under the name the desktop build's pkg-config gives them. A static
# SDL2_mixer installs no pkg-config file, and the toolchain's sdl2-config names the port.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${VORRAKAI_WEB_LIBS}/include/SDL2")
target_link_libraries(PkgConfig::SDL2 INTERFACE
    "${VORRAKAI_WEB_LIBS}/lib/libSDL2_mixer.a" "${VORRAKAI_WEB_LIBS}/lib/libSDL2.a")

# Emscripten's optimiser, run at the end of each link, needs Debian's own JavaScript parser
# (acorn) on node's path. The links set it themselves, so that `cmake --build` needs nothing
# from the shell it is run in.
set(VORRAKAI_NODE_PATH "/usr/share/nodejs" CACHE PATH "Where node finds the modules emscripten's tools need (acorn)")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${VORRAKAI_NODE_PATH}")

# WebAssembly's 128-bit SIMD, which every current browser runs: the canvas's raster path for
# the browser (platform/raster_wasm.cpp) is written in it.
add_compile_options(-msimd128)

# What every web program of the project links with. The response file carries the
# library functions SDL2 needs from the runtime: their names start with '$', which
# CMake would not pass through intact.
set(VORRAKAI_WEB_LINK_OPTIONS
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sENVIRONMENT=web -lidbfs.js -sFETCH=1
    "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/web_page.js"
    "@${CMAKE_CURRENT_LIST_DIR}/web_link_flags.rsp")

# A link writes the .wasm first and the .js and .html after it; one that fails half way would
# leave a new .wasm beside the old .js, and the page could not start. So each page links
# into a folder of its own (link-TARGET/), and its three files are put in place in `folder`
# together, only once the link has succeeded (cmake/PublishWebPage.cmake).
# Extra arguments go to cmake/PublishWebPage.cmake (the game's page passes its service worker).
function(VorrakaiPublishWebPage target folder name)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link-${target})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_BINARY_DIR}/link-${target} -DTO=${folder} -DNAME=${name} ${ARGN}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PublishWebPage.cmake
        VERBATIM)
endfunction()

# The files the page's server (web/serve.mjs) may hand out, relative to the build folder: the
# pages, the icons, the manifest and the service worker, never the build's own files (its
# cache, logs and libraries).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/served-files.txt CONTENT "index.html
index.js
index.wasm
icon.png
manifest.webmanifest
icons/vorrakai-192.png
icons/vorrakai-512.png
sw.js
bench/vorrakai_frame_times.html
bench/vorrakai_frame_times.js
bench/vorrakai_frame_times.wasm
")
# The game's own icon, for the browser's tab, and at the sizes a phone asks an installable
# page for; the manifest that makes it one.
configure_file(${CMAKE_SOURCE_DIR}/res/icons/vorrakai-64.png ${CMAKE_BINARY_DIR}/icon.png COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/icons/vorrakai-192.png ${CMAKE_BINARY_DIR}/icons/vorrakai-192.png COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/icons/vorrakai-512.png ${CMAKE_BINARY_DIR}/icons/vorrakai-512.png COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_BINARY_DIR}/manifest.webmanifest COPYONLY)
# What the service worker keeps besides the page's own three files (their digests are in it).
set(VORRAKAI_APP_FILES icon.png manifest.webmanifest icons/vorrakai-192.png icons/vorrakai-512.png)

# The game as a page: build-web/index.html, index.js and index.wasm. The page is our own
# (web/shell.html); its script (web/page.js) is put in after the runtime. The service worker
# (web/sw.js) is written beside it with the build's version and files.
function(VorrakaiWebPage target source)
    add_executable(${target} ${source} ${CMAKE_SOURCE_DIR}/platform/web_page.js)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/web_page.js PROPERTIES HEADER_FILE_ONLY ON)
    target_link_libraries(${target} PRIVATE vorrakai_core)
    target_link_options(${target} PRIVATE ${VORRAKAI_WEB_LINK_OPTIONS}
        -sMINIFY_HTML=0
        "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html"
        "SHELL:--post-js ${CMAKE_SOURCE_DIR}/web/page.js"
        -sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','callMain','ccall']
        -sEXIT_RUNTIME=0)
    # (The worker and the files it lists are linked again for too: the worker must name them
    # as they are.)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".html"
        LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/shell.html;${CMAKE_SOURCE_DIR}/web/page.js;${CMAKE_SOURCE_DIR}/platform/web_page.js;${CMAKE_CURRENT_FUNCTION_LIST_DIR}/web_link_flags.rsp;${CMAKE_SOURCE_DIR}/web/sw.js;${CMAKE_SOURCE_DIR}/web/manifest.webmanifest;${CMAKE_SOURCE_DIR}/res/icons/vorrakai-192.png;${CMAKE_SOURCE_DIR}/res/icons/vorrakai-512.png;${CMAKE_SOURCE_DIR}/res/icons/vorrakai-64.png")
    # (Named with "|" between them: a list would come apart on its way through.)
    string(REPLACE ";" "|" app_files "${VORRAKAI_APP_FILES}")
    VorrakaiPublishWebPage(${target} ${CMAKE_BINARY_DIR} index -DGAME_VERSION=${PROJECT_VERSION}
        -DWORKER=${CMAKE_SOURCE_DIR}/web/sw.js -DAPP_FILES=${app_files})
endfunction()

# The frame benchmark as a page (bench/web/), run side by side with its native twin.
function(VorrakaiWebBenchPage target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE vorrakai_core)
    target_link_options(${target} PRIVATE ${VORRAKAI_WEB_LINK_OPTIONS} -sMINIFY_HTML=0 -sEXIT_RUNTIME=1)
    set_target_properties(${target} PROPERTIES SUFFIX ".html")
    VorrakaiPublishWebPage(${target} ${CMAKE_BINARY_DIR}/bench ${target})
endfunction()

# The game's rules and verifier as a program for node (verify/), beside the page: the
# browser's compiler and C library checking recorded games, which must play out as they do
# on the desktop (tools/cross_check.sh). It reads files straight from the machine's.
function(VorrakaiNodeProgram target)
    add_executable(${target} ${ARGN} ${CMAKE_SOURCE_DIR}/platform/web_page.js)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/web_page.js PROPERTIES HEADER_FILE_ONLY ON)
    target_link_libraries(${target} PRIVATE vorrakai_core)
    target_link_options(${target} PRIVATE -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sENVIRONMENT=node
        -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sFETCH=1
        # Compiled as it loads, from the file: the runtime's way of fetching it would take
        # the file's path for an address under a node that has fetch.
        -sWASM_ASYNC_COMPILATION=0
        "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/web_page.js"
        "@${CMAKE_CURRENT_FUNCTION_LIST_DIR}/web_link_flags.rsp")
    set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/verify)
endfunction()

# A test of the game's own code as WebAssembly, run by node; built only when asked for
# (./test does), so that the page builds no faster or slower for it. The canvas's raster
# paths are tested so: the same test as the desktop's (tests/raster_paths_test.cpp), which
# there checks SSE2 and AVX2 against the reference and here the browser's SIMD path.
# GoogleTest is built from Debian's source package (googletest).
set(VORRAKAI_GOOGLETEST_SOURCE /usr/src/googletest/googletest)
function(VorrakaiWebNodeTest target)
    if(NOT EXISTS ${VORRAKAI_GOOGLETEST_SOURCE}/CMakeLists.txt)
        return()
    endif()
    if(NOT TARGET gtest_main)
        set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory(${VORRAKAI_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    endif()
    add_executable(${target} EXCLUDE_FROM_ALL ${ARGN})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE vorrakai_core gtest_main)
    target_link_options(${target} PRIVATE -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sENVIRONMENT=node
        -sEXIT_RUNTIME=1 -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0
        "@${CMAKE_CURRENT_FUNCTION_LIST_DIR}/web_link_flags.rsp")
    set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()
