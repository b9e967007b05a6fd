# JUCE comes from Debian's juce-modules-source. The build compiles a copy of its modules made in
# the build folder with the upstream fixes in patches/juce/ applied (each patch's header says
# what, why and where upstream fixed it), through Debian's own CMake config pointed at the copy.
# A patch that does not apply stops the configuration. The copy is made again only when a patch
# or the JUCE in use changes, so a new configuration does not recompile JUCE.
find_path (OLVAR_DEBIAN_JUCE_CONFIG_DIR JUCEConfig.cmake
    HINTS "${JUCE_DIR}"
    PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake" /usr/lib/cmake
    PATH_SUFFIXES JUCE-7.0.5
    NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if (NOT OLVAR_DEBIAN_JUCE_CONFIG_DIR)
    message (FATAL_ERROR "JUCE 7.0.5's CMake config is missing: install juce-modules-source (scripts/install-deps.sh)")
endif()

file (READ "${OLVAR_DEBIAN_JUCE_CONFIG_DIR}/JUCEConfig.cmake" olvarJuceConfig)
if (NOT olvarJuceConfig MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    message (FATAL_ERROR "${OLVAR_DEBIAN_JUCE_CONFIG_DIR}/JUCEConfig.cmake does not name its modules folder")
endif()
set (olvarDebianJuceModules "${CMAKE_MATCH_1}")

set (OLVAR_JUCE_PATCH_DIR "${PROJECT_SOURCE_DIR}/patches/juce" CACHE PATH "The patches applied to JUCE's modules")
find_program (OLVAR_PATCH patch REQUIRED)
file (GLOB olvarJucePatches CONFIGURE_DEPENDS "${OLVAR_JUCE_PATCH_DIR}/*.patch")
list (SORT olvarJucePatches)

set (olvarJuceCopy "${CMAKE_BINARY_DIR}/juce")
set (olvarJuceCopyStamp "${olvarDebianJuceModules}")
foreach (patchFile ${olvarJucePatches})
    file (SHA256 "${patchFile}" patchHash)
    string (APPEND olvarJuceCopyStamp "\n${patchFile} ${patchHash}")
endforeach()

set (olvarMadeStamp "")
if (EXISTS "${olvarJuceCopy}/stamp")
    file (READ "${olvarJuceCopy}/stamp" olvarMadeStamp)
endif()

if (NOT olvarMadeStamp STREQUAL olvarJuceCopyStamp)
    file (REMOVE_RECURSE "${olvarJuceCopy}")
    file (COPY "${olvarDebianJuceModules}/" DESTINATION "${olvarJuceCopy}/modules")

    foreach (patchFile ${olvarJucePatches})
        cmake_path (GET patchFile FILENAME patchName)
        execute_process (
            COMMAND "${OLVAR_PATCH}" -p1 --forward --batch -i "${patchFile}"
            WORKING_DIRECTORY "${olvarJuceCopy}/modules"
            RESULT_VARIABLE patchResult
            OUTPUT_VARIABLE patchOutput
            ERROR_VARIABLE patchOutput)
        if (NOT patchResult EQUAL 0)
            file (REMOVE_RECURSE "${olvarJuceCopy}")
            message (FATAL_ERROR "${patchFile} does not apply to the JUCE modules in "
                "${olvarDebianJuceModules}:\n${patchOutput}\n"
                "It was written for Debian's JUCE 7.0.5: bring the patch up to date with this JUCE, "
                "or drop it if this JUCE has the fix.")
        endif()
        message (STATUS "JUCE: applied ${patchName}")
    endforeach()

    file (WRITE "${olvarJuceCopy}/stamp" "${olvarJuceCopyStamp}")
endif()

# Debian's config, with the copy for its modules folder.
string (REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${OLVAR_DEBIAN_JUCE_CONFIG_DIR}" olvarJuceConfig "${olvarJuceConfig}")
string (REPLACE "${olvarDebianJuceModules}" "${olvarJuceCopy}/modules" olvarJuceConfig "${olvarJuceConfig}")
file (WRITE "${olvarJuceCopy}/JUCEConfig.cmake" "${olvarJuceConfig}")
include ("${olvarJuceCopy}/JUCEConfig.cmake")

find_package (PkgConfig REQUIRED)

pkg_check_modules (OLVAR_CODECS REQUIRED IMPORTED_TARGET
                   libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib)
