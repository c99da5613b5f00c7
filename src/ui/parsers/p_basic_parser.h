#pragma once

#include "base_parser.h"

// BASIC sources in ".bs2" files; no grammar table is read for them.
class T_P_Basic_Parser : public TBaseParser
{
public:
    T_P_Basic_Parser()
        : TBaseParser(true)
    {}
};
