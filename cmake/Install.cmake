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

# What a Debian package must carry besides the program.
set(KORVANE_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/korvane")
install(FILES data/doc/copyright DESTINATION "${KORVANE_DOC_DIR}")
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
    foreach(doc doc/changelog korvane.1)
        get_filename_component(name "${doc}" NAME)
        add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/${name}.gz"
            COMMAND "${GZIP_PROGRAM}" -9n -c "${PROJECT_SOURCE_DIR}/data/${doc}"
                > "${PROJECT_BINARY_DIR}/${name}.gz"
            DEPENDS "${PROJECT_SOURCE_DIR}/data/${doc}" VERBATIM)
    endforeach()
    add_custom_target(korvane_docs ALL DEPENDS "${PROJECT_BINARY_DIR}/changelog.gz"
        "${PROJECT_BINARY_DIR}/korvane.1.gz")
    install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" DESTINATION "${KORVANE_DOC_DIR}")
    install(FILES "${PROJECT_BINARY_DIR}/korvane.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "${KORVANE_COMPANY_NAME}")
set(CPACK_PACKAGE_CONTACT "${KORVANE_COMPANY_NAME} <korvane@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Watch web addresses and get alerted when one stops answering")
set(CPACK_PACKAGE_DESCRIPTION "Korvane checks a list of web addresses one after another at a set\ninterval and shows the result at a glance. When an address stops\nanswering, the banner turns red and names the count, the failing\naddresses blink in the list and a tone sounds.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${KORVANE_QT_DEB_RECOMMENDS}fonts-noto-color-emoji | fonts-symbola, xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
