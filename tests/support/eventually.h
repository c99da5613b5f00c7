#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Waits until the condition holds, looking again every few milliseconds, at most a minute: far
// more than any loaded machine takes for what a test waits for, so that only a fault ends the
// wait at its limit. False then.
inline bool eventually(const std::function<bool()> &condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
