#pragma once

#include "protocol/call_feedback.h"

#include <QStringList>

// Counts the beeps and keeps the information windows that the call routine shows.
class recording_feedback final : public t_call_feedback
{
public:
    void beep() override { ++beeps; }
    void show_information(const QString &text) override { windows << text; }

    int beeps = 0;
    QStringList windows;
};
