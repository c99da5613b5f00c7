#include "ide_start.h"

#include "start_up_report.h"

#include "model/app_settings.h"
#include "model/catalogue/hardware_lists.h"
#include "model/quorbix_components.h"
#include "model/refresh_mgr.h"
#include "project/project_roads_install.h"
#include "server/client_installed_data_class.h"
#include "server/klient_class.h"
#include "server/server_class.h"
#include "ui/source/editor_settings.h"
#include "ui/shell/form_klient_explorer.h"
#include "ui/editors/form_listable_edit_base.h"
#include "ui/project/form_project_window.h"
#include "ui/common/image_list.h"
#include "ui/shell/item_windows.h"
#include "ui/shell/klinet_as_window_main.h"
#include "ui/shell/qt_ui_services.h"

#include <QApplication>
#include <QIcon>

namespace {

// "boards=<n>": the boards of every catalogue loaded from the caches.
QString loaded_boards(const t_klient &client)
{
    int boards = 0;
    const t_list_server *servers = client.get_servers();
    for (int i = 0; i < servers->count(); ++i) {
        if (const auto *catalogue = static_cast<const t_server *>(servers->item(i))->catalogue())
            boards += catalogue->boards()->count();
    }
    return QStringLiteral("boards=%1").arg(boards);
}

} // namespace

int run_ide()
{
    const QString title = QString::fromLatin1(application_title);
    create_configurations(title);
    QApplication::setApplicationDisplayName(title);

    t_qt_ui_services services;
    set_ui_services(&services);

    QString error;
    if (!check_settings_files(error)) {
        services.show_error(error);
        set_ui_services(nullptr);
        return 1;
    }

    // Only what the main window's making needs comes before the window shows: the object
    // model's classes and the change notification. The rest follows in its order while the
    // window already shows, and is done before the first event is handled.
    register_quorbix_components();
    create_refresh_manager();
    int result = 0;
    {
        Tfrm_main frm_main;
        services.set_log_callback([&frm_main](const QString &text) { frm_main.log_line(text); });
        const bool report = start_up_report_requested(QCoreApplication::arguments());
        if (report) {
            QObject::connect(
                &frm_main, &Tfrm_main::client_loaded, &frm_main,
                [&frm_main] { report_ready_and_quit(loaded_boards(*frm_main.client())); }, Qt::QueuedConnection);
        }
        frm_main.wait_for_start_up();
        frm_main.show();
        if (report)
            report_start_up_stage("shown");
        register_item_windows(services.frames());
        frm_main.open_first_explorer();
        services.create_application_windows();
        data_module_editor_settings();
        data_module_images_all();
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/quorbix_ide.svg")));
        install_project_roads();
        install_project_window_factory();
        frm_main.start_up_done();

        result = QApplication::exec();
        // The explorers and item editors show the client's items: they go before it does.
        close_item_editor_windows();
        close_explorers();
        services.set_log_callback({});
    }
    free_refresh_manager();
    set_ui_services(nullptr);
    return result;
}
