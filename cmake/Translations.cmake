# The program's catalogues: translations/korvane_<language>.ts in the
# repository, compiled to .qm by Qt Linguist's lrelease and built into
# korvane_ui_logic as resources under :/translations, so that the program,
# its tests and the Windows folder carry them without a path to look up.
# English is the source language and has no catalogue.
set(KORVANE_TRANSLATIONS "${PROJECT_SOURCE_DIR}/translations/korvane_de.ts")
# The folders whose texts the user sees (tests/translations checks the same).
set(KORVANE_TRANSLATED_FOLDERS app gui ui session storage)

find_package(Qt${KORVANE_QT_VERSION}LinguistTools QUIET)
set(_korvane_qm_folder "${PROJECT_BINARY_DIR}/translations")
set(KORVANE_QM_FILES "")
if(Qt${KORVANE_QT_VERSION}LinguistTools_FOUND)
    set_source_files_properties(${KORVANE_TRANSLATIONS} PROPERTIES
        OUTPUT_LOCATION "${_korvane_qm_folder}")
    if(KORVANE_QT_VERSION STREQUAL "5")
        qt5_add_translation(KORVANE_QM_FILES ${KORVANE_TRANSLATIONS})
    else()
        qt6_add_translation(KORVANE_QM_FILES ${KORVANE_TRANSLATIONS})
    endif()
else()
    # The Windows toolchain builds no Qt tools: the host's lrelease compiles
    # the same catalogues (a .qm is the same on every system).
    find_program(KORVANE_LRELEASE NAMES lrelease lrelease-qt5
        PATHS /usr/lib/qt5/bin /usr/lib/qt6/bin)
    if(NOT KORVANE_LRELEASE)
        message(FATAL_ERROR "lrelease not found: install qttools5-dev-tools "
            "(qt6-l10n-tools for Qt 6), or run tools/setup.sh")
    endif()
    foreach(ts IN LISTS KORVANE_TRANSLATIONS)
        get_filename_component(name "${ts}" NAME_WE)
        set(qm "${_korvane_qm_folder}/${name}.qm")
        add_custom_command(OUTPUT "${qm}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${_korvane_qm_folder}"
            COMMAND "${KORVANE_LRELEASE}" -silent "${ts}" -qm "${qm}"
            DEPENDS "${ts}" VERBATIM)
        list(APPEND KORVANE_QM_FILES "${qm}")
    endforeach()
endif()

set(_korvane_qrc_files "")
foreach(qm IN LISTS KORVANE_QM_FILES)
    get_filename_component(name "${qm}" NAME)
    string(APPEND _korvane_qrc_files "        <file alias=\"${name}\">${qm}</file>\n")
endforeach()
file(CONFIGURE OUTPUT "${_korvane_qm_folder}/korvane_translations.qrc" CONTENT
"<RCC>\n    <qresource prefix=\"/translations\">\n${_korvane_qrc_files}    </qresource>\n</RCC>\n")
add_custom_target(korvane_translations DEPENDS ${KORVANE_QM_FILES})
target_sources(korvane_ui_logic PRIVATE "${_korvane_qm_folder}/korvane_translations.qrc")
set_target_properties(korvane_ui_logic PROPERTIES AUTORCC ON)
add_dependencies(korvane_ui_logic korvane_translations)

# Refreshes the catalogues from the sources: new texts come in unfinished,
# texts gone from the sources are dropped. Then translate the unfinished
# ones (Qt Linguist, or by hand) and commit the .ts.
#   cmake --build build --target korvane_lupdate
if(TARGET Qt${KORVANE_QT_VERSION}::lupdate)
    set(_korvane_sources "")
    foreach(folder IN LISTS KORVANE_TRANSLATED_FOLDERS)
        list(APPEND _korvane_sources "${PROJECT_SOURCE_DIR}/${folder}")
    endforeach()
    add_custom_target(korvane_lupdate
        COMMAND Qt${KORVANE_QT_VERSION}::lupdate -I "${PROJECT_SOURCE_DIR}" -locations none -no-obsolete
            -extensions cpp,h ${_korvane_sources} -ts ${KORVANE_TRANSLATIONS}
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" VERBATIM)
endif()
