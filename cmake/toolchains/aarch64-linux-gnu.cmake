# Cross-builds the Linux arm64 edition with Debian's cross toolchain (crossbuild-essential-arm64)
# against Debian's arm64 libraries installed beside the machine's own (multiarch), and runs the
# programs it makes under qemu-user.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake

set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)

set (OLVAR_CROSS_TRIPLE aarch64-linux-gnu)
set (CMAKE_C_COMPILER ${OLVAR_CROSS_TRIPLE}-gcc)
set (CMAKE_CXX_COMPILER ${OLVAR_CROSS_TRIPLE}-g++)
set (CMAKE_LIBRARY_ARCHITECTURE ${OLVAR_CROSS_TRIPLE})

# Headers and libraries of the target from the multiarch folders; programs from the host.
set (CMAKE_FIND_ROOT_PATH /usr/${OLVAR_CROSS_TRIPLE})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reports the arm64 libraries only.
set (ENV{PKG_CONFIG_PATH} "")
set (ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${OLVAR_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")

# Lets CTest and build steps (JUCE's LV2 helper) run the arm64 programs.
set (CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
