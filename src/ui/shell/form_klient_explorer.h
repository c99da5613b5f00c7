#pragma once

#include "model/base_klient.h"
#include "model/refresh_mgr.h"

#include <QMainWindow>
#include <QPointer>

#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QToolBar;
class Tfr_class_combobox;
class Tfr_tree_and_list;
class t_root_account;
class t_base_server;
class t_window_cascade;

// The explorer ("Nuvel Surfer"): a toolbar to pick a registered server, log in and administer
// it; a toolbar to pick a login, start a new project or log out; and the browser over the
// client's registered servers with everything below them. Any number may be open; each is a
// top-level window of its own that frees itself when closed.
class Tfrm_klient_explorer : public QMainWindow
{
    Q_OBJECT

public:
    // An explorer over the client's server group ("nuvels"), at the next cascade place.
    explicit Tfrm_klient_explorer(t_base_klient *client);
    ~Tfrm_klient_explorer() override;

    Tfr_tree_and_list *browser() const { return m_browser; }
    Tfr_class_combobox *servers_combo() const { return m_servers_combo; }
    Tfr_class_combobox *logins_combo() const { return m_logins_combo; }
    t_list_able *root() const { return m_root.data(); }

    // With the flag set, expands the first node and the nodes below it that exist now.
    void expand_first(bool flag);
    // The server chosen in the servers combo, and the account chosen in the logins combo.
    t_base_server *get_selected_server() const;
    t_root_account *get_selected_account() const;

private:
    void build_actions();
    void build_toolbars();
    void on_node_selected(t_list_able *object);
    void on_combo_chosen(t_list_able *object, bool by_user);
    void on_browser_open(t_list_able *object);
    void update_actions();

    QAction *ac_my_nuvels = nullptr;
    QAction *ac_new_nuvel = nullptr;
    QAction *ac_login = nullptr;
    QAction *ac_admin_server = nullptr;
    QAction *ac_new_project = nullptr;
    QAction *ac_logout = nullptr;
    QAction *ac_up = nullptr;
    QMenu *pop_nuvels = nullptr;
    QToolBar *tb_nuvel = nullptr;
    QToolBar *tb_user = nullptr;
    QLabel *lbl_server = nullptr;
    QLabel *lbl_user = nullptr;
    QCheckBox *cb_extra_features = nullptr;

    QPointer<t_base_klient> m_client;
    QPointer<t_list_able> m_root;
    Tfr_tree_and_list *m_browser = nullptr;
    Tfr_class_combobox *m_servers_combo = nullptr;
    Tfr_class_combobox *m_logins_combo = nullptr;
    t_frame_notifiable m_subscription; // keeps the actions' states current
    bool m_actions_update_queued = false; // one update for a burst of announcements
};

// A new explorer over the client's server group: the client the node belongs to (the program's
// client when the node belongs to none).
Tfrm_klient_explorer *create_explorer(t_list_able *node);
// A new explorer (over the client of `near`, as create_explorer) whose tree then selects the
// path.
Tfrm_klient_explorer *explore_path(const QString &path, t_list_able *near = nullptr);
// The explorer the UI services open for an item: a server folder opens an explorer at the
// folder's path; anything else a plain explorer, the first of which also expands its tree.
void open_explorer_window(t_list_able *root);

// The first explorer window, and every explorer window still open (oldest first).
Tfrm_klient_explorer *main_explorer();
std::vector<Tfrm_klient_explorer *> explorer_windows();
// Closes and frees every explorer window (at the end of the program).
void close_explorers();
// Where the next explorer opens: left 100, top 150 on, 50 and 20 further each time.
t_window_cascade &explorer_cascade();

// The path an explorer's tree shows for an item: "\" and the names from the server group
// down to the item, joined by "\".
QString explorer_path_of(const t_list_able *item);
