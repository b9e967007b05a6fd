# Most of the time spent compiling one of our files goes into parsing JUCE's headers (four of
# the five seconds of a typical file). Targets that include them parse the headers once, as a
# precompiled header of their own. Clang writes one in about a file's time; GCC's takes three
# files' time (and 280 MB), so with GCC only targets of many files gain from it. A target of
# one file would parse the headers once anyway.
set (OLVAR_PCH_MIN_FILES 2)
set (OLVAR_PCH_MIN_FILES_GCC 8)

function (olvar_precompile_juce_headers target)
    get_target_property (sources ${target} SOURCES)
    list (LENGTH sources sourceCount)
    if (sourceCount LESS OLVAR_PCH_MIN_FILES
        OR (CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND sourceCount LESS OLVAR_PCH_MIN_FILES_GCC))
        return()
    endif()

    target_precompile_headers (${target} PRIVATE
        <juce_audio_processors/juce_audio_processors.h>
        <juce_audio_formats/juce_audio_formats.h>
        ${ARGN})
endfunction()

# A file that sets JUCE's options before including its headers must parse them itself.
function (olvar_skip_precompiled_headers)
    set_source_files_properties (${ARGN} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
