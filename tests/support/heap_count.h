#pragma once
// Counts the heap: every executable that links kx_heap_count has its global operator new and
// delete replaced by ones that count, so a test or a benchmark can show that code allocates
// nothing, or how much memory it takes at most.

#include <cstdint>

namespace heap_count {
// Allocations made since the program started.
int64_t Allocations();
// Blocks allocated and not yet freed, and their usable bytes.
int64_t LiveBlocks();
int64_t LiveBytes();
// The most live bytes there were at once since the start, or since ResetPeak.
int64_t PeakBytes();
void ResetPeak();
}  // namespace heap_count
