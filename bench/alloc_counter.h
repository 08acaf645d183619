// Counts heap allocations, so a benchmark can say how many a frame makes.
#pragma once

#include <cstddef>

std::size_t AllocationCount();
std::size_t AllocatedBytes();
