/*
 * Replaces the global operator new and delete with versions that go through malloc and free and
 * keep four running counts. The counts are atomic because any thread may allocate; relaxed order
 * is enough, as no other data is published through them.
 */
#include "tests/support/heap_count.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> liveBlocks{0};
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

void* Allocate(std::size_t size) {
    // malloc(0) may return null, which would look like a failure here, so at least one byte is
    // asked for.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    allocations.fetch_add(1, std::memory_order_relaxed);
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    // The usable size, not the requested one, is counted, because Free can ask for the same number
    // again.
    const auto usable = static_cast<int64_t>(malloc_usable_size(p));
    const int64_t live = liveBytes.fetch_add(usable, std::memory_order_relaxed) + usable;
    // A failed exchange reloads peak. With live 120 and peak 100, another thread storing 130 makes
    // the exchange fail, and 120 > 130 ends the loop.
    for (int64_t peak = peakBytes.load(std::memory_order_relaxed);
         live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed);) {
    }
    return p;
}

void Free(void* p) noexcept {
    if (!p) return;
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

namespace heap_count {
int64_t Allocations() { return allocations.load(std::memory_order_relaxed); }
int64_t LiveBlocks() { return liveBlocks.load(std::memory_order_relaxed); }
int64_t LiveBytes() { return liveBytes.load(std::memory_order_relaxed); }
int64_t PeakBytes() { return peakBytes.load(std::memory_order_relaxed); }
// Starts from the bytes live now, not from zero.
void ResetPeak() { peakBytes.store(LiveBytes(), std::memory_order_relaxed); }
}  // namespace heap_count

// GCC takes the malloc/free pair inside a replaced operator new and delete for a mismatch;
// here it is the replacement itself.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
