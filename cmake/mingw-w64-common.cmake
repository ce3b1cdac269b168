# What the mingw-w64 toolchain files share; they set CMAKE_SYSTEM_PROCESSOR
# and VORTIFF_MINGW_TRIPLE first.
# The posix thread flavour gives GoogleTest the std::thread and std::mutex it
# expects; the runtime is linked statically, so nothing of it is imported.
set(CMAKE_SYSTEM_NAME Windows)
set(VORTIFF_MINGW_THREADS posix CACHE STRING "mingw-w64 thread flavour: posix or win32")

find_program(CMAKE_C_COMPILER NAMES ${VORTIFF_MINGW_TRIPLE}-gcc-${VORTIFF_MINGW_THREADS} ${VORTIFF_MINGW_TRIPLE}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${VORTIFF_MINGW_TRIPLE}-g++-${VORTIFF_MINGW_THREADS} ${VORTIFF_MINGW_TRIPLE}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${VORTIFF_MINGW_TRIPLE}-windres)
find_program(CMAKE_OBJDUMP NAMES ${VORTIFF_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${VORTIFF_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs carry their runtime with them, so Wine needs no extra DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the cross-built tests through Wine when it is there.
find_program(VORTIFF_WINE NAMES wine)
if(VORTIFF_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORTIFF_WINE})
endif()
