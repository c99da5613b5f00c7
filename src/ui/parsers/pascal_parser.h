#pragma once

#include "base_parser.h"

// Pascal sources; no grammar table is read for them.
class TPascalParser : public TBaseParser
{
public:
    TPascalParser()
        : TBaseParser(false)
    {}
};
