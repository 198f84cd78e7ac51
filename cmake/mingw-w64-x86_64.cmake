# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain
# (g++-mingw-w64-x86-64). The POSIX thread flavour is used because it gives
# the C++ standard library its threads, clocks and sleeps.
#
# PADO_WINDOWS_PREFIX names a directory of libraries built for Windows (by
# tools/windows-build.sh); it is searched like the toolchain's own root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PADO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PADO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PADO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PADO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PADO_MINGW_TRIPLET})
if(PADO_WINDOWS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${PADO_WINDOWS_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PADO_WINDOWS_PREFIX)
# Programs run on the build machine; libraries, headers and packages come
# only from the Windows roots.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
