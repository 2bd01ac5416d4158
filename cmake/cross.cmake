# Cross build for another Debian architecture: Debian's cross compiler, that
# architecture's libraries unpacked into a sysroot of the build's own, and qemu
# to run what the build runs (test discovery, ctest). Included by the
# toolchain-<arch>.cmake files, which set STARSHARDS_CROSS_ARCH and _TRIPLE.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${STARSHARDS_CROSS_ARCH})
set(CMAKE_CXX_COMPILER ${STARSHARDS_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${STARSHARDS_CROSS_TRIPLE})

# scripts/cross.sh fills it; another place can be given with -DSTARSHARDS_SYSROOT.
if(NOT STARSHARDS_SYSROOT)
    get_filename_component(STARSHARDS_SYSROOT
        "${CMAKE_CURRENT_LIST_DIR}/../build-cross/${STARSHARDS_CROSS_ARCH}/sysroot" ABSOLUTE)
endif()
set(STARSHARDS_SYSROOT "${STARSHARDS_SYSROOT}" CACHE PATH "The target's libraries, unpacked")
# PulseAudio keeps a private library of its own in a directory of its own.
set(STARSHARDS_SYSROOT_LIBS
    "${STARSHARDS_SYSROOT}/usr/lib/${STARSHARDS_CROSS_TRIPLE}:${STARSHARDS_SYSROOT}/lib/${STARSHARDS_CROSS_TRIPLE}:${STARSHARDS_SYSROOT}/usr/lib/${STARSHARDS_CROSS_TRIPLE}/pulseaudio")

# The C library comes with the cross compiler; everything else from the sysroot.
set(CMAKE_FIND_ROOT_PATH "${STARSHARDS_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${STARSHARDS_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${STARSHARDS_SYSROOT}/usr/lib/${STARSHARDS_CROSS_TRIPLE}/pkgconfig:${STARSHARDS_SYSROOT}/usr/share/pkgconfig")

# SDL's own dependencies are found at link time through the sysroot, not the host.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${STARSHARDS_SYSROOT_LIBS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${STARSHARDS_SYSROOT_LIBS}")

set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-${STARSHARDS_CROSS_ARCH}-static -L /usr/${STARSHARDS_CROSS_TRIPLE}
    -E LD_LIBRARY_PATH=${STARSHARDS_SYSROOT_LIBS})
