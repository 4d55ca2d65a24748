// The heap counter must see what a loaded module allocates, even when the module carries a
// private copy of the C++ runtime (the plug-in's portable build does), and only on its own thread.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "support/AllocationCounter.h"

using quarmont::testing::ScopedAllocationCounter;

namespace
{
struct LoadedModule
{
    LoadedModule() : handle (dlopen (QUARMONT_PRIVATE_RUNTIME_MODULE, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedModule() { if (handle != nullptr) dlclose (handle); }

    template <typename Function>
    Function* find (const char* name) const { return reinterpret_cast<Function*> (dlsym (handle, name)); }

    void* handle;
};

// The compiler may drop a malloc whose result is never used; these keep the calls real.
void* volatile keptBlock = nullptr;
} // namespace

TEST (AllocationCounter, SeesAModulesOwnRuntimeAllocateAndRelease)
{
    LoadedModule module;
    ASSERT_NE (module.handle, nullptr) << dlerror();
    auto* allocate = module.find<void* (int)> ("allocateInsideTheModule");
    auto* release = module.find<void (void*)> ("releaseInsideTheModule");
    ASSERT_NE (allocate, nullptr);
    ASSERT_NE (release, nullptr);

    ScopedAllocationCounter allocations;
    auto* vector = allocate (1000);
    const auto afterAllocating = allocations.getCount();
    release (vector);

    EXPECT_GE (afterAllocating, 2u) << "the vector and its elements";
    EXPECT_GE (allocations.getCount(), afterAllocating + 2) << "both released";
}

TEST (AllocationCounter, SeesEveryEntryOfTheCAllocator)
{
    struct Case { const char* name; void* (*allocate)(); void (*release) (void*); bool aligned; };
    const auto releaseWithFree = [] (void* p) { std::free (p); };
    const Case cases[] {
        { "malloc", [] { return std::malloc (64); }, releaseWithFree, false },
        { "calloc", [] { return std::calloc (8, 8); }, releaseWithFree, false },
        { "realloc", [] { return std::realloc (nullptr, 64); }, releaseWithFree, false },
        { "aligned_alloc", [] { return std::aligned_alloc (64, 128); }, releaseWithFree, true },
        { "posix_memalign", [] { void* p = nullptr; return posix_memalign (&p, 64, 128) == 0 ? p : nullptr; }, releaseWithFree, true },
        { "operator new", [] { return static_cast<void*> (new char[64]); }, [] (void* p) { delete[] static_cast<char*> (p); }, false },
    };

    for (const auto& c : cases)
    {
        if (c.aligned && ! quarmont::testing::countsAlignedAllocations())
        {
            std::cout << c.name << ": not counted in this build (see countsAlignedAllocations)\n";
            continue;
        }

        ScopedAllocationCounter allocations;
        keptBlock = c.allocate();
        ASSERT_NE (keptBlock, nullptr) << c.name;
        EXPECT_EQ (allocations.getCount(), 1u) << c.name;
        c.release (keptBlock);
        EXPECT_EQ (allocations.getCount(), 2u) << c.name << ", then released";
    }
}

TEST (AllocationCounter, CountsOnlyItsOwnThread)
{
    constexpr std::size_t otherThreadsCalls = 2000;
    ScopedAllocationCounter allocations;

    std::thread ([] {
        for (std::size_t i = 0; i < otherThreadsCalls / 2; ++i)
            std::free (keptBlock = std::malloc (64));
    }).join();

    // Starting and joining the thread may touch the heap here a few times; the other thread's
    // calls must not be among them.
    const auto whileOtherThreadRan = allocations.getCount();
    EXPECT_LT (whileOtherThreadRan, 100u);

    std::free (keptBlock = std::malloc (64));
    EXPECT_EQ (allocations.getCount(), whileOtherThreadRan + 2);
}
