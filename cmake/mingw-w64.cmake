# Cross-compiling for 64-bit Windows with the mingw-w64 toolchain (the posix thread model, for
# std::thread and std::mutex), resource compiler and IDL compiler; programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELD_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VELD_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELD_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELD_MINGW_PREFIX}-windres)
find_program(VELD_WIDL NAMES ${VELD_MINGW_PREFIX}-widl widl)

set(CMAKE_FIND_ROOT_PATH /usr/${VELD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry their C and C++ runtimes, so that only the system's own DLLs need to be beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
