# The equaliser engine and the block processing around it (source/core/): plain C++ without
# JUCE, so they build and are tested headless.
add_library (olvar_dsp STATIC source/CDSP.cpp source/core/BlockProcessor.cpp source/core/Parameters.cpp)
target_include_directories (olvar_dsp PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")
set_target_properties (olvar_dsp PROPERTIES POSITION_INDEPENDENT_CODE ON)
olvar_enable_warnings (olvar_dsp)

# The plug-in: one shared-code target (Olvar) that the VST3 and Standalone formats, our own
# LV2 wrapper (lv2/), the tests and the tools all link, so JUCE is compiled once.

juce_add_plugin (Olvar
    PRODUCT_NAME "Olvar"
    COMPANY_NAME "RAVEK-AUDIO"
    COMPANY_WEBSITE "${OLVAR_MAKER_WEBSITE}"
    COMPANY_EMAIL "${OLVAR_MAKER_EMAIL}"
    BUNDLE_ID "${OLVAR_BUNDLE_ID}"
    PLUGIN_MANUFACTURER_CODE Manu
    PLUGIN_CODE Xxbl
    VERSION ${PROJECT_VERSION}
    FORMATS VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    COPY_PLUGIN_AFTER_BUILD FALSE
    NEEDS_CURL ${OLVAR_SANITIZER_BUILD}
    NEEDS_WEB_BROWSER FALSE)

# JUCE's VST3 wrapper has a thread_local flag that the audio thread sets whenever it applies a
# parameter change. In a module loaded with dlopen such storage is allocated by the C library on
# each thread's first touch, inside process; with the initial-exec model it lives in the static
# TLS block that glibc gives every thread, the existing ones included, when the module loads.
# And only the VST3 entry points leave the module, so it never clashes with another JUCE or C++
# runtime in the host (the C++ library's templates keep default visibility wherever they are made).
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_compile_options (Olvar_VST3 PRIVATE -ftls-model=initial-exec)
    target_link_options (Olvar_VST3 PRIVATE "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/source/Vst3Exports.map")
    set_property (TARGET Olvar_VST3 APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/source/Vst3Exports.map")
endif()

target_sources (Olvar PRIVATE
    source/PluginEditor.cpp
    source/PluginEditorPaint.cpp
    source/PluginEditorDialogs.cpp
    source/PluginEditorFontRule.cpp
    source/ParameterSlider.cpp
    source/CustomLookAndFeel.cpp
    source/EditorArt.cpp
    source/LanguageTypefaces.cpp
    source/PluginProcessor.cpp
    source/PreferredLanguage.cpp
    source/ProcessEnvironment.cpp
    source/StateBlock.cpp
    source/UpdateCheck.cpp)

# The Standalone app answers --help and --version (StandaloneEntry.cpp says why not on Windows).
if (NOT WIN32)
    target_sources (Olvar_Standalone PRIVATE source/StandaloneEntry.cpp)
    target_link_libraries (Olvar_Standalone PRIVATE olvar_command_line)
    target_compile_definitions (Olvar_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
endif()

target_include_directories (Olvar PUBLIC
    "${CMAKE_CURRENT_SOURCE_DIR}/source"
    # JUCE's VST3 wrapper wants the VST2 bank record when the VST3 classes replace a VST2 edition.
    "${CMAKE_CURRENT_SOURCE_DIR}/compat")

target_compile_definitions (Olvar
    PUBLIC
        JUCE_WEB_BROWSER=0
        # libcurl is opened when the update check runs, not linked: a host that loads the plug-in
        # does not load libcurl and its TLS, Kerberos and LDAP libraries (patches/juce/curl-…).
        # Sanitized builds link it: clang 14's LeakSanitizer can crash at exit in a process that
        # opened libraries with thread-local storage after it started.
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=$<NOT:$<BOOL:${OLVAR_SANITIZER_BUILD}>>
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=1
        OLVAR_LV2_URI="${OLVAR_LV2_URI}"
        # Hosting lets the tests and tools load the built bundles through JUCE.
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=$<NOT:$<BOOL:${WIN32}>>
        OLVAR_MAKER_WEBSITE="${OLVAR_MAKER_WEBSITE}"
        OLVAR_MAKER_EMAIL="${OLVAR_MAKER_EMAIL}"
        OLVAR_UPDATE_ENDPOINT="${OLVAR_UPDATE_ENDPOINT}"
        OLVAR_VERSION_TEXT="${PROJECT_VERSION}")

# JUCE's modules are linked privately so their sources are compiled here only.
target_link_libraries (Olvar
    PRIVATE
        olvar_dsp
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_recommended_config_flags
    PUBLIC
        PkgConfig::OLVAR_CODECS)

# The update check's curl calls are compiled against Debian's curl headers.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pkg_check_modules (OLVAR_CURL REQUIRED libcurl)
    target_include_directories (Olvar PRIVATE ${OLVAR_CURL_INCLUDE_DIRS})
endif()

# The font rule asks fontconfig which installed faces cover the user's language (JUCE 7.0.5's
# Linux fonts come through FreeType alone).
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pkg_check_modules (OLVAR_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
    target_link_libraries (Olvar PRIVATE PkgConfig::OLVAR_FONTCONFIG)
endif()

olvar_enable_warnings (Olvar)
olvar_link_portably (Olvar_VST3)
olvar_link_portably (Olvar_Standalone)
olvar_embed_editor_images (Olvar)
olvar_precompile_juce_headers (Olvar)
# JUCE's own module files set their options before including the headers.
get_target_property (olvarJuceModulesPath juce::juce_core INTERFACE_JUCE_MODULE_PATH)
file (GLOB olvarJuceModuleSources "${olvarJuceModulesPath}/*/*.cpp")
olvar_skip_precompiled_headers (${olvarJuceModuleSources})

if (MINGW)
    set_source_files_properties ("${olvarJuceModulesPath}/juce_graphics/juce_graphics.cpp" PROPERTIES
        COMPILE_OPTIONS "-include;${CMAKE_CURRENT_SOURCE_DIR}/compat/mingw/JpegBoolean.h")
endif()

# What the tests, tools and benchmarks link: the compiled shared code, with the same
# headers and definitions it was built with (as JUCE does for the plug-in formats).
add_library (OlvarSharedCode INTERFACE)
target_include_directories (OlvarSharedCode INTERFACE $<TARGET_PROPERTY:Olvar,INCLUDE_DIRECTORIES>)
target_compile_definitions (OlvarSharedCode INTERFACE
    $<FILTER:$<TARGET_GENEX_EVAL:Olvar,$<TARGET_PROPERTY:Olvar,COMPILE_DEFINITIONS>>,EXCLUDE,JucePlugin_Build_|JUCE_SHARED_CODE>
    # Where they send the update check instead of the maker's server.
    OLVAR_OFFLINE_UPDATE_ENDPOINT="${OLVAR_OFFLINE_UPDATE_ENDPOINT}")
target_link_libraries (OlvarSharedCode INTERFACE Olvar)
