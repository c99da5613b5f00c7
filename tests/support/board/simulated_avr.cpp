/*
 * Runs firmware on simavr's ATmega328P at a fixed 16 MHz and records the levels one port pin
 * takes, each stamped with its simulated time. run_atmega328p makes the processor with leak
 * checking paused. It hooks pin_changed to the pin's interrupt line through a t_watch pointing
 * into the result, loads both images, and steps the core until the time is used up or it stops.
 * pulses_of turns the recorded list into pulse lengths afterwards.
 */
#include "simulated_avr.h"

#include <avr_eeprom.h>
#include <avr_ioport.h>
#include <sim_avr.h>
#include <sim_io.h>
#include <sim_irq.h>

#include <cstdlib>
#include <memory>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define QUORBIX_LEAK_CHECK 1
#endif
#endif

namespace {

constexpr uint32_t clock_hz = 16'000'000;

// simavr keeps the interrupt lines of a processor after it is terminated: what it allocates
// while it is made is not counted as a leak.
class t_simulator_allocations
{
public:
    t_simulator_allocations()
    {
#ifdef QUORBIX_LEAK_CHECK
        __lsan_disable();
#endif
    }
    ~t_simulator_allocations()
    {
#ifdef QUORBIX_LEAK_CHECK
        __lsan_enable();
#endif
    }
    t_simulator_allocations(const t_simulator_allocations &) = delete;
    t_simulator_allocations &operator=(const t_simulator_allocations &) = delete;
};

struct t_watch
{
    const avr_t *avr = nullptr;
    std::vector<t_pin_change> *changes = nullptr;
};

void pin_changed(avr_irq_t *, uint32_t value, void *param)
{
    auto *watch = static_cast<t_watch *>(param);
    const bool high = value != 0;
    // A notification at the level already recorded adds nothing, so consecutive entries always
    // alternate between high and low.
    if (!watch->changes->empty() && watch->changes->back().high == high)
        return;
    // Time is the cycle count over the clock: cycle 8,000,000 at 16 MHz is 0.5 s.
    watch->changes->push_back(t_pin_change{double(watch->avr->cycle) / clock_hz, high});
}

// The simulator's own messages stay out of the test's output.
void quiet(avr_t *, int, const char *, va_list) {}

struct t_avr_free
{
    void operator()(avr_t *avr) const
    {
        avr_terminate(avr);
        std::free(avr);
    }
};

} // namespace

t_simulation run_atmega328p(const QByteArray &flash, const QByteArray &eeprom, char port, int bit, double seconds)
{
    t_simulation result;
    avr_global_logger_set(&quiet);
    std::unique_ptr<avr_t, t_avr_free> avr;
    // The watch points at result.changes, so pin changes land directly in the value that is
    // returned.
    t_watch watch{nullptr, &result.changes};
    {
        // Leak checking is paused only while the processor is made and wired. The guard's scope
        // ends before the images are loaded.
        const t_simulator_allocations simulator;
        avr.reset(avr_make_mcu_by_name("atmega328p"));
        if (!avr)
            return result;
        avr_init(avr.get());
        watch.avr = avr.get();
        avr_irq_register_notify(avr_io_getirq(avr.get(), AVR_IOCTL_IOPORT_GETIRQ(port), bit), &pin_changed, &watch);
    }
    avr->frequency = clock_hz;

    // The images are copied because the simulator's loaders take non-const pointers.
    QByteArray code = flash;
    avr_loadcode(avr.get(), reinterpret_cast<uint8_t *>(code.data()), uint32_t(code.size()), 0);
    QByteArray data = eeprom;
    avr_eeprom_desc_t descriptor{reinterpret_cast<uint8_t *>(data.data()), 0, uint32_t(data.size())};
    avr_ioctl(avr.get(), AVR_IOCTL_EEPROM_SET, &descriptor);

    result.ran = true;
    // The end time in cycles: 0.25 s gives 4,000,000 cycles.
    const auto end = avr_cycle_count_t(seconds * clock_hz);
    while (avr->cycle < end) {
        const int state = avr_run(avr.get());
        if (state == cpu_Done || state == cpu_Crashed) {
            result.stopped = true;
            break;
        }
    }
    return result;
}

t_pulses pulses_of(const std::vector<t_pin_change> &changes)
{
    t_pulses pulses;
    // Each length runs from one change to the next and goes to the list of the level that held
    // between them. Low stretches are skipped until a high one has been recorded. Example: low at
    // 0, high at 1, low at 3 and high at 4 give high {2} and low {1}.
    for (size_t i = 1; i < changes.size(); ++i) {
        if (!changes[i - 1].high && pulses.high.empty())
            continue; // before the first rise
        const double length = changes[i].seconds - changes[i - 1].seconds;
        (changes[i - 1].high ? pulses.high : pulses.low).push_back(length);
    }
    return pulses;
}
