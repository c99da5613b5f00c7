#pragma once

#include "ui/common/log_window.h"
#include "ui/shell/qt_ui_services.h"

#include "model/app_settings.h"
#include "server/klient_class.h"
#include "server/root_account_class.h"
#include "server/server_class.h"

#include "find_child.h"
#include "mailed_password.h"
#include "string_list_printer.h"
#include "temp_home.h"
#include "window_script.h"
#include "service/service_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline QString status_text(const QObject &window, const char *panel)
{
    return child<QLabel>(window, panel)->text();
}

inline bool status_is_red(const QObject &window, const char *panel)
{
    return child<QLabel>(window, panel)->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

// Whether the text shows the secret, in any letter case and with line ends inside it.
inline bool shows_secret(const QString &text, const QString &secret)
{
    const auto flat = [](QString value) {
        return value.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).toCaseFolded();
    };
    return flat(text).contains(flat(secret));
}

// The IDE's own windows behind ui_services() for the lifetime of the object, with a log window
// that takes what they log, as the main window's does.
class InstalledWindows
{
public:
    InstalledWindows()
    {
        set_ui_services(&services);
        services.set_log_callback([this](const QString &line) {
            log.append(line);
            log_window.add_line(line);
        });
    }
    ~InstalledWindows() { set_ui_services(nullptr); }
    InstalledWindows(const InstalledWindows &) = delete;
    InstalledWindows &operator=(const InstalledWindows &) = delete;

    // The lines as the log window shows them.
    QStringList log_window_lines() const
    {
        QStringList lines;
        for (int i = 0; i < log_window.line_count(); ++i)
            lines.append(log_window.line(i));
        return lines;
    }

    t_qt_ui_services services;
    QStringList log;
    Tfrm_log log_window;
};

// The IDE's real windows answered by a script, in a temporary home; what the client and the
// windows log is kept, and goes into the log window too.
class AccountWindowsBase : public ::testing::Test
{
protected:
    AccountWindowsBase() { create_configurations("quorbix_ide_V3x"); }

    // Registers the server at 127.0.0.1 and the port, as the server the IDE runs inside itself
    // when asked.
    static t_server *add_server(t_klient &client, int port, bool in_process = false)
    {
        auto added = std::make_unique<t_server>(client.get_servers()->on_error(), &client);
        added->set_implementation_name(QStringLiteral("server1"));
        added->set_address(QStringLiteral("127.0.0.1"), port, true);
        added->set_auto_local(in_process);
        return client.get_servers()->add_item(std::move(added));
    }

    // A line the client logs: kept, and into the log window.
    void keep_log_line(const QString &line)
    {
        log.append(line);
        windows.log_window.add_line(line);
    }

    // Neither the log window nor a message window showed the text, in any letter case or
    // broken by line ends.
    void expect_never_shown(const QString &secret) const
    {
        ASSERT_FALSE(secret.isEmpty());
        for (const QString &line : windows.log_window_lines() + script.messages)
            EXPECT_FALSE(shows_secret(line, secret)) << line.toStdString();
    }

    TempHome home;
    InstalledWindows windows;
    WindowScript script;
    QStringList log;
};

// A client whose registered server is the stand-in on loopback. Members added here have the
// password password_of(name); the first is the server's administrator.
class AccountWindows : public AccountWindowsBase
{
protected:
    AccountWindows() { server = add_server(client, standin.service->port()); }

    static QString password_of(const QString &) { return QStringLiteral("Open_sesame_7"); }
    QString outbox() const { return standin.data_folder() + QStringLiteral("/outbox"); }

    void add_member(const QString &name) { ASSERT_TRUE(standin.register_member(name, password_of(name))); }

    t_root_account *log_in(const QString &name)
    {
        QString error;
        t_base_account *account = nullptr;
        if (!server->login(error, account, name, password_of(name)))
            return nullptr;
        return qobject_cast<t_root_account *>(account);
    }

    StandinServiceFixture standin;
    t_klient client{[this](const QString &line) { keep_log_line(line); }};
    t_server *server = nullptr;
};
