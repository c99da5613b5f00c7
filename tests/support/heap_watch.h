#pragma once

#include <QtGlobal>

// How far the heap grows over a stretch of code: the most bytes held at once beyond what was
// held when the watch began, every thread counted. It counts through AddressSanitizer's
// allocator hooks, so only in sanitizer builds; elsewhere counting() is false and a test that
// needs the figure skips.
class HeapWatch
{
public:
    HeapWatch();

    static bool counting();
    qint64 peak_growth() const;

private:
    qint64 m_start = 0;
};
