/*
 * Keeps a running total of the bytes the whole process holds, and its highest value, fed by
 * AddressSanitizer's malloc and free hooks. A HeapWatch sets the high mark down to the current
 * total when it is made and reports how far the mark rose since.
 */
#include "heap_watch.h"

#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORBIX_HEAP_HOOKS 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define QUORBIX_HEAP_HOOKS 1
#endif

#ifdef QUORBIX_HEAP_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

namespace {

std::atomic<qint64> held{0};
std::atomic<qint64> peak{0};

#ifdef QUORBIX_HEAP_HOOKS
void on_malloc(const volatile void *, std::size_t size)
{
    // fetch_add gives the total before the addition, so the size is added again to get the total
    // after it.
    const qint64 now = held.fetch_add(qint64(size), std::memory_order_relaxed) + qint64(size);
    qint64 highest = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads `highest`, so the loop stops once the peak is at least `now`,
    // whichever thread raised it.
    while (now > highest && !peak.compare_exchange_weak(highest, now, std::memory_order_relaxed)) {
    }
}

void on_free(const volatile void *pointer)
{
    // The free hook gets no size, so it is asked of the allocator; a null pointer held nothing.
    if (pointer)
        held.fetch_sub(qint64(__sanitizer_get_allocated_size(const_cast<const void *>(pointer))),
                       std::memory_order_relaxed);
}

// Installed once, before main, so that blocks freed later were counted when they were made.
const bool hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
#else
const bool hooks_installed = false;
#endif

} // namespace

HeapWatch::HeapWatch()
    : m_start(held.load())
{
    // The peak is shared, so a second watch made meanwhile resets the first one's mark too.
    peak.store(m_start);
}

bool HeapWatch::counting()
{
    return hooks_installed;
}

qint64 HeapWatch::peak_growth() const
{
    return peak.load() - m_start;
}
