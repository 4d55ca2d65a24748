// A module that, like the plug-in, may carry its own private copy of the C++ runtime: its
// operator new never passes through the test program's. The allocation counter's test loads it.

#include <vector>

extern "C" __attribute__ ((visibility ("default"))) void* allocateInsideTheModule (int size)
{
    return new std::vector<int> (static_cast<std::size_t> (size));
}

extern "C" __attribute__ ((visibility ("default"))) void releaseInsideTheModule (void* vector)
{
    delete static_cast<std::vector<int>*> (vector);
}
