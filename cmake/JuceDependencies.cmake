# JUCE comes from Debian's juce-modules-source; its codecs come from the system, or for Windows
# from static MinGW builds of the same libraries (scripts/windows/build-dependencies.sh), which
# the toolchain file points pkg-config at.
find_package (JUCE CONFIG REQUIRED)
find_package (PkgConfig REQUIRED)

pkg_check_modules (OLVAR_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
                   libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib)
