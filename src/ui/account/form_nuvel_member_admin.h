#pragma once

#include <QDialog>

#include <memory>

class QAction;
class QToolBar;
class QTreeWidget;
class t_base_server;
class t_soap_array_member;
class t_soap_member;
class t_soap_session;

// The members registered on one server, as its administrator sees them: one read-only row per
// member. The list is read once, when the window opens.
class Tfrm_nuvel_member_admin : public QDialog
{
    Q_OBJECT

public:
    Tfrm_nuvel_member_admin();
    ~Tfrm_nuvel_member_admin() override;

    // Reads the members with the administrator's session and shows the window modally. A
    // failed call goes to the exception window and a refusal shows the server's reason; the
    // window then does not open.
    void execute(t_base_server &server, t_soap_session &admin_session);

    // The member record a row shows.
    const t_soap_member *member_of_row(int row) const;

private:
    bool load_members(t_base_server &server, t_soap_session &admin_session);
    void fill_rows();

    std::unique_ptr<t_soap_array_member> m_members;
    QToolBar *ToolBar1 = nullptr;
    QAction *ac_add = nullptr;
    QAction *ac_edit = nullptr;
    QAction *ac_delete = nullptr;
    QTreeWidget *lv_members = nullptr;
};

// The explorer's member administration for a server: refused with a message unless an
// administrator is logged in on it.
void show_member_admin(t_base_server *server);
