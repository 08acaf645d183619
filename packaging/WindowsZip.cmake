# The Windows game as players get it: build-windows/vorrakai-<version>-windows-x64.zip, one
# folder holding vorrakai.exe (everything linked in), README.txt and the licences of what is
# linked in. Included by CMakeLists.txt in the Windows build; `cmake --build build-windows
# --target windows-zip` (tools/windows/build.sh) makes it.
set(VORRAKAI_ZIP_NAME vorrakai-${PROJECT_VERSION}-windows-x64)
set(zip_folder ${CMAKE_BINARY_DIR}/zip/${VORRAKAI_ZIP_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-README.txt.in ${CMAKE_BINARY_DIR}/generated/README.txt @ONLY
    NEWLINE_STYLE CRLF)
set(licences
    "Play-fonts.txt|${CMAKE_SOURCE_DIR}/res/fonts-LICENSE.txt"
    "SDL2.txt|${VORRAKAI_WINDOWS_LIBS}/share/licenses/SDL2.txt"
    "SDL2_mixer.txt|${VORRAKAI_WINDOWS_LIBS}/share/licenses/SDL2_mixer.txt"
    "libpng.txt|${VORRAKAI_WINDOWS_LIBS}/share/licenses/libpng.txt"
    "zlib.txt|${VORRAKAI_WINDOWS_LIBS}/share/licenses/zlib.txt"
    "FreeType.txt|${VORRAKAI_WINDOWS_LIBS}/share/licenses/FreeType.txt"
    "MinGW-w64-runtime.txt|/usr/share/doc/mingw-w64-x86-64-dev/copyright"
    "GCC-runtime.txt|/usr/share/doc/gcc-mingw-w64-base/copyright")
set(copy_commands "")
set(licence_files "")
foreach(entry IN LISTS licences)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 from)
    list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy ${from} ${zip_folder}/licences/${name})
    list(APPEND licence_files ${from})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${VORRAKAI_ZIP_NAME}.zip
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_folder}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}/licences
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vorrakai> ${zip_folder}/vorrakai.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/generated/README.txt ${zip_folder}/README.txt
    ${copy_commands}
    # Written beside its name and moved there once whole, so a zip at the name is never half.
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
        ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${VORRAKAI_ZIP_NAME}.zip.part --format=zip ${VORRAKAI_ZIP_NAME}
    COMMAND ${CMAKE_COMMAND} -E rename ${CMAKE_BINARY_DIR}/${VORRAKAI_ZIP_NAME}.zip.part
        ${CMAKE_BINARY_DIR}/${VORRAKAI_ZIP_NAME}.zip
    DEPENDS vorrakai ${CMAKE_BINARY_DIR}/generated/README.txt ${licence_files}
    COMMENT "Making ${VORRAKAI_ZIP_NAME}.zip"
    VERBATIM)
add_custom_target(windows-zip ALL DEPENDS ${CMAKE_BINARY_DIR}/${VORRAKAI_ZIP_NAME}.zip)
