# Optimised builds on Linux carry the hardening of a distribution's packages
# (dpkg-buildflags with hardening=+all): fortified libc calls, the stack
# protector, format-string checks, full RELRO with immediate binding, and a
# position-independent executable. Sanitizer and fuzz builds go without:
# their instrumentation and the fortified calls get in each other's way.
option(KORVANE_HARDEN "Build optimised configurations with the usual hardening flags" ON)

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT KORVANE_HARDEN OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR KORVANE_BUILD_FUZZERS
        OR NOT KORVANE_SANITIZE STREQUAL "")
    return()
endif()

# _FORTIFY_SOURCE works only with optimisation; a compiler that defines it
# already gets it replaced rather than redefined.
set(korvane_optimised "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>")
add_compile_options(
    "$<${korvane_optimised}:-U_FORTIFY_SOURCE>"
    "$<${korvane_optimised}:-D_FORTIFY_SOURCE=2>"
    "$<${korvane_optimised}:-fstack-protector-strong>"
    "$<${korvane_optimised}:-Wformat>"
    "$<${korvane_optimised}:-Werror=format-security>")
add_link_options(
    "$<${korvane_optimised}:-Wl,-z,relro>"
    "$<${korvane_optimised}:-Wl,-z,now>")
