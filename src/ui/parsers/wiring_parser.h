#pragma once

#include "base_parser.h"

// Wiring sketches and C sources (".c", ".pde", ".ino", ".h"); no grammar table is read for them.
class TWiringParser : public TBaseParser
{
public:
    TWiringParser()
        : TBaseParser(true)
    {}
};
