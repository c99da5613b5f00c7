#pragma once

#include "base_parser.h"

// The BASIC dialect of ".old" files; grammar table c_basic_2014.cgt.
class TBasicParser : public TBaseParser
{
public:
    TBasicParser()
        : TBaseParser(true)
    {}
};
