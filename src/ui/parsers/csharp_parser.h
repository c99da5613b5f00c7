#pragma once

#include "base_parser.h"

// C# sources (".cs" and upper-case ".C"); no grammar table is read for them.
class TCSharpParser : public TBaseParser
{
public:
    TCSharpParser()
        : TBaseParser(true)
    {}
};
