#pragma once

#include "fixture_table.h"

#include <QList>

// The stand-in server's catalogue content: every table the client loads, in the order it
// loads them, without the data-info table (the catalogue adds that with its counter).
// Architectures: "PC" (the host's gcc/g++), "AVR" (avr-gcc), "ARM" and "MSP430" (their gcc
// cross compilers, usually not installed on the server).
QList<t_fixture_table> make_fixture_tables();
