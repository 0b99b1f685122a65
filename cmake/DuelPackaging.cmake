# Packages: a .deb for Debian and Ubuntu desktops, a zip for Windows.
set(CPACK_PACKAGE_NAME duel)
set(CPACK_PACKAGE_VENDOR "The Duel developers")
# A reserved domain: the package names its makers without sending mail to anyone.
set(CPACK_PACKAGE_CONTACT "The Duel developers <duel@duelboard.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME duel-${PROJECT_VERSION}-windows-x86)
    configure_file(${PROJECT_SOURCE_DIR}/resources/README-windows.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    # A game of chance, so it lives where Debian keeps games: /usr/games, with
    # its manual page in section 6.
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Duel shows a board of four blue and four green wedges of markers;
one click or key press draws a fair new outcome of the duel.")
    # The run-time libraries come from the binary's own links.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The window's face, Tahoma, comes with Wine's fonts; without it Duel
    # falls back to the desktop's sans face, DejaVu Sans where the archive
    # has no Wine's fonts, rather than whatever a package brought.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine | fonts-dejavu-core, qt6-wayland")
    configure_file(${PROJECT_SOURCE_DIR}/resources/io.github.duelboard.Duel.metainfo.xml
        ${PROJECT_BINARY_DIR}/io.github.duelboard.Duel.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/io.github.duelboard.Duel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    include(DuelDebianDocs)
endif()

include(CPack)
