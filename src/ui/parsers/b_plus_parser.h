#pragma once

#include "base_parser.h"

// The BASIC and B++ sources; grammar table b++.cgt.
class t_b_plus_parser : public TBaseParser
{
public:
    t_b_plus_parser()
        : TBaseParser(false)
    {}
};
