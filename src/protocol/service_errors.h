#pragma once

#include "tables/quorbix_error.h"

// The common error of the service layer: its text decides whether the call routine repeats
// a call (a text containing " time" is a time-out).
class t_service_error : public t_error
{
public:
    using t_error::t_error;
};

// A fault reply of the server: its code and text, message `code : "text"`.
class EBinaryException : public t_service_error
{
public:
    EBinaryException(const QString &fault_code, const QString &fault_string)
        : t_service_error(fault_code + QStringLiteral(" : \"") + fault_string + QLatin1Char('"'))
        , FaultCode(fault_code)
        , FaultString(fault_string)
    {}

    QString FaultCode;
    QString FaultString;
};

// A reply that cannot be decoded or read: truncated, malformed or missing an element.
class EBinaryFormatterException : public t_service_error
{
public:
    using t_service_error::t_service_error;
};

// A failure of the transport: connecting, sending or receiving.
class ETransportExecption : public t_service_error
{
public:
    using t_service_error::t_service_error;
};
