# The Linux binaries we ship link the image, font, codec and loudness libraries statically, built
# from Debian's sources by scripts/static-libraries.sh into OLVAR_STATIC_LIBRARIES_PREFIX, so a
# user's system needs none of them (Debian's own static archives are not position-independent).
# Without the prefix the system's shared libraries are linked, as the sanitized and fuzzing builds
# do. Set before JUCE's modules look for FreeType.
set (OLVAR_STATIC_LIBRARIES_PREFIX "" CACHE PATH
     "Prefix holding the static Linux builds of the third-party libraries")

if (OLVAR_STATIC_LIBRARIES_PREFIX AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    if (NOT EXISTS "${OLVAR_STATIC_LIBRARIES_PREFIX}/lib/pkgconfig/fontconfig.pc")
        message (FATAL_ERROR "${OLVAR_STATIC_LIBRARIES_PREFIX} holds no static libraries: "
                 "scripts/static-libraries.sh builds them")
    endif()
    # pkg-config searches the prefix before the system, which still serves the rest (ALSA, lilv,
    # curl's headers). Through CMAKE_PREFIX_PATH rather than the environment, which a toolchain
    # file resets whenever a check compiles something.
    list (PREPEND CMAKE_PREFIX_PATH "${OLVAR_STATIC_LIBRARIES_PREFIX}")
    set (PKG_CONFIG_ARGN --static)
    # Debian's JUCE links zlib by name (-lz): that finds the static one here first. A link option,
    # not a link directory, which CMake would write into the binaries' search path.
    add_link_options ("-L${OLVAR_STATIC_LIBRARIES_PREFIX}/lib")
endif()
