# Cross-builds for Windows x64 with Debian's MinGW-w64 (GCC, posix threads, so std::thread works).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DOLVAR_WINDOWS_DEPS_PREFIX=$PWD/build-windows/deps
# The third-party libraries in that prefix come from scripts/static-libraries.sh.

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (OLVAR_MINGW_TRIPLE x86_64-w64-mingw32)
set (OLVAR_MINGW_SYSROOT /usr/${OLVAR_MINGW_TRIPLE})

set (CMAKE_C_COMPILER ${OLVAR_MINGW_TRIPLE}-gcc-posix)
set (CMAKE_CXX_COMPILER ${OLVAR_MINGW_TRIPLE}-g++-posix)
set (CMAKE_RC_COMPILER ${OLVAR_MINGW_TRIPLE}-windres)

set (OLVAR_WINDOWS_DEPS_PREFIX "" CACHE PATH
     "Prefix holding the static Windows builds of the third-party libraries")
set (OLVAR_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH
     "Wine prefix the cross-built programs run in")

# try_compile projects read this file again without the cache; hand them the same values.
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OLVAR_WINDOWS_DEPS_PREFIX OLVAR_WINE_PREFIX)

# Libraries, headers and CMake packages only from the MinGW sysroot and our prefix, never the
# host's; programs (pkg-config, nasm, awk) from the host.
set (CMAKE_FIND_ROOT_PATH ${OLVAR_MINGW_SYSROOT})
if (OLVAR_WINDOWS_DEPS_PREFIX)
    list (PREPEND CMAKE_FIND_ROOT_PATH ${OLVAR_WINDOWS_DEPS_PREFIX})
endif()
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must not report the host's Linux libraries; and as everything is linked statically,
# the libraries' private dependencies are needed too.
set (PKG_CONFIG_ARGN --static)
set (ENV{PKG_CONFIG_PATH} "")
set (ENV{PKG_CONFIG_SYSROOT_DIR} "")
if (OLVAR_WINDOWS_DEPS_PREFIX)
    set (ENV{PKG_CONFIG_LIBDIR}
         "${OLVAR_WINDOWS_DEPS_PREFIX}/lib/pkgconfig:${OLVAR_MINGW_SYSROOT}/lib/pkgconfig")
else()
    set (ENV{PKG_CONFIG_LIBDIR} "${OLVAR_MINGW_SYSROOT}/lib/pkgconfig")
endif()

# The runtime (libgcc, libstdc++, winpthread) and zlib are linked in, so what we ship imports only
# Windows' own DLLs and needs no MinGW DLLs beside it.
set (OLVAR_MINGW_STATIC_RUNTIME "-static-libgcc -static-libstdc++ -static")
set (CMAKE_EXE_LINKER_FLAGS_INIT "${OLVAR_MINGW_STATIC_RUNTIME}")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "${OLVAR_MINGW_STATIC_RUNTIME}")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "${OLVAR_MINGW_STATIC_RUNTIME}")

# Lets CTest and build steps run the Windows programs they produce.
get_filename_component (OLVAR_WINE_RUNNER
                        "${CMAKE_CURRENT_LIST_DIR}/../../scripts/windows/wine-run.sh" ABSOLUTE)
set (CMAKE_CROSSCOMPILING_EMULATOR "${OLVAR_WINE_RUNNER}" --prefix "${OLVAR_WINE_PREFIX}")
