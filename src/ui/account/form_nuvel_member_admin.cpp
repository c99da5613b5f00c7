/*
 * Shows an administrator a read-only list of the members registered on one server.
 * show_member_admin finds the server's admin session and passes it to execute. execute asks the
 * server's service for the member array, fills one row per member in array order and runs the
 * window modally. The array is kept beside the rows so that member_of_row can map a row index back
 * to its record, and both are dropped once the window closes.
 */
#include "form_nuvel_member_admin.h"

#include "ui/common/form_style.h"
#include "ui/common/named_child.h"
#include "ui/common/server_text.h"
#include "ui/common/window_placement.h"

#include "model/base_lists.h"
#include "model/base_server.h"
#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QToolBar>
#include <QTreeWidget>

#include <exception>

namespace {

// One column's header text and starting width. The order of member_columns sets the header order,
// and row_texts must follow the same order.
struct t_member_column
{
    const char *caption;
    int width;
};

// "Admin" keeps the list view's default width (0).
constexpr t_member_column member_columns[] = {
    {"Account Name", 200}, {"Admin", 0}, {"Status", 100}, {"Email", 200}, {"First Name", 100}, {"Surname", 100},
};

// Admin shows Yes or No; every other column passes through shown_server_text.
QStringList row_texts(const t_soap_member &member)
{
    return {shown_server_text(member.name),
            member.is_admin ? QStringLiteral("Yes") : QStringLiteral("No"),
            shown_server_text(member.status),
            shown_server_text(member.email_address),
            shown_server_text(member.first_name),
            shown_server_text(member.last_name)};
}

} // namespace

Tfrm_nuvel_member_admin::Tfrm_nuvel_member_admin()
{
    setObjectName(QStringLiteral("frm_nuvel_member_admin"));
    setWindowTitle(QStringLiteral("Nuvel Member Admin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    apply_form_style(this, 0);
    resize(800, 400);

    auto *layout = new QVBoxLayout(this);
    ToolBar1 = named(new QToolBar(this), "ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Members are not edited from here: the actions stay disabled.
    ac_add = named(ToolBar1->addAction(QStringLiteral("Add")), "ac_add");
    ac_edit = named(ToolBar1->addAction(QStringLiteral("Edit")), "ac_edit");
    ac_delete = named(ToolBar1->addAction(QStringLiteral("Delete")), "ac_delete");
    for (QAction *action : {ac_add, ac_edit, ac_delete})
        action->setEnabled(false);
    layout->addWidget(ToolBar1);

    lv_members = named(new QTreeWidget(this), "lv_members");
    lv_members->setRootIsDecorated(false);
    lv_members->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv_members->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv_members->setSelectionMode(QAbstractItemView::SingleSelection);
    lv_members->setColumnCount(int(std::size(member_columns)));
    QStringList captions;
    for (const t_member_column &column : member_columns)
        captions.append(QString::fromLatin1(column.caption));
    lv_members->setHeaderLabels(captions);
    // Because the last section does not stretch, Surname keeps its 100 instead of filling the rest
    // of the width.
    lv_members->header()->setStretchLastSection(false);
    for (int i = 0; i < int(std::size(member_columns)); ++i) {
        if (member_columns[i].width > 0)
            lv_members->setColumnWidth(i, member_columns[i].width);
    }
    // The selection keeps its colour when the list loses the focus.
    QPalette keep_selection = lv_members->palette();
    keep_selection.setColor(QPalette::Inactive, QPalette::Highlight,
                            keep_selection.color(QPalette::Active, QPalette::Highlight));
    keep_selection.setColor(QPalette::Inactive, QPalette::HighlightedText,
                            keep_selection.color(QPalette::Active, QPalette::HighlightedText));
    lv_members->setPalette(keep_selection);
    layout->addWidget(lv_members, 1);
}

Tfrm_nuvel_member_admin::~Tfrm_nuvel_member_admin() = default;

void Tfrm_nuvel_member_admin::execute(t_base_server &server, t_soap_session &admin_session)
{
    if (!load_members(server, admin_session))
        return;
    centre_on_screen(this);
    exec();
    // This runs after the modal loop has ended, so a closed window holds neither rows nor the
    // member array.
    lv_members->clear();
    m_members.reset();
}

bool Tfrm_nuvel_member_admin::load_members(t_base_server &server, t_soap_session &admin_session)
{
    try {
        std::unique_ptr<INuvel> service;
        // A false return and a null proxy are both treated as having no service.
        if (!server.get_service(service) || !service) {
            ui_services().show_exception(QStringLiteral("No service proxy could be made for ") + server.name()
                                         + QLatin1Char('.'));
            return false;
        }
        m_members = service->soap_get_system_members(admin_session);
    } catch (const std::exception &e) {
        ui_services().show_exception(QString::fromUtf8(e.what()));
        return false;
    }
    // A null array with error number 0 is not a refusal: fill_rows makes no rows and the window
    // opens empty.
    if (!m_members && admin_session.error_number != 0) {
        ui_services().show_information(admin_session.error_message);
        return false;
    }
    fill_rows();
    return true;
}

void Tfrm_nuvel_member_admin::fill_rows()
{
    lv_members->clear();
    // Row i shows item i, which is the correspondence member_of_row relies on.
    for (int row = 0; m_members && row < m_members->length(); ++row)
        new QTreeWidgetItem(lv_members, row_texts(m_members->get_item(row)));
}

const t_soap_member *Tfrm_nuvel_member_admin::member_of_row(int row) const
{
    // Both the array and the list must reach the row. After execute has returned the array is
    // gone, so every row gives null.
    if (!m_members || row < 0 || row >= m_members->length() || row >= lv_members->topLevelItemCount())
        return nullptr;
    return &m_members->get_item(row);
}

void show_member_admin(t_base_server *server)
{
    if (!server)
        return;
    // Without a login list, or without an admin session in it, the request ends with an
    // information message rather than an error.
    t_soap_session *session = server->logins() ? server->logins()->get_admin_session() : nullptr;
    if (!session) {
        ui_services().show_information(QStringLiteral("The member list is shown only to an administrator logged in on ")
                                       + server->name() + QLatin1Char('.'));
        return;
    }
    Tfrm_nuvel_member_admin window;
    window.execute(*server, *session);
}
