# Cross build for mipsel (mipsel-linux-gnu) with Debian's cross compiler; run under qemu-mipsel-static.
set(STARSHARDS_CROSS_ARCH mipsel)
set(STARSHARDS_CROSS_TRIPLE mipsel-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
