#pragma once

#include "pulled_catalogue.h"

#include "server/client_installed_data_class.h"
#include "server/klient_class.h"
#include "server/server_class.h"

#include "model/app_settings.h"
#include "model/node_able.h"
#include "protocol/soap_records.h"

#include "fake_ui_services.h"
#include "service/service_fixture.h"
#include "temp_home.h"

#include <gtest/gtest.h>

// A client with one registered server, the stand-in, whose catalogue was pulled into the
// server's cache folder and loaded, shown under the server. Alice is the stand-in's member
// (its administrator) with a session of her own.
class StandinCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        create_configurations("quorbix_ide_V3x");
        ASSERT_TRUE(standin.register_member("alice", "Secret_pw_1"));
        session.name = standin.login("alice", "Secret_pw_1");
        ASSERT_FALSE(session.name.isEmpty());
        auto added = std::make_unique<t_server>([this](const QString &line) { log.append(line); }, &client);
        added->set_show_data(true);
        added->set_implementation_name(QStringLiteral("server1"));
        added->set_address(QStringLiteral("127.0.0.1"), standin.service->port(), true);
        server = client.get_servers()->add_item(std::move(added));
        QString error;
        ASSERT_TRUE(pull_catalogue_into(*standin.proxy(), session, server->get_cache_dir(), error)) << error.toStdString();
        server->set_address(QStringLiteral("127.0.0.1"), standin.service->port(), true); // loads the cache
        ASSERT_NE(server->catalogue(), nullptr) << log.join('\n').toStdString();
    }

    t_client_installed_data_class *catalogue() const { return server->catalogue(); }

    // The catalogue's group node of the name ("boards", "architectures", ...).
    t_node_able *group(const QString &name) const
    {
        return qobject_cast<t_node_able *>(catalogue()->subs()->find_by_name(name));
    }

    template <class T>
    T *item(const t_list_of_nodes *list, const char *key) const
    {
        return qobject_cast<T *>(list->find_key(QString::fromLatin1(key)));
    }

    // The tree path of a node of the server's: "\nuvels\<server>\..." and the parts given.
    QString server_path(const QString &below = {}) const
    {
        return QStringLiteral("\\nuvels\\") + server->name() + (below.isEmpty() ? QString() : QLatin1Char('\\') + below);
    }

    TempHome home;
    FakeUiServices ui;
    StandinServiceFixture standin;
    t_soap_session session;
    QStringList log;
    t_klient client{t_log_callback()};
    t_server *server = nullptr;
};
