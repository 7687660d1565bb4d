// Loaded into the program under test with LD_PRELOAD: every request to the C
// library's heap from the n-th on (n from SOUCET_FAIL_MALLOC_FROM, 0-based,
// counted from the start of the process) fails, as on a system out of
// memory.  Without the variable nothing fails.
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

long requests = 0;
long failFrom = -2;  // -2: not read yet; -1: nothing fails

bool refuse() {
    if (failFrom == -2) {
        const char* setting = std::getenv("SOUCET_FAIL_MALLOC_FROM");
        failFrom = setting != nullptr ? std::strtol(setting, nullptr, 10) : -1;
    }
    return failFrom >= 0 && requests++ >= failFrom;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return refuse() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) {
    return refuse() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
    return refuse() ? nullptr : __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    return refuse() ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    if (refuse()) {
        return 12;  // ENOMEM
    }
    *block = __libc_memalign(alignment, size);
    return *block != nullptr ? 0 : 12;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return refuse() ? nullptr : __libc_memalign(alignment, size);
}
}
