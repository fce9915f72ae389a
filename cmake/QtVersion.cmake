# KORVANE_QT_VERSION picks the toolkit: Qt 5.15 (the default) or Qt 6. Every
# target links the versionless Qt:: names, which both provide, so nothing
# else in the build names a major version.
set(KORVANE_QT_VERSION 5 CACHE STRING "Qt major version to build with: 5 or 6")
set_property(CACHE KORVANE_QT_VERSION PROPERTY STRINGS 5 6)
if(KORVANE_QT_VERSION STREQUAL "5")
    set(KORVANE_QT_MINIMUM 5.15)
elseif(KORVANE_QT_VERSION STREQUAL "6")
    set(KORVANE_QT_MINIMUM 6.2)
else()
    message(FATAL_ERROR "KORVANE_QT_VERSION must be 5 or 6, not '${KORVANE_QT_VERSION}'")
endif()

# korvane_find_qt(<components...>): the components of the chosen Qt.
macro(korvane_find_qt)
    find_package(Qt${KORVANE_QT_VERSION} ${KORVANE_QT_MINIMUM} REQUIRED COMPONENTS ${ARGN})
endmacro()

korvane_find_qt(Core Gui Widgets Multimedia Network)
# Desktop notifications, where Qt has D-Bus (not on Windows).
find_package(Qt${KORVANE_QT_VERSION} ${KORVANE_QT_MINIMUM} QUIET COMPONENTS DBus)
message(STATUS "Qt: ${Qt${KORVANE_QT_VERSION}_VERSION}")

# What the .deb recommends: the Wayland platform plugin of its Qt, which
# Debian ships apart from the libraries; Qt's own translations (its standard
# buttons and dialogs in the user's language); and for the sound, Qt 5's
# plugin package (Qt 6 has PulseAudio built into libqt6multimedia6, which the
# package depends on anyway).
if(KORVANE_QT_VERSION STREQUAL "5")
    set(KORVANE_QT_DEB_RECOMMENDS "libqt5multimedia5-plugins, qtwayland5, qttranslations5-l10n, ")
else()
    set(KORVANE_QT_DEB_RECOMMENDS "qt6-wayland, qt6-translations-l10n, ")
endif()
