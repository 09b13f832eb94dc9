# Cross-build for 64-bit ARM Linux with Debian's cross compilers and the :arm64 -dev packages.
# Programs built here run through qemu (binfmt is not needed: CMake and the tests call the
# emulator themselves).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
find_program(QEMU_AARCH64 qemu-aarch64-static REQUIRED)
# No -L /usr/aarch64-linux-gnu: the programs load Debian's arm64 C library (libc6:arm64, in
# /lib/aarch64-linux-gnu, what the :arm64 libraries are built against), not the cross toolchain's
# older copy, under which the first thread a program starts never runs under qemu (the texture
# cache's prefetch tests and every run of the game hang).
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64})
# Debian's multiarch layout: the arm64 libraries sit in /usr/lib/aarch64-linux-gnu, found through
# CMAKE_LIBRARY_ARCHITECTURE; headers are shared.
# pkg-config must answer for arm64, not for the build machine.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
