#pragma once

#include "project_road.h"

#include "find_child.h"
#include "ui/project/form_project_window.h"
#include "ui/project/frame_output.h"
#include "ui/project/frame_project_target.h"
#include "ui/source/frame_client_file.h"
#include "ui/source/frame_source_pages.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QPointer>

#include <vector>

// A user logged in on the stand-in on loopback whose projects open in real project windows;
// the message windows and choosers are scripted.
class ProjectWindowRoad : public ProjectRoad
{
protected:
    ProjectWindowRoad()
    {
        set_project_window_factory([this](std::unique_ptr<t_project_client> project) -> t_base_app * {
            auto *window = new Tfrm_project_window(std::move(project));
            real_windows.emplace_back(window);
            return window;
        });
    }

    ~ProjectWindowRoad() override
    {
        // Closed before the account goes; a window the user closed went already.
        for (const QPointer<Tfrm_project_window> &window : real_windows)
            delete window.data();
    }

    void SetUp() override
    {
        ProjectRoad::SetUp();
        client.path_execute = home.path() + QStringLiteral("/tools");
        client.upload_filename = home.path() + QStringLiteral("/output.bin");
    }

    // The window of a new project made from the template.
    Tfrm_project_window *open_new(const QString &template_key, const QString &title)
    {
        choose({template_key});
        ui.title_answer = [title](t_project_title_request &request) {
            request.title = title;
            return true;
        };
        const size_t before = real_windows.size();
        alice->new_project();
        if (real_windows.size() == before) {
            ADD_FAILURE() << ui.texts("error").join('\n').toStdString();
            return nullptr;
        }
        Tfrm_project_window *window = real_windows.back();
        window->project()->set_modified(false);
        ui.clear();
        return window;
    }

    // Runs a command of the window the way its key or menu entry does.
    static void trigger(Tfrm_project_window &window, const char *name)
    {
        window.update_actions();
        if (QAction *action = child<QAction>(window, name))
            action->trigger();
    }

    static bool enabled(Tfrm_project_window &window, const char *name)
    {
        window.update_actions();
        QAction *action = child<QAction>(window, name);
        return action && action->isEnabled();
    }

    // A target for the board through the targets panel's New.
    static t_soap_target *add_target_in(Tfrm_project_window &window)
    {
        trigger(window, "ac_add_target");
        return window.targets()->selected_target();
    }

    // Types the text into the current page, replacing what it showed.
    static void type_into_page(Tfrm_project_window &window, const QString &text)
    {
        QWidget *page = window.source_pages()->get_current_client();
        auto *editor = page ? page->findChild<QsciScintilla *>() : nullptr;
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
    }

    std::vector<QPointer<Tfrm_project_window>> real_windows;
};
