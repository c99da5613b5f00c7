#pragma once

#include "server/protocol/call_feedback.h"

#include <QString>

#include <exception>

// Everything the core (model, server, project) asks of windows. The Qt implementation lives
// in the UI layer; tests install a scripted fake. The core never includes a widget header.
class t_ui_services : public t_call_feedback
{
public:
    // Modal message windows. confirm: true for OK; ask_yes_no_cancel: 0 Yes, 1 No, 2 Cancel.
    virtual bool confirm(const QString &text) = 0;
    virtual int ask_yes_no_cancel(const QString &caption, const QString &text) = 0;
    virtual bool show_error(const QString &text) = 0;
    void show_message(const QString &text) { show_information(text); }

    // The exception window ("System Error") for an exception that escaped an event handler.
    virtual void show_exception(const QString &what) = 0;

    // The busy window of a catalogue pull and its delayed hide.
    virtual void show_busy_message(const QString &text) = 0;
    virtual void start_busy_timer() = 0;

    // The hourglass counter; pair them with t_busy_guard.
    virtual void begin_busy() = 0;
    virtual void end_busy() = 0;
};

// The one instance the program talks to. The application installs the Qt implementation at
// start-up; tests install a fake. Never null after installation.
t_ui_services &ui_services();
void set_ui_services(t_ui_services *services);

// Raises the hourglass counter for its lifetime, so every path lowers it again.
class t_busy_guard
{
public:
    t_busy_guard() { ui_services().begin_busy(); }
    ~t_busy_guard() { ui_services().end_busy(); }
    t_busy_guard(const t_busy_guard &) = delete;
    t_busy_guard &operator=(const t_busy_guard &) = delete;
};
