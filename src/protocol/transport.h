#pragma once

#include <QByteArray>

// Carries one request message to the server and brings back its reply message. Failures
// are raised as t_service_error; their texts decide whether the call routine repeats.
class t_transport
{
public:
    virtual ~t_transport() = default;
    virtual QByteArray exchange(const QByteArray &request) = 0;
};
