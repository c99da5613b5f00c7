#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// A program run on a simulated ATmega328P (simavr's, through libsimavr) from the flash and
// EEPROM images a board was given, with one pin of a port watched: every level it takes, with
// the simulated time at which it took it.
struct t_pin_change
{
    double seconds = 0; // simulated time since the reset
    bool high = false;
};

struct t_simulation
{
    // False when the simulator could not make the processor.
    bool ran = false;
    // The processor stopped on its own (a crash or a sleep it never wakes from).
    bool stopped = false;
    std::vector<t_pin_change> changes;
};

// Runs the images for the simulated time at 16 MHz, watching bit `bit` of port `port` ('B').
t_simulation run_atmega328p(const QByteArray &flash, const QByteArray &eeprom, char port, int bit, double seconds);

// The lengths of the high pulses and of the low gaps between them, in simulated seconds, from
// the first rise on.
struct t_pulses
{
    std::vector<double> high;
    std::vector<double> low;
};
t_pulses pulses_of(const std::vector<t_pin_change> &changes);
