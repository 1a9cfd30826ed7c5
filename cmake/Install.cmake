# Installation layout and the Debian package.
#
#   bin/ostrel-viewer, bin/ostrel-cli
#   share/ostrelviewer/OstrelViewer.lng       (the viewer looks in ../share/ostrelviewer/)
#   share/applications/, share/metainfo/      desktop entry and AppStream metainfo
#   share/icons/hicolor/<size>/apps/          the icon
#   share/man/man1/                           the two manual pages
#
# The installed viewer keeps its settings and working copies in the per-user data folder
# when its own folder is not writable, so the prefix may be read-only.
include(GNUInstallDirs)

set(OSTREL_APP_ID org.ostrel.OstrelViewer)

if(TARGET ostrel-viewer)
    install(TARGETS ostrel-viewer ostrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/data/OstrelViewer.lng
            DESTINATION ${CMAKE_INSTALL_DATADIR}/ostrelviewer)
    install(FILES ${PROJECT_SOURCE_DIR}/data/${OSTREL_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/data/${OSTREL_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/icons/hicolor
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/ostrel-viewer.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${PROJECT_SOURCE_DIR}/man/ostrel-viewer.1 ${PROJECT_SOURCE_DIR}/man/ostrel-cli.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME ostrel-viewer)
set(CPACK_PACKAGE_VENDOR "OstrelViewer")
set(CPACK_PACKAGE_CONTACT "OstrelViewer maintainers <ostrel-viewer@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Viewer for the colour measurement data a printing press records per job")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY ostrel-viewer)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the programs link come from dpkg-shlibdeps; the platform plugin is loaded at
# run time, so it is named here. Development packages are never a dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
include(CPack)
