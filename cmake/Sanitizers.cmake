# KORVANE_SANITIZE=address builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, KORVANE_SANITIZE=thread with ThreadSanitizer.
# Undefined behaviour does not recover, so a finding fails the test that hit it.
set(KORVANE_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address (with undefined) or thread")
set_property(CACHE KORVANE_SANITIZE PROPERTY STRINGS "" address thread)

# A fuzz build (-DKORVANE_BUILD_FUZZERS=ON, read here from the cache before the
# option itself is declared) instruments every target for coverage, and turns
# memory faults into findings with AddressSanitizer unless told otherwise.
if(KORVANE_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzz targets need clang: configure with CC=clang CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
    if(KORVANE_SANITIZE STREQUAL "")
        set(KORVANE_SANITIZE address)
    endif()
endif()

if(KORVANE_SANITIZE STREQUAL "")
    return()
elseif(KORVANE_SANITIZE STREQUAL "address")
    set(korvane_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(KORVANE_SANITIZE STREQUAL "thread")
    set(korvane_sanitize_flags -fsanitize=thread)
else()
    message(FATAL_ERROR "KORVANE_SANITIZE must be empty, address or thread, not '${KORVANE_SANITIZE}'")
endif()

# Frame pointers give the reports whole stacks through the optimised code.
add_compile_options(${korvane_sanitize_flags} -fno-omit-frame-pointer)
add_link_options(${korvane_sanitize_flags})
message(STATUS "Sanitizers: ${korvane_sanitize_flags}")
