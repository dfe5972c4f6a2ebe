# 32-bit Windows with mingw-w64: the shipped velqor.exe.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# This machine executes no 32-bit code itself: CTest runs the test programs
# under the 32-bit Wine of build/x86-root, whose i386 code runs under
# qemu-i386 (tools/x86-root makes the root once; tools/test-windows.sh does).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine32-run)
