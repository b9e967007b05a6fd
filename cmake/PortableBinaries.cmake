# What we ship for Linux runs on any distribution with glibc 2.35 or later, whatever C++ runtime
# a host brings: the C++ runtime and libgcc are linked in and their symbols kept inside (so are
# those of every static library), and sections nothing uses are dropped, so no binding to a newer
# glibc comes along unasked. Sanitized and fuzzing builds take their runtimes as they are.
function (olvar_link_portably target)
    if (CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT OLVAR_SANITIZER_BUILD AND NOT OLVAR_BUILD_FUZZERS)
        target_link_options (${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL -Wl,--gc-sections)
    endif()
endfunction()
