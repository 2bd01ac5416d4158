# Cross build for s390x (s390x-linux-gnu) with Debian's cross compiler; run under qemu-s390x-static.
set(STARSHARDS_CROSS_ARCH s390x)
set(STARSHARDS_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
