#pragma once

#include "protocol/call_feedback.h"

#include <QStringList>

// Counts the call routine's beeps and keeps the texts of its information windows.
class t_recording_feedback final : public t_call_feedback
{
public:
    void beep() override { ++beeps; }
    void show_information(const QString &text) override { information.append(text); }

    int beeps = 0;
    QStringList information;
};
