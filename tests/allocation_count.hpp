#pragma once

// How many times operator new has been called in this process so far.
// Defined with the replacement operators in allocation_count.cpp.
long allocationCount();
