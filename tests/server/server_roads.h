#pragma once

#include "server/klient_class.h"
#include "server/root_account_class.h"
#include "server/server_class.h"

#include "model/app_settings.h"
#include "model/list_of_nodes.h"
#include "standin/common/wire_values.h"

#include "fake_ui_services.h"
#include "mailed_password.h"
#include "string_list_printer.h"
#include "service/service_fixture.h"
#include "temp_home.h"


#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

inline QStringList names_of(const t_list_of_nodes *list)
{
    QStringList names;
    for (int i = 0; list && i < list->count(); ++i)
        names.append(list->item(i)->name());
    return names;
}

// A reply of the stand-in's that a test scripts: the named tables or pictures of a catalogue
// pull, with the session sent back.
inline standin::t_operation_handler scripted_contents(std::string list_name,
                                                      std::vector<std::pair<QString, QString>> contents)
{
    using namespace standin;
    return [list_name, contents](const t_call &call) {
        t_wire_node session = record_or_blank(call.param("a_session"), "t_soap_session", "a_session");
        t_wire_node list = t_wire_node::array(list_name);
        for (const auto &[name, text] : contents) {
            t_wire_node item = empty_value("t_soap_db_table_content", "item", t_empty_lists::left_out);
            set_text_field(item, "name", name);
            set_text_field(item, "text", text);
            list.add(std::move(item));
        }
        return result_reply(true, {std::move(session), std::move(list)});
    };
}

// Answers a folder or document listing with the names given, or with no list at all.
inline standin::t_operation_handler listing(const char *record_type, std::vector<QString> names, bool with_list = true)
{
    using namespace standin;
    const std::string type = record_type;
    return [type, names, with_list](const t_call &call) {
        t_reply reply;
        if (with_list) {
            t_wire_node list = t_wire_node::array("result");
            for (const QString &name : names) {
                t_wire_node item = empty_value(type, "item", t_empty_lists::left_out);
                set_text_field(item, "name", name);
                list.add(std::move(item));
            }
            reply.values.push_back(std::move(list));
        }
        reply.values.push_back(record_or_blank(call.param("a_session"), "t_soap_session", "a_session"));
        return reply;
    };
}

// A client whose registered server is the stand-in on loopback (TCP unless asked for HTTP),
// showing its catalogue, with the scripted windows; what the client logs is kept. Members
// registered here have the password password_of(name).
class ServerRoads : public ::testing::Test
{
protected:
    explicit ServerRoads(bool http = false)
        : standin(http)
    {
        create_configurations("quorbix_ide_V3x");
        server = &add_server(client, standin.service->port(), !http);
    }

    static QString password_of(const QString &) { return QStringLiteral("Open_sesame_7"); }

    t_server &add_server(t_klient &owner, int port, bool is_tcp)
    {
        auto added = std::make_unique<t_server>(owner.get_servers()->on_error(), &owner);
        added->set_implementation_name(QStringLiteral("server1"));
        added->set_show_data(true);
        added->set_address(QStringLiteral("127.0.0.1"), port, is_tcp);
        return *owner.get_servers()->add_item(std::move(added));
    }

    // Registers the member directly on the stand-in (the first one is its administrator).
    void add_member(const QString &name) { ASSERT_TRUE(standin.register_member(name, password_of(name))); }

    // Logs in through the server's own road; none when that failed.
    t_root_account *log_in(t_server &on, const QString &name, const QString &password)
    {
        QString error;
        t_base_account *account = nullptr;
        if (!on.login(error, account, name, password))
            return nullptr;
        return qobject_cast<t_root_account *>(account);
    }
    t_root_account *log_in(const QString &name) { return log_in(*server, name, password_of(name)); }

    // Neither the log nor any window showed the text.
    void expect_never_shown(const QString &secret) const
    {
        ASSERT_FALSE(secret.isEmpty());
        for (const QString &line : log)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        for (const FakeUiServices::Call &call : ui.calls)
            EXPECT_FALSE(call.text.contains(secret)) << call.kind.toStdString() << ": " << call.text.toStdString();
    }

    standin::t_operation_dispatcher &dispatcher() { return standin.service->server().dispatcher(); }

    TempHome home;
    FakeUiServices ui;
    StandinServiceFixture standin;
    QStringList log;
    t_klient client{[this](const QString &line) { log.append(line); }};
    t_server *server = nullptr;
};
