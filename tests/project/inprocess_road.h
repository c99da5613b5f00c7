#pragma once

#include "choose_children.h"
#include "fake_project_window.h"

#include "model/app_settings.h"
#include "model/list_of_nodes.h"
#include "model/node_able.h"
#include "project/project_client.h"
#include "project/project_roads_install.h"
#include "project/project_window_factory.h"
#include "server/klient_class.h"
#include "server/nuvel_library_binding.h"
#include "server/project_roads.h"
#include "server/root_account_class.h"
#include "server/server_class.h"

#include "fake_ui_services.h"
#include "mailed_password.h"
#include "temp_home.h"

#include <QTcpServer>

#include <memory>
#include <vector>

// The IDE's whole road to the server that runs in its own process: a registered server marked
// local starts the server library (by absolute path) on first contact; a member registers
// and logs in through the server's roads (its password read from the server's outbox); the
// projects it opens show in fake windows, and the scripted windows answer the rest. Tests and
// benchmarks share it; it checks nothing itself.
class t_inprocess_road
{
public:
    explicit t_inprocess_road(const QString &library_file)
    {
        qputenv("NUVEL_LIBRARY_DATA", (home.path() + QStringLiteral("/server")).toUtf8());
        nuvel_library::set_file(library_file);
        create_configurations(QStringLiteral("quorbix_ide_V3x"));
        install_project_roads();
        set_project_window_factory([this](std::unique_ptr<t_project_client> project) -> t_base_app * {
            windows.push_back(std::make_unique<FakeProjectWindow>(std::move(project)));
            return windows.back().get();
        });
        auto added = std::make_unique<t_server>([this](const QString &line) { log.append(line); }, &client);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        added->set_address(QStringLiteral("127.0.0.1"), probe.serverPort(), true);
        added->set_implementation_name(QStringLiteral("server1"));
        added->set_auto_local(true);
        added->set_show_data(true);
        server = client.get_servers()->add_item(std::move(added));
    }

    ~t_inprocess_road()
    {
        windows.clear();
        QString reason;
        server->can_close(reason); // logs the accounts out, which stops the library
        nuvel_library::unload();
        nuvel_library::set_file({});
        set_project_window_factory({});
        set_project_roads(nullptr);
    }

    t_inprocess_road(const t_inprocess_road &) = delete;
    t_inprocess_road &operator=(const t_inprocess_road &) = delete;

    // A new member, registered and logged in; none when a step failed.
    t_root_account *register_and_log_in(const QString &name)
    {
        ui.registration_answer = [name](t_registration_request &request) {
            request.user_name = name;
            request.email = name + QStringLiteral("@example.org");
            return true;
        };
        QString user_name;
        QString email;
        if (!server->register_member(user_name, email))
            return nullptr;
        const QString password = mailed_password(home.path() + QStringLiteral("/server/outbox"), name);
        QString error;
        t_base_account *account = nullptr;
        if (!server->login(error, account, name, password))
            return nullptr;
        return qobject_cast<t_root_account *>(account);
    }

    void choose(const QStringList &keys) { choose_children(ui, keys); }

    // The account's new-project road; the window of the project it opened, or none.
    FakeProjectWindow *new_project(t_root_account &account, const QString &template_key, const QString &title)
    {
        choose({template_key});
        ui.title_answer = [title](t_project_title_request &request) {
            request.title = title;
            return true;
        };
        const size_t before = windows.size();
        account.new_project();
        return windows.size() > before ? windows.back().get() : nullptr;
    }

    TempHome home;
    FakeUiServices ui;
    QStringList log;
    t_klient client{[](const QString &) {}};
    t_server *server = nullptr;
    std::vector<std::unique_ptr<FakeProjectWindow>> windows;
};
