#include "allocation_count.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// Running out of memory under a sanitizer ends the process instead of
// failing the call.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// What the plain forms promise, and an alignment wider than malloc's own,
// so that the aligned forms must do work of their own.
constexpr std::size_t plain = alignof(std::max_align_t);
constexpr std::size_t wide_bytes = 64;
constexpr std::align_val_t wide{wide_bytes};

// One replaceable operator new, and one of the deletes that may take its
// memory back.
struct AllocationForm {
    const char* name;
    std::size_t alignment;
    bool nothrow;
    void* (*allocate)(std::size_t size);
    void (*deallocate)(void* p, std::size_t size);
};

constexpr std::array<AllocationForm, 16> forms{{
    {"Plain", plain, false, [](std::size_t size) { return operator new(size); },
     [](void* p, std::size_t /*size*/) { operator delete(p); }},
    {"PlainSizedDelete", plain, false, [](std::size_t size) { return operator new(size); },
     [](void* p, std::size_t size) { operator delete(p, size); }},
    {"PlainNothrowDelete", plain, false, [](std::size_t size) { return operator new(size); },
     [](void* p, std::size_t /*size*/) { operator delete(p, std::nothrow); }},
    {"Array", plain, false, [](std::size_t size) { return operator new[](size); },
     [](void* p, std::size_t /*size*/) { operator delete[](p); }},
    {"ArraySizedDelete", plain, false, [](std::size_t size) { return operator new[](size); },
     [](void* p, std::size_t size) { operator delete[](p, size); }},
    {"ArrayNothrowDelete", plain, false, [](std::size_t size) { return operator new[](size); },
     [](void* p, std::size_t /*size*/) { operator delete[](p, std::nothrow); }},
    {"Nothrow", plain, true, [](std::size_t size) { return operator new(size, std::nothrow); },
     [](void* p, std::size_t /*size*/) { operator delete(p); }},
    {"ArrayNothrow", plain, true, [](std::size_t size) { return operator new[](size, std::nothrow); },
     [](void* p, std::size_t /*size*/) { operator delete[](p); }},
    {"Aligned", wide_bytes, false, [](std::size_t size) { return operator new(size, wide); },
     [](void* p, std::size_t /*size*/) { operator delete(p, wide); }},
    {"AlignedSizedDelete", wide_bytes, false, [](std::size_t size) { return operator new(size, wide); },
     [](void* p, std::size_t size) { operator delete(p, size, wide); }},
    {"AlignedNothrowDelete", wide_bytes, false, [](std::size_t size) { return operator new(size, wide); },
     [](void* p, std::size_t /*size*/) { operator delete(p, wide, std::nothrow); }},
    {"AlignedArray", wide_bytes, false, [](std::size_t size) { return operator new[](size, wide); },
     [](void* p, std::size_t /*size*/) { operator delete[](p, wide); }},
    {"AlignedArraySizedDelete", wide_bytes, false,
     [](std::size_t size) { return operator new[](size, wide); },
     [](void* p, std::size_t size) { operator delete[](p, size, wide); }},
    {"AlignedArrayNothrowDelete", wide_bytes, false,
     [](std::size_t size) { return operator new[](size, wide); },
     [](void* p, std::size_t /*size*/) { operator delete[](p, wide, std::nothrow); }},
    {"AlignedNothrow", wide_bytes, true,
     [](std::size_t size) { return operator new(size, wide, std::nothrow); },
     [](void* p, std::size_t /*size*/) { operator delete(p, wide); }},
    {"AlignedArrayNothrow", wide_bytes, true,
     [](std::size_t size) { return operator new[](size, wide, std::nothrow); },
     [](void* p, std::size_t /*size*/) { operator delete[](p, wide); }},
}};

// Whether an allocation that cannot be made fails as its form promises: by
// throwing bad_alloc, or for a nothrow form by giving nullptr.
bool failsItsOwnWay(const AllocationForm& form, std::size_t size)
{
    void* p = nullptr;
    try {
        p = form.allocate(size);
    } catch (const std::bad_alloc&) {
        return !form.nothrow;
    }
    if (p == nullptr) {
        return form.nothrow;
    }
    form.deallocate(p, size);
    return false;
}

class AllocationForms : public testing::TestWithParam<AllocationForm> {};

// Every form must be counted, or a test that finds no allocation proves
// nothing; and its memory must go back through the delete paired with it,
// which AddressSanitizer checks. 24 bytes is no multiple of the wide
// alignment, and zero bytes must still be a block of its own.
TEST_P(AllocationForms, AreCountedOnceAndGiveAlignedMemory)
{
    const AllocationForm& form = GetParam();
    for (const std::size_t size : {std::size_t{0}, std::size_t{24}}) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        const long before = allocationCount();
        void* p = form.allocate(size);
        EXPECT_EQ(allocationCount() - before, 1);
        ASSERT_NE(p, nullptr);
        // std::align leaves a pointer where it is only when it is aligned already.
        void* aligned = p;
        std::size_t space = 1;
        EXPECT_EQ(std::align(form.alignment, 1, aligned, space), p);
        std::memset(p, 0xa5, size);
        form.deallocate(p, size);
    }
}

// Out of memory, each form asks the new-handler for more until it gives up,
// then fails its own way; the call counts once however often it retried.
TEST_P(AllocationForms, FailOnlyOnceTheNewHandlerGivesUp)
{
    if (sanitized) {
        GTEST_SKIP() << "the sanitizer aborts on an allocation it cannot make";
    }
    const AllocationForm& form = GetParam();
    static int handler_calls = 0;
    handler_calls = 0;
    const std::new_handler saved = std::set_new_handler([] {
        if (++handler_calls == 2) {
            std::set_new_handler(nullptr);
        }
    });
    const long before = allocationCount();
    const std::size_t too_much = std::numeric_limits<std::size_t>::max() - 1024;
    EXPECT_TRUE(failsItsOwnWay(form, too_much));
    std::set_new_handler(saved);
    EXPECT_EQ(handler_calls, 2);
    EXPECT_EQ(allocationCount() - before, 1);
}

INSTANTIATE_TEST_SUITE_P(Replaced, AllocationForms, testing::ValuesIn(forms), NameField());

} // namespace
