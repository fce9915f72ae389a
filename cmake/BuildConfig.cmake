# Turns a semicolon list of URLs into the body of a C++ initializer list.
function(korvane_url_initializer out_var list)
    set(items "")
    foreach(url IN LISTS list)
        string(REPLACE "\\" "\\\\" url "${url}")
        string(REPLACE "\"" "\\\"" url "${url}")
        string(APPEND items "        QStringLiteral(\"${url}\"),\n")
    endforeach()
    set(${out_var} "${items}" PARENT_SCOPE)
endfunction()

# One small library per set of build-time values. The program links the
# product values, every test and benchmark links the loopback ones.
# `store_home` is the body of build::store_home(), `tone_module` that of
# build::tone_module().
function(korvane_build_config target sites maker_url maker_host store_home tone_module)
    list(LENGTH sites count)
    if(NOT count EQUAL 6)
        message(FATAL_ERROR "${target}: expected six default sites, got ${count}: ${sites}")
    endif()
    korvane_url_initializer(KORVANE_SITES_INIT "${sites}")
    set(KORVANE_CFG_MAKER_URL "${maker_url}")
    set(KORVANE_CFG_MAKER_HOST "${maker_host}")
    set(KORVANE_CFG_VERSION "${PROJECT_VERSION}")
    set(KORVANE_CFG_STORE_HOME "${store_home}")
    set(KORVANE_CFG_TONE_MODULE "${tone_module}")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
    configure_file("${PROJECT_SOURCE_DIR}/config/build_config.cpp.in" "${out}" @ONLY)
    add_library(${target} STATIC "${out}" "${PROJECT_SOURCE_DIR}/config/build_config.h")
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC Qt::Core)
endfunction()

# The tone's audio module (tone/CMakeLists.txt): beside the program, as in
# the build or a folder the program runs from, or where it is installed.
include(GNUInstallDirs)
set(KORVANE_TONE_MODULE_NAME "korvane_tone_audio${CMAKE_SHARED_MODULE_SUFFIX}")
file(RELATIVE_PATH KORVANE_TONE_MODULE_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
    "${CMAKE_INSTALL_FULL_LIBDIR}/korvane")
set(KORVANE_TONE_MODULE_DIR "${CMAKE_INSTALL_LIBDIR}/korvane")

korvane_build_config(korvane_config "${KORVANE_DEFAULT_WEBSITES}" "${KORVANE_MAKER_URL}"
    "${KORVANE_MAKER_HOST}" "    return korvane::store::home_folder();" "\
    const QString here = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return {here + QStringLiteral(\"${KORVANE_TONE_MODULE_NAME}\"),
            here + QStringLiteral(\"${KORVANE_TONE_MODULE_FROM_BIN}/${KORVANE_TONE_MODULE_NAME}\")};")
target_link_libraries(korvane_config PRIVATE korvane_storage)
# The test programs never look at HOME or the Windows profile for the store:
# each test names its own folder in KORVANE_TEST_HOME (see tests/support).
korvane_build_config(korvane_test_config "${KORVANE_TEST_DEFAULT_WEBSITES}"
    "${KORVANE_TEST_MAKER_URL}" "${KORVANE_TEST_MAKER_HOST}" "\
    const QString own = qEnvironmentVariable(\"KORVANE_TEST_HOME\");
    return own.isEmpty() ? QStringLiteral(\"${KORVANE_TEST_STORE_HOME}\") : own;" "\
    return {QStringLiteral(\"${PROJECT_BINARY_DIR}/app/${KORVANE_TONE_MODULE_NAME}\")};")
