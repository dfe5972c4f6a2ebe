# 32-bit Windows with mingw-w64: the shipped velqor.exe. This machine cannot
# execute 32-bit code, so there is no emulator: the tests are built, not run.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
