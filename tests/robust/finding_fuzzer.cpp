// A fuzz target with a fault on purpose: it reads one byte past any input that begins with
// "bad", so that the suite can show that a fuzz finding fails it.
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 3 && std::memcmp(data, "bad", 3) == 0) {
        const volatile uint8_t past_the_end = data[size];
        return past_the_end;
    }
    return 0;
}
