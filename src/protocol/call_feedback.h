#pragma once

#include <QString>

// What the service call routine needs of the user interface: the beeps before a repeat
// and the information window for a failure that is not a time-out. The IDE's UI-services
// interface extends it; protocol tests give a recording fake.
class t_call_feedback
{
public:
    virtual ~t_call_feedback() = default;

    virtual void beep() = 0;
    virtual void show_information(const QString &text) = 0;
};
