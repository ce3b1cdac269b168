# 32-bit x86 Linux on a 64-bit x86 Debian host: gcc's multilib (g++-multilib)
# and the i386 packages of multiarch (libtiff-dev:i386 for the benchmark).
# The programs run on the host as they are; the benchmark uses this to
# measure the 32-bit code.
#   cmake -S . -B build/bench32 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

find_program(CMAKE_C_COMPILER NAMES gcc)
find_program(CMAKE_CXX_COMPILER NAMES g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)

# Libraries and pkg-config files of the i386 multiarch folders, never the
# host's 64-bit ones.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu)
