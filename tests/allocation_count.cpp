// Replaces the global allocation functions of the test binary so that a test
// can show that a call allocates nothing. Kept in a file of its own: once
// these are inlined into their callers, GCC mistakes them for mismatched
// new/free pairs.
#include "allocation_count.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
// Global by necessity: the replaced operator new has nowhere else to keep it.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<long> allocations{0};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
} // namespace

long allocationCount()
{
    return allocations.load();
}

// The replacements must allocate with malloc and free: nothing else lies below them.
// NOLINTBEGIN(cppcoreguidelines-no-malloc)
void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t /*size*/) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t /*size*/) noexcept
{
    std::free(p);
}
// NOLINTEND(cppcoreguidelines-no-malloc)
