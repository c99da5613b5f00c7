#pragma once

#include "choose_children.h"
#include "fake_project_window.h"
#include "server_roads.h"

#include "model/catalogue/installed_data.h"
#include "model/catalogue/languages.h"
#include "model/node_able.h"
#include "project/project_client.h"
#include "project/project_roads_install.h"
#include "project/project_window_factory.h"
#include "server/client_installed_data_class.h"
#include "server/directory_class.h"
#include "server/document_class.h"
#include "server/project_roads.h"
#include "standin/fault_plan.h"

#include <memory>
#include <vector>

// A user logged in on the stand-in on loopback with the project roads installed: projects
// the server opens show in fake project windows, and the scripted windows answer the
// project's choosers and dialogs.
class ProjectRoad : public ServerRoads
{
protected:
    ProjectRoad()
    {
        install_project_roads();
        set_project_window_factory([this](std::unique_ptr<t_project_client> project) -> t_base_app * {
            windows.push_back(std::make_unique<FakeProjectWindow>(std::move(project)));
            return windows.back().get();
        });
    }

    ~ProjectRoad() override
    {
        windows.clear(); // closed before the account goes
        set_project_window_factory({});
        set_project_roads(nullptr);
    }

    void SetUp() override
    {
        add_member("alice");
        alice = log_in("alice");
        ASSERT_NE(alice, nullptr);
        ASSERT_NE(server->catalogue(), nullptr) << log.join('\n').toStdString();
    }

    void choose(const QStringList &keys) { choose_children(ui, keys); }

    // The next save-as dialogs choose the path (below "my_folders").
    void save_as(const QString &path)
    {
        ui.save_as_answer = [path](const QString &, const std::function<bool(const QString &)> &, QString &name) {
            name = path;
            return true;
        };
    }

    // The new-project road for a template and a title; the window of the project it opened.
    FakeProjectWindow *new_project(const QString &template_key, const QString &title)
    {
        choose({template_key});
        ui.title_answer = [title](t_project_title_request &request) {
            request.title = title;
            return true;
        };
        const size_t before = windows.size();
        alice->new_project();
        return windows.size() > before ? windows.back().get() : nullptr;
    }

    // A target for the board with its architecture's default compiler.
    t_soap_target &add_target(t_project_client &project, const QString &board_key)
    {
        choose({board_key});
        EXPECT_TRUE(project.add_targets());
        for (int i = 0; i < project.array_target->length(); ++i) {
            t_soap_target &target = project.array_target->get_item(i);
            if (!target.is_deleted && target.object_field_board->key == board_key)
                return target;
        }
        ADD_FAILURE() << "no target for " << board_key.toStdString();
        return project.array_target->append();
    }

    t_soap_source &file_named(t_project_client &project, const QString &name)
    {
        for (int i = 0; i < project.array_source->length(); ++i) {
            if (project.array_source->get_item(i).name == name)
                return project.array_source->get_item(i);
        }
        ADD_FAILURE() << "no file " << name.toStdString();
        return project.array_source->append();
    }

    // A file of the project with the text, saved on the server.
    t_soap_source &write_file(t_project_client &project, const QString &name, const QString &text)
    {
        t_soap_source &file = project.array_source->append();
        file.name = name;
        file.text = text;
        file.is_loaded = true;
        file.is_modified = true;
        EXPECT_TRUE(project.save_source(file));
        return file;
    }

    // The document of a project in the account's folders, read from the server.
    t_document *document_at(const QString &folder_name, const QString &document_name)
    {
        t_directory *folder = alice->my_folders();
        folder->reset_and_refresh();
        if (!folder_name.isEmpty()) {
            folder = qobject_cast<t_directory *>(folder->list()->find_by_name(folder_name));
            if (!folder)
                return nullptr;
            folder->reset_and_refresh();
        }
        return qobject_cast<t_document *>(folder->list()->find_by_name(document_name));
    }

    t_installed_data &catalogue() { return *server->catalogue(); }

    // The file names each request of the operation sends (a link's joined with ",", a source
    // file's name, a library's header file), recorded before the stand-in answers it.
    void record_file_names(const std::string &operation, QStringList &into)
    {
        const standin::t_operation_handler original = dispatcher().handler(operation);
        dispatcher().set_handler(operation, [original, &into](const standin::t_call &call) {
            if (const standin::t_wire_node *names = call.param("a_array_filename"))
                into.append(standin::text_items(names).join(','));
            else if (const standin::t_wire_node *file = standin::record_param(call, "a_source"))
                into.append(standin::text_field(file, "name"));
            else if (const standin::t_wire_node *library = standin::record_param(call, "a_soap_system_library"))
                into.append(standin::text_field(library, "header_filename"));
            else
                into.append(standin::text_param(call, "a_filename"));
            return original(call);
        });
    }

    t_root_account *alice = nullptr;
    std::vector<std::unique_ptr<FakeProjectWindow>> windows;
};

// The user's console project "hello", made from the C template, open in its window and not
// modified.
class HelloProjectRoad : public ProjectRoad
{
protected:
    void SetUp() override
    {
        ProjectRoad::SetUp();
        window = new_project("C_PC_HELLO", "hello");
        ASSERT_NE(window, nullptr) << ui.texts("error").join('\n').toStdString();
        project = &window->project();
        project->set_modified(false);
        window->calls.clear();
        ui.clear();
    }

    FakeProjectWindow *window = nullptr;
    t_project_client *project = nullptr;
};
