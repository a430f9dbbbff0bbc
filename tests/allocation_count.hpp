#pragma once

#include <cstddef>
#include <new>

// How many times operator new has been called in this process so far.
// Defined with the replacement operators in allocation_count.cpp.
long allocationCount();

// Defined there too whatever the compiler, so that a test can call them:
// clang before 19 declares the sized deletes only under -fsized-deallocation.
#ifndef __cpp_sized_deallocation
void operator delete(void* p, std::size_t size) noexcept;
void operator delete[](void* p, std::size_t size) noexcept;
void operator delete(void* p, std::size_t size, std::align_val_t alignment) noexcept;
void operator delete[](void* p, std::size_t size, std::align_val_t alignment) noexcept;
#endif
