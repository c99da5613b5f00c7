#pragma once

#include "base_parser.h"

// C++ sources (".cpp", ".c++"); no grammar table is read for them.
class TCParser : public TBaseParser
{
public:
    TCParser()
        : TBaseParser(true)
    {}
};
