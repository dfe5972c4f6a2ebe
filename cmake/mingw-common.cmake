# What both Windows toolchains share; each sets MINGW_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)

# The -posix compilers: GoogleTest needs the posix thread model.
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Static runtime: the executables import only Windows' own DLLs.
# --no-insert-timestamp: the PE header's time stamp is 0 instead of the time
# of the link (and the header's checksum with it), so that every build of the
# same sources gives the same bytes. Windows loads and runs a program without
# reading it; debuggers match symbol files by it, and these files ship none.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
