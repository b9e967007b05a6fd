# Most of the time spent compiling one of our files goes into parsing JUCE's headers (four of
# the five seconds of a typical file in the sanitizer builds). Targets with several files that
# include them parse the headers once, as a precompiled header of their own.
function (olvar_precompile_juce_headers target)
    target_precompile_headers (${target} PRIVATE
        <juce_audio_processors/juce_audio_processors.h>
        <juce_audio_formats/juce_audio_formats.h>
        ${ARGN})
endfunction()

# A file that sets JUCE's options before including its headers must parse them itself.
function (olvar_skip_precompiled_headers)
    set_source_files_properties (${ARGN} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
