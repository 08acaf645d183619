# Install rules and the Debian package. Every destination is relative to the install
# prefix (GNUInstallDirs), so `cmake --install build --prefix P` and a DESTDIR staging
# folder both work; only the game and its menu entry, icons, metadata, man page and
# Debian documents are installed, never the tests or tools.
#
#   cmake --build build --target package     -> build/vorrakai_<version>_amd64.deb
include(GNUInstallDirs)

# The one id of the desktop entry, the icons and the AppStream metadata.
set(VORRAKAI_APP_ID io.github.vorrakai.Vorrakai)
set(VORRAKAI_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vorrakai)
set(VORRAKAI_ICON_SIZES 16 32 48 64 128 256)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_out})

# Debian puts games in PREFIX/games, not PREFIX/bin (so /usr/games/vorrakai); the PATH of a
# player's shell and of a desktop session holds /usr/games, so the menu entry's plain
# `vorrakai` finds it.
set(VORRAKAI_INSTALL_GAMESDIR games CACHE STRING "Where the game is installed, relative to the prefix")
install(TARGETS vorrakai RUNTIME DESTINATION ${VORRAKAI_INSTALL_GAMESDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VORRAKAI_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS VORRAKAI_ICON_SIZES)
    install(FILES ${CMAKE_SOURCE_DIR}/res/icons/vorrakai-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${VORRAKAI_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/res/icons/vorrakai.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${VORRAKAI_APP_ID}.svg)

# The release in the metadata and the man page's header carry the project's version.
set(VORRAKAI_VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_SOURCE_DIR}/packaging/${VORRAKAI_APP_ID}.metainfo.xml.in
    ${packaging_out}/${VORRAKAI_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${VORRAKAI_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
configure_file(${CMAKE_SOURCE_DIR}/packaging/vorrakai.6 ${packaging_out}/vorrakai.6 @ONLY)

# Debian's copyright file carries the full text of the fonts' licence, from res/.
file(STRINGS ${CMAKE_SOURCE_DIR}/res/fonts-LICENSE.txt license_lines)
set(VORRAKAI_FONTS_LICENSE "")
foreach(line IN LISTS license_lines)
    if(line STREQUAL "")
        string(APPEND VORRAKAI_FONTS_LICENSE " .\n")
    else()
        string(APPEND VORRAKAI_FONTS_LICENSE " ${line}\n")
    endif()
endforeach()
string(STRIP "${VORRAKAI_FONTS_LICENSE}" VORRAKAI_FONTS_LICENSE)
set(VORRAKAI_FONTS_LICENSE " ${VORRAKAI_FONTS_LICENSE}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${packaging_out}/copyright @ONLY)
install(FILES ${packaging_out}/copyright DESTINATION ${VORRAKAI_DOC_DIR})

# Debian wants the man page and the changelog compressed, without a time stamp so the
# package is the same from build to build.
find_program(VORRAKAI_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${packaging_out}/vorrakai.6.gz
    COMMAND ${VORRAKAI_GZIP} -9n -c ${packaging_out}/vorrakai.6 > ${packaging_out}/vorrakai.6.gz
    DEPENDS ${packaging_out}/vorrakai.6
    COMMENT "Compressing the man page")
add_custom_command(OUTPUT ${packaging_out}/changelog.gz
    COMMAND ${VORRAKAI_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${packaging_out}/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog")
add_custom_target(vorrakai_documents ALL DEPENDS ${packaging_out}/vorrakai.6.gz ${packaging_out}/changelog.gz)
install(FILES ${packaging_out}/vorrakai.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${packaging_out}/changelog.gz DESTINATION ${VORRAKAI_DOC_DIR})

# The Debian package. The dependencies come from the libraries the executable links
# (dpkg-shlibdeps); the executable is stripped, as Debian expects of an installed program.
# It is built with Debian's hardening flags (VORRAKAI_DEBIAN_FLAGS, on by default in a
# build that is neither sanitized nor for fuzzing).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorrakai)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vorrakai developers")
set(CPACK_PACKAGE_CONTACT "The Vorrakai developers <vorrakai@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade space shooter with asteroids and a flying saucer")
set(CPACK_PACKAGE_DESCRIPTION
"Vorrakai is a single-player arcade space shooter. The ship turns with inertia,
thrusts forward and backward and wraps around the edges of the play area.
Asteroids in three sizes break into smaller ones when struck, and a flying
saucer comes in from time to time and fires aimed missiles.

The shield survives a hit, but running its Overheat meter dry blows the ship
up. An extra ship comes every 1000 points and the five best scores are kept.
Started from the menu, the game keeps its options, high scores and
screenshots in the player's own data folder.

The package also holds vorrakai-scores, a score server for a community: it
lists a score only after playing its replay again with the game itself.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vorrakai.github.io/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# On a Wayland desktop SDL draws the window's title bar through libdecor, which needs a
# plugin to draw with; without one the window has no bar to move or close it by.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The score server, beside the game, with its own man page; it finds the game as its
# verifier in its own folder.
if(TARGET vorrakai-scores)
    install(TARGETS vorrakai-scores RUNTIME DESTINATION ${VORRAKAI_INSTALL_GAMESDIR})
    configure_file(${CMAKE_SOURCE_DIR}/packaging/vorrakai-scores.6 ${packaging_out}/vorrakai-scores.6 @ONLY)
    add_custom_command(OUTPUT ${packaging_out}/vorrakai-scores.6.gz
        COMMAND ${VORRAKAI_GZIP} -9n -c ${packaging_out}/vorrakai-scores.6 > ${packaging_out}/vorrakai-scores.6.gz
        DEPENDS ${packaging_out}/vorrakai-scores.6
        COMMENT "Compressing the score server's man page")
    add_custom_target(vorrakai_scores_documents ALL DEPENDS ${packaging_out}/vorrakai-scores.6.gz)
    install(FILES ${packaging_out}/vorrakai-scores.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
