#pragma once

// How many times operator new has been called in this process so far.
// Defined with the replacement operators in allocation_count.cpp.
long allocationCount();

// While set, every call of operator new throws std::bad_alloc, as when the
// process runs out of memory.
void failAllocations(bool fail);
