/*
 * Builds and keeps track of the explorer windows. In each window a tree-and-list browser works
 * with two combo frames. Picking a node in the tree moves the servers combo to that node's server
 * and refills the logins combo from the server's logins. A user's own choice in a combo selects
 * that node in the tree. A subscription to the refresh manager keeps the actions' enabled states
 * current, folding each burst of announcements into one deferred update. Two function-local
 * statics hold, as QPointers, every window opened and the first plain one; these go null when a
 * window frees itself on close.
 */
#include "form_klient_explorer.h"

#include "klinet_as_window_main.h"
#include "ui/account/form_nuvel_member_admin.h"
#include "ui/common/form_style.h"
#include "ui/common/guarded_call.h"
#include "ui/common/image_list.h"
#include "ui/common/named_child.h"
#include "ui/common/window_placement.h"
#include "ui/views/form_class_list_with_tools.h"
#include "ui/views/frame_class_combobox.h"
#include "ui/views/frame_class_tree.h"
#include "ui/views/frame_tree_and_list.h"
#include "ui/views/path_explorer.h"

#include "model/base_account.h"
#include "model/base_directory.h"
#include "model/base_klient.h"
#include "model/base_lists.h"
#include "model/base_server.h"
#include "model/ui_services.h"
#include "server/klient_class.h"
#include "server/root_account_class.h"
#include "tables/display_text.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int explorer_width = 748;
constexpr int explorer_height = 547;
// The caption while no node is selected.
const QString unselected_caption = QStringLiteral("Nuvel Surfer");

// Windows free themselves on close, so their QPointers turn null instead of dangling; the
// constructor prunes null entries and explorer_windows skips them.
std::vector<QPointer<Tfrm_klient_explorer>> &open_explorers()
{
    static std::vector<QPointer<Tfrm_klient_explorer>> windows;
    return windows;
}

// Set only by open_explorer_window, and only while no first window is alive, so after it closes
// the next plain explorer takes its place.
QPointer<Tfrm_klient_explorer> &first_explorer()
{
    static QPointer<Tfrm_klient_explorer> window;
    return window;
}

// A labelled combo box for a toolbar: the caption above the combo frame.
Tfr_class_combobox *labelled_combo(QToolBar *bar, const char *panel_name, const QString &caption)
{
    // The caption label sits above an empty holder widget, and the combo frame is built inside
    // that holder; the panel is kept at least 220 pixels wide.
    auto *panel = named(new QWidget(bar), panel_name);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(1);
    layout->addWidget(new QLabel(caption, panel));
    auto *holder = new QWidget(panel);
    layout->addWidget(holder);
    panel->setMinimumWidth(220);
    bar->addWidget(panel);
    return new Tfr_class_combobox(holder);
}

} // namespace

Tfrm_klient_explorer::Tfrm_klient_explorer(t_base_klient *client)
    : m_client(client)
{
    setObjectName(QStringLiteral("frm_klient_explorer"));
    // Closing frees the window, which runs the destructor and nulls its entries in the two
    // registries.
    setAttribute(Qt::WA_DeleteOnClose);
    // A tree's Explore, in this window or any other, opens another explorer.
    set_path_explorer([](const QString &path, t_list_able *near) { explore_path(path, near); });
    setWindowTitle(unselected_caption);
    resize(explorer_width, explorer_height);
    move(explorer_cascade().next());
    apply_form_style(this, 0);
    // With no client the root stays null, and the combo and browser below are given null as well.
    m_root = client ? client->servers_node() : nullptr;

    lbl_server = named(new QLabel(this), "lbl_server");
    lbl_server->hide();
    lbl_user = named(new QLabel(this), "lbl_user");
    lbl_server->setTextFormat(Qt::PlainText);
    lbl_user->setTextFormat(Qt::PlainText);
    lbl_user->hide();
    // The checkbox stays hidden and checked, so the tree and combo syncing in on_node_selected and
    // on_combo_chosen is always on.
    cb_extra_features = named(new QCheckBox(this), "cb_extra_features");
    cb_extra_features->setChecked(true);
    cb_extra_features->hide();

    build_actions();
    build_toolbars();

    auto *centre = new QWidget(this);
    setCentralWidget(centre);
    m_browser = new Tfr_tree_and_list(centre);
    m_browser->on_open = [this](t_list_able *object) { on_browser_open(object); };
    m_browser->on_select = [this](t_list_able *object) { on_node_selected(object); };
    m_browser->on_selection_renamed = [this](t_list_able *object) { on_node_selected(object); };
    m_browser->set_on_list_select([](t_list_able *) {});
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    // If the root is not a t_node_able, qobject_cast yields null and the servers combo gets no
    // container.
    m_servers_combo->set_container(qobject_cast<t_node_able *>(m_root.data()));
    m_browser->set_root(m_root.data());

    m_subscription.set_notify_callback([this](t_list_of_nodes *, t_list_able *, t_change_kind) {
        // After the whole announcement, when the combos have caught up; a loading catalogue
        // announces thousands of items, which one update covers.
        if (m_actions_update_queued)
            return;
        // The single-shot timer with delay 0 runs once control returns to the event loop, so every
        // announcement before then finds the flag set and is dropped.
        m_actions_update_queued = true;
        QTimer::singleShot(0, this, [this] {
            // The flag is cleared before the update, so an announcement made during the update
            // queues one more. Because the timer is tied to this window, the call is dropped if
            // the window is freed first.
            m_actions_update_queued = false;
            update_actions();
        });
    });
    // Registration comes after the combos and browser exist, so the first notification can already
    // reach update_actions.
    m_subscription.register_with(refresh_manager());
    update_actions();
    auto &windows = open_explorers();
    // Null entries left by closed windows are removed before this window is added at the end,
    // which keeps the list oldest first.
    windows.erase(std::remove(windows.begin(), windows.end(), nullptr), windows.end());
    windows.emplace_back(this);
    show();
}

Tfrm_klient_explorer::~Tfrm_klient_explorer()
{
    // Unregistering first stops notifications from reaching a window that is partly torn down,
    // before the browser and combos are released.
    m_subscription.unregister();
    m_browser->done();
    m_servers_combo->release();
    m_logins_combo->release();
}

void Tfrm_klient_explorer::build_actions()
{
    // The number is an index into the shared image list, and the name is set as the action's
    // object name.
    const auto action = [this](int picture, const char *caption, const char *name) {
        return named(new QAction(image_list_icon(picture), QString::fromLatin1(caption), this), name);
    };
    ac_my_nuvels = action(976, "Nuvels", "ac_my_nuvels");
    ac_new_nuvel = action(1, "New Nuvel", "ac_new_nuvel");
    ac_login = action(262, "Login", "ac_login");
    ac_admin_server = action(152, "Nuvel Admin", "ac_admin_server");
    ac_admin_server->setToolTip(QStringLiteral("Administrate The Nuvel"));
    ac_new_project = action(973, "New Project", "ac_new_project");
    ac_logout = action(335, "Logout", "ac_logout");
    ac_up = action(59, "Up", "ac_up");
    ac_up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    // Up is on no toolbar, so it is added to the window itself to make Alt+Up work anywhere in it.
    addAction(ac_up);

    const auto on = [this](QAction *trigger, auto handler) {
        // Each handler is copied into the slot and runs through run_guarded on every trigger.
        connect(trigger, &QAction::triggered, this, [handler] { run_guarded(handler); });
    };
    on(ac_my_nuvels, [this] { show_list_only(qobject_cast<t_node_able *>(m_root.data())); });
    on(ac_new_nuvel, [this] {
        if (m_client && m_client->servers())
            m_client->servers()->new_item();
    });
    on(ac_login, [this] {
        if (t_base_server *server = get_selected_server())
            server->login_dialog();
    });
    on(ac_admin_server, [this] { show_member_admin(get_selected_server()); });
    on(ac_new_project, [this] {
        if (t_root_account *account = get_selected_account())
            account->new_project();
    });
    on(ac_logout, [this] {
        if (t_root_account *account = get_selected_account())
            account->ask_logout();
    });
    on(ac_up, [this] { m_browser->go_up(); });
}

void Tfrm_klient_explorer::build_toolbars()
{
    tb_nuvel = named(addToolBar(QStringLiteral("tb_nuvel")), "tb_nuvel");
    tb_nuvel->setMovable(false);
    tb_nuvel->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    pop_nuvels = named(new QMenu(this), "pop_nuvels");
    pop_nuvels->addAction(ac_my_nuvels);
    pop_nuvels->addAction(ac_new_nuvel);
    auto *nuvels_button = named(new QToolButton(tb_nuvel), "tb_my_nuvels");
    nuvels_button->setDefaultAction(ac_my_nuvels);
    nuvels_button->setMenu(pop_nuvels);
    nuvels_button->setPopupMode(QToolButton::MenuButtonPopup);
    nuvels_button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb_nuvel->addWidget(nuvels_button);
    tb_nuvel->addAction(ac_login);
    m_servers_combo = labelled_combo(tb_nuvel, "pnl_combo_nuvel", QStringLiteral("Nuvels"));
    tb_nuvel->addAction(ac_admin_server);
    // This covers every tool button on the bar so far, including those QToolBar made for the added
    // actions.
    for (QToolButton *button : tb_nuvel->findChildren<QToolButton *>())
        button->setMinimumHeight(45);
    m_servers_combo->on_select = [this](t_list_able *object, Tfr_class_combobox::t_origin origin) {
        on_combo_chosen(object, origin == Tfr_class_combobox::t_origin::user);
    };

    // The break puts the login toolbar on its own row below the server toolbar.
    addToolBarBreak();
    tb_user = named(addToolBar(QStringLiteral("tb_user")), "tb_user");
    tb_user->setMovable(false);
    tb_user->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tb_user->addAction(ac_new_project);
    tb_user->addAction(ac_logout);
    m_logins_combo = labelled_combo(tb_user, "pnl_combo_account", QStringLiteral("Logins"));
    m_logins_combo->on_select = [this](t_list_able *object, Tfr_class_combobox::t_origin origin) {
        on_combo_chosen(object, origin == Tfr_class_combobox::t_origin::user);
    };
}

void Tfrm_klient_explorer::expand_first(bool flag)
{
    if (flag)
        m_browser->tree()->expand_first();
}

t_base_server *Tfrm_klient_explorer::get_selected_server() const
{
    // Null when the combo has no selection or the selected node is not a server.
    return qobject_cast<t_base_server *>(m_servers_combo->selected_node());
}

t_root_account *Tfrm_klient_explorer::get_selected_account() const
{
    return qobject_cast<t_root_account *>(m_logins_combo->selected_node());
}

// With no object, only the caption resets and the actions refresh. Otherwise the caption becomes
// the node's name, and the combos follow the tree's current server and account, with "nil" shown
// where there is none.
void Tfrm_klient_explorer::on_node_selected(t_list_able *object)
{
    // A selection that went with its node (a logout takes the account's) leaves no name behind.
    if (!object) {
        setWindowTitle(unselected_caption);
        update_actions();
        return;
    }
    setWindowTitle(display_safe_text(object->name()));
    if (cb_extra_features->isChecked()) {
        const Tfr_class_tree *tree = m_browser->tree();
        if (t_base_server *server = tree->current_server()) {
            lbl_server->setText(display_safe_text(server->name()));
            m_logins_combo->set_container(server->logins_node());
            m_servers_combo->select_node(server);
        } else {
            lbl_server->setText(QStringLiteral("nil"));
        }
        if (t_base_root_account *account = tree->current_account()) {
            lbl_user->setText(display_safe_text(account->name()));
            m_logins_combo->select_node(account);
        } else {
            lbl_user->setText(QStringLiteral("nil"));
        }
    }
    update_actions();
}

void Tfrm_klient_explorer::on_combo_chosen(t_list_able *object, bool by_user)
{
    // Only the user's own choice moves the tree; a combo that chose its first entry by itself
    // leaves the user's selection where it is.
    if (by_user && cb_extra_features->isChecked() && object)
        m_browser->select_tree_object(object);
    // The actions refresh for every choice, including ones the combo made by itself.
    update_actions();
}

void Tfrm_klient_explorer::on_browser_open(t_list_able *object)
{
    if (object)
        object->open();
}

void Tfrm_klient_explorer::update_actions()
{
    t_base_server *server = get_selected_server();
    ac_login->setEnabled(server != nullptr);
    // Admin needs a selected server whose login list has an admin session; a server with no logins
    // list leaves it off.
    ac_admin_server->setEnabled(server && server->logins() && server->logins()->get_admin_session());
    const bool account = get_selected_account() != nullptr;
    ac_new_project->setEnabled(account);
    ac_logout->setEnabled(account);
}

// The walk climbs owner lists to the first client, up to 256 levels. A null node, or a chain with
// no client, falls back to main_client().
Tfrm_klient_explorer *create_explorer(t_list_able *node)
{
    // The client root at the top of the node's owner chain.
    t_list_able *up = node;
    for (int depth = 0; up && !qobject_cast<t_base_klient *>(up) && depth < 256; ++depth) {
        const t_list_of_nodes *list = up->owner_list();
        up = list ? list->owner_node() : nullptr;
    }
    auto *client = qobject_cast<t_base_klient *>(up);
    return new Tfrm_klient_explorer(client ? client : main_client());
}

Tfrm_klient_explorer *explore_path(const QString &path, t_list_able *near)
{
    Tfrm_klient_explorer *window = create_explorer(near);
    // The path is selected after construction, on a window that is already shown.
    window->browser()->tree()->select_path(path);
    return window;
}

void open_explorer_window(t_list_able *root)
{
    if (qobject_cast<t_base_directory *>(root)) {
        // A server folder opens a new explorer at its path and is never stored as the first
        // explorer, so its tree is not expanded.
        explore_path(explorer_path_of(root), root);
        return;
    }
    Tfrm_klient_explorer *window = create_explorer(root);
    // Only the first plain explorer still open gets its tree expanded; later ones open collapsed.
    if (first_explorer())
        return;
    first_explorer() = window;
    window->expand_first(true);
}

Tfrm_klient_explorer *main_explorer()
{
    return first_explorer().data();
}

std::vector<Tfrm_klient_explorer *> explorer_windows()
{
    std::vector<Tfrm_klient_explorer *> windows;
    for (const QPointer<Tfrm_klient_explorer> &window : open_explorers()) {
        if (window)
            windows.push_back(window.data());
    }
    return windows;
}

void close_explorers()
{
    // explorer_windows returns a separate vector, so deleting windows does not disturb the loop;
    // delete frees them without a close event.
    for (Tfrm_klient_explorer *window : explorer_windows())
        delete window;
    open_explorers().clear();
}

t_window_cascade &explorer_cascade()
{
    // The first window opens at (100, 150) and each later one 50 right and 20 down, as the header
    // states.
    static t_window_cascade cascade(QPoint(100, 150), QPoint(50, 20), 500);
    return cascade;
}

QString explorer_path_of(const t_list_able *item)
{
    QStringList names;
    // The owner chain up to the server group node, below the client root.
    for (int depth = 0; item && !qobject_cast<const t_base_klient *>(item) && depth < 256; ++depth) {
        names.prepend(item->name());
        const t_list_of_nodes *list = item->owner_list();
        item = list ? list->owner_node() : nullptr;
    }
    return QLatin1Char('\\') + names.join(QLatin1Char('\\'));
}
