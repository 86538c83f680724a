# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads, for std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KW_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KW_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KW_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KW_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KW_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# A static runtime: the programs run on a bare Windows (or Wine) without mingw DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
