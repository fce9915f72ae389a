# Brings the Qt 5 look_grab in BUILD_DIR up to date with SOURCE_DIR: configures
# a Qt 5 build there the first time (only what the picture needs), then builds
# just that program.
if(NOT EXISTS "${BUILD_DIR}/CMakeCache.txt")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}"
            -DKORVANE_QT_VERSION=5 -DKORVANE_BUILD_BENCHMARKS=OFF
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configuring the Qt 5 build in ${BUILD_DIR} failed")
    endif()
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(cores GREATER 8)
    set(cores 8)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target korvane_look_grab
        --parallel ${cores}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building the Qt 5 look_grab in ${BUILD_DIR} failed (a build with the tests?)")
endif()
# A build of the other Qt would compare Qt 6 with itself.
load_cache("${BUILD_DIR}" READ_WITH_PREFIX other_ KORVANE_QT_VERSION)
if(NOT other_KORVANE_QT_VERSION STREQUAL "5")
    message(FATAL_ERROR "${BUILD_DIR} is a Qt ${other_KORVANE_QT_VERSION} build, not a Qt 5 one")
endif()
