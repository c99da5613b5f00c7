#pragma once

#include "server_roads.h"

#include "server/client_installed_data_class.h"

#include "model/node_able.h"

// The stand-in's member alice logged in through the server's own road, and the catalogue her
// login pulled into the server's cache and loaded, shown under the server.
class StandinCatalogue : public ServerRoads
{
protected:
    void SetUp() override
    {
        add_member(QStringLiteral("alice"));
        alice = log_in(QStringLiteral("alice"));
        ASSERT_NE(alice, nullptr) << log.join('\n').toStdString();
        ASSERT_NE(server->catalogue(), nullptr) << log.join('\n').toStdString();
        ui.clear();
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

    // The tree path of a node of the server's: "\nuvels\<server>" and the parts below it.
    QString server_path(const QString &below = {}) const
    {
        return QStringLiteral("\\nuvels\\") + server->name() + (below.isEmpty() ? QString() : QLatin1Char('\\') + below);
    }

    t_root_account *alice = nullptr;
};
