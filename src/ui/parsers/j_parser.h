#pragma once

#include "base_parser.h"

// Java sources; no grammar table is read for them.
class TJParser : public TBaseParser
{
public:
    TJParser()
        : TBaseParser(true)
    {}
};
