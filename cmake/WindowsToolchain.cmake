# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix thread
# model) against the libraries that tools/windows/toolchain.sh built.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/WindowsToolchain.cmake ...
# KORVANE_WINDOWS_TOOLCHAIN names the toolchain's cache folder, as for the
# script (default ~/.cache/korvane/mingw-w64-qt5).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

if(NOT KORVANE_WINDOWS_TOOLCHAIN)
    if(DEFINED ENV{KORVANE_WINDOWS_TOOLCHAIN})
        set(KORVANE_WINDOWS_TOOLCHAIN "$ENV{KORVANE_WINDOWS_TOOLCHAIN}")
    else()
        set(KORVANE_WINDOWS_TOOLCHAIN "$ENV{HOME}/.cache/korvane/mingw-w64-qt5")
    endif()
endif()
set(KORVANE_WINDOWS_TOOLCHAIN "${KORVANE_WINDOWS_TOOLCHAIN}" CACHE PATH
    "Cache folder of tools/windows/toolchain.sh")
# try_compile projects see this toolchain file again, with this value.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANE_WINDOWS_TOOLCHAIN)

set(_korvane_sysroot "${KORVANE_WINDOWS_TOOLCHAIN}/sysroot")
if(NOT EXISTS "${_korvane_sysroot}/lib/cmake/Qt5/Qt5Config.cmake")
    message(FATAL_ERROR "No Windows toolchain in ${KORVANE_WINDOWS_TOOLCHAIN}: "
        "run tools/windows/toolchain.sh first")
endif()

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH "${_korvane_sysroot}" /usr/x86_64-w64-mingw32)
set(CMAKE_PREFIX_PATH "${_korvane_sysroot}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
