# The score server: vorrakai_server (everything but main) and the program vorrakai-scores.
# Included from the top-level CMakeLists.txt.
if(VORRAKAI_SERVER STREQUAL "AUTO")
    set(server_required "")
else()
    set(server_required REQUIRED)
endif()
pkg_check_modules(VORRAKAI_SERVER_LIBS ${server_required} IMPORTED_TARGET cpp-httplib sqlite3 libpq libcrypto)
find_package(nlohmann_json 3 QUIET)
if(NOT VORRAKAI_SERVER_LIBS_FOUND OR NOT nlohmann_json_FOUND)
    if(server_required)
        message(FATAL_ERROR "The score server needs nlohmann-json3-dev (tools/setup.sh installs it)")
    endif()
    message(STATUS "The score server is left out: its libraries are not installed (tools/setup.sh scores)")
    return()
endif()

file(GLOB server_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/server/*.cpp)
list(REMOVE_ITEM server_sources ${CMAKE_SOURCE_DIR}/server/main.cpp)
add_library(vorrakai_server STATIC ${server_sources})
target_link_libraries(vorrakai_server PUBLIC vorrakai_records PkgConfig::VORRAKAI_SERVER_LIBS
    nlohmann_json::nlohmann_json)

add_executable(vorrakai-scores ${CMAKE_SOURCE_DIR}/server/main.cpp)
target_include_directories(vorrakai-scores PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(vorrakai-scores PRIVATE vorrakai_server)
# The records floor reaches the platform's static library, whose link line names SDL,
# libpng and FreeType; the server calls nothing of them, and --as-needed leaves them out of
# the program's dependencies, so it starts on a machine without a display's libraries.
target_link_options(vorrakai-scores PRIVATE -Wl,--as-needed)
