#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
 #define QUARMONT_SANITIZER_OWNS_MALLOC 1
#elif defined(__SANITIZE_THREAD__)
 #define QUARMONT_SANITIZER_OWNS_MALLOC 1
 #define QUARMONT_THREAD_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define QUARMONT_SANITIZER_OWNS_MALLOC 1
 #elif __has_feature(thread_sanitizer)
  #define QUARMONT_SANITIZER_OWNS_MALLOC 1
  #define QUARMONT_THREAD_SANITIZER 1
 #endif
#endif

namespace
{
thread_local std::size_t heapCallsOnThisThread = 0;
thread_local int activeCounters = 0;

inline void noteHeapCall() noexcept
{
    if (activeCounters > 0)
        ++heapCallsOnThisThread;
}
} // namespace

#if QUARMONT_SANITIZER_OWNS_MALLOC

// The sanitizer's runtime replaces malloc and operator new for the whole process, modules
// included, and calls these hooks from every allocation and release it serves.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                         void (*onFree) (const volatile void*));

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t) { noteHeapCall(); }

void onSanitizerFree (const volatile void* block)
{
    if (block != nullptr)
        noteHeapCall();
}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace

#else

// glibc's own allocator under its exported internal names. The definitions below take the
// public names in the test program, which the dynamic loader searches before any library, so
// every module's calls (the C++ runtime's operator new in a module that carries its own copy
// included) come here and are passed on unchanged.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);

void* malloc (std::size_t size) noexcept
{
    noteHeapCall();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteHeapCall();
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size) noexcept
{
    noteHeapCall();
    return __libc_realloc (block, size);
}

void* reallocarray (void* block, std::size_t count, std::size_t size) noexcept
{
    noteHeapCall();

    if (size != 0 && count > SIZE_MAX / size)
    {
        errno = ENOMEM;
        return nullptr;
    }

    return __libc_realloc (block, count * size);
}

void free (void* block) noexcept
{
    if (block != nullptr)
        noteHeapCall();

    __libc_free (block);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteHeapCall();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteHeapCall();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    const bool powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;

    if (! powerOfTwo || alignment % sizeof (void*) != 0)
        return EINVAL;

    noteHeapCall();

    if (auto* block = __libc_memalign (alignment, size))
    {
        *result = block;
        return 0;
    }

    return ENOMEM;
}

void* valloc (std::size_t size) noexcept
{
    noteHeapCall();
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size) noexcept
{
    noteHeapCall();
    return __libc_pvalloc (size);
}
} // extern "C"

#endif

namespace quarmont::testing
{
ScopedAllocationCounter::ScopedAllocationCounter() : startCount (heapCallsOnThisThread)
{
    ++activeCounters;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --activeCounters;
}

std::size_t ScopedAllocationCounter::getCount() const noexcept
{
    return heapCallsOnThisThread - startCount;
}

bool countsAlignedAllocations() noexcept
{
#if QUARMONT_THREAD_SANITIZER
    return false;
#else
    return true;
#endif
}
} // namespace quarmont::testing
