#pragma once

#include "fixture_table.h"

#include <QList>

// The stand-in server's catalogue content: every table the client loads, in the order it
// loads them, without the data-info table (the catalogue adds that with its counter).
// Architectures: "PC" (the host's gcc/g++), "AVR" (avr-gcc), "ARM" (arm-none-eabi-gcc with
// newlib, Debian's gcc-arm-none-eabi) and "MSP430" (msp430-gcc, which Debian does not ship: a
// build names the missing compiler).
QList<t_fixture_table> make_fixture_tables();
