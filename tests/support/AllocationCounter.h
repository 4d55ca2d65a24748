#pragma once

#include <cstddef>

namespace quarmont::testing
{
/** Counts the current thread's calls into the C library's heap (every allocation, and every
    release of a block) while an instance is alive.

    The count is taken at the C allocator, below operator new, so it also sees a plug-in module
    that carries its own private copy of the C++ runtime: linking the test support library puts
    malloc and its relatives into the test program, where the dynamic loader binds every loaded
    module's calls to them (in sanitizer builds, whose runtime owns malloc, through the
    sanitizer's allocation hooks instead). */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    std::size_t getCount() const noexcept;

private:
    std::size_t startCount;
};

/** False in ThreadSanitizer builds: GCC 12's runtime calls its allocation hooks for neither
    aligned_alloc, posix_memalign nor memalign, so those calls go uncounted there. */
bool countsAlignedAllocations() noexcept;
} // namespace quarmont::testing
