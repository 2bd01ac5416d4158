// Counts the heap allocations the main thread makes while counting is on, by taking the
// place of the C allocator in this executable and handing every call on to glibc's own.
// Every operator new of libstdc++ ends in malloc, so it is counted too.
#include "alloc_count.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
pthread_t counted_thread;

// The audio thread of the mixer is not the frame loop's: only the counting thread counts.
void note_allocation()
{
    if (counting.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), counted_thread)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace

void start_counting_allocations()
{
    counted_thread = pthread_self();
    allocations = 0;
    counting = true;
}

long stop_counting_allocations()
{
    counting = false;
    return allocations;
}

extern "C" {

void* malloc(size_t size)
{
    note_allocation();
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size)
{
    note_allocation();
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size)
{
    note_allocation();
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size)
{
    note_allocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    note_allocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    note_allocation();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) {
        return 12;  // ENOMEM
    }
    *out = p;
    return 0;
}

void free(void* p)
{
    __libc_free(p);
}

} // extern "C"
