# Where a Linux desktop looks for the program, its menu entry, its icon and
# its AppStream description; and a .deb built from the same rules.
include(GNUInstallDirs)

set(KORVANE_APP_ID org.korvane.Korvane)
configure_file("${PROJECT_SOURCE_DIR}/data/${KORVANE_APP_ID}.metainfo.xml.in"
    "${PROJECT_BINARY_DIR}/${KORVANE_APP_ID}.metainfo.xml" @ONLY)

install(TARGETS korvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "data/${KORVANE_APP_ID}.desktop"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_BINARY_DIR}/${KORVANE_APP_ID}.metainfo.xml"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES data/icons/korvane.svg
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
    RENAME "${KORVANE_APP_ID}.svg")
foreach(size 16 24 32 48 64 128 256)
    install(FILES "data/icons/hicolor/${size}x${size}/${KORVANE_APP_ID}.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR Quorvex)
set(CPACK_PACKAGE_CONTACT "Quorvex <korvane@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Watch web addresses and get alerted when one stops answering")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt5multimedia5-plugins, fonts-noto-color-emoji | fonts-symbola, xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
