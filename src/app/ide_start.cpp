#include "ide_start.h"

#include "model/app_settings.h"
#include "model/quorbix_components.h"
#include "model/refresh_mgr.h"
#include "project/project_roads_install.h"
#include "ui/editor_settings.h"
#include "ui/form_klient_explorer.h"
#include "ui/form_listable_edit_base.h"
#include "ui/form_project_window.h"
#include "ui/image_list.h"
#include "ui/item_windows.h"
#include "ui/klinet_as_window_main.h"
#include "ui/qt_ui_services.h"

#include <QApplication>
#include <QIcon>

int run_ide()
{
    const QString title = QStringLiteral("quorbix_ide_V3x");
    create_configurations(title);
    QApplication::setApplicationDisplayName(title);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/quorbix_ide.svg")));

    t_qt_ui_services services;
    register_item_windows(services.frames());
    set_ui_services(&services);

    QString error;
    if (!check_settings_files(error)) {
        services.show_error(error);
        set_ui_services(nullptr);
        return 1;
    }

    register_quorbix_components();
    create_refresh_manager();
    install_project_roads();
    install_project_window_factory();
    data_module_editor_settings();
    data_module_images_all();
    int result = 0;
    {
        Tfrm_main frm_main;
        services.set_log_callback([&frm_main](const QString &text) { frm_main.log_line(text); });
        frm_main.show();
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
