// Replaces the global allocation functions of the test binary so that a test
// can show that a call allocates nothing. Kept in a file of its own: once
// these are inlined into their callers, GCC mistakes them for mismatched
// new/free pairs.
//
// Every replaceable form is replaced, not only the ones this project calls:
// a form left out is served by the library's or the sanitizer's own
// allocator, goes uncounted, and its memory may come back through one of
// these deletes, which free() would then be handed memory it never gave out.
#include "allocation_count.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
// Global by necessity: the replaced operator new has nowhere else to keep it.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<long> allocations{0};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The replacements must allocate with malloc and free: nothing else lies below them.
// NOLINTBEGIN(cppcoreguidelines-no-malloc)

// One attempt, nullptr on failure. posix_memalign rather than aligned_alloc:
// aligned_alloc may refuse a size that is not a multiple of the alignment,
// and operator new must take any size.
void* tryAllocate(std::size_t size, std::size_t alignment)
{
    // Zero bytes must still give a distinct pointer.
    size = std::max<std::size_t>(size, 1);
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        return std::malloc(size);
    }
    void* p = nullptr;
    // posix_memalign takes no alignment below that of a pointer.
    if (posix_memalign(&p, std::max(alignment, sizeof(void*)), size) != 0) {
        return nullptr;
    }
    return p;
}

// What every throwing operator new does: count the call once, then retry
// for as long as a new-handler is installed to free some memory.
void* allocate(std::size_t size, std::size_t alignment)
{
    ++allocations;
    for (;;) {
        if (void* p = tryAllocate(size, alignment)) {
            return p;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

// The nothrow forms, as the standard ones are: the throwing form, with its
// failure turned into nullptr. A new-handler may throw bad_alloc too.
void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept
{
    try {
        return allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void release(void* p) noexcept
{
    std::free(p);
}

// NOLINTEND(cppcoreguidelines-no-malloc)

std::size_t alignmentOf(std::align_val_t alignment)
{
    return static_cast<std::size_t>(alignment);
}
} // namespace

long allocationCount()
{
    return allocations.load();
}

void* operator new(std::size_t size)
{
    return allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new[](std::size_t size)
{
    return allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return allocateOrNull(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return allocateOrNull(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, alignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate(size, alignmentOf(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t& /*tag*/) noexcept
{
    return allocateOrNull(size, alignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& /*tag*/) noexcept
{
    return allocateOrNull(size, alignmentOf(alignment));
}

// Whatever the form, the memory came from malloc or posix_memalign, and
// free() takes either back.
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, const std::nothrow_t& /*tag*/) noexcept
{
    release(p);
}
void operator delete[](void* p, const std::nothrow_t& /*tag*/) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t /*size*/) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t /*size*/) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t /*alignment*/) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t /*alignment*/) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t /*alignment*/, const std::nothrow_t& /*tag*/) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t /*alignment*/, const std::nothrow_t& /*tag*/) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept
{
    release(p);
}
