#pragma once

#include "model/base_lists.h"

// The accounts logged in on one server, shown under its "logins" node. New logs in (the
// server's login window); Properties edits the user.
class t_list_root_account_logins : public t_base_list_account
{
    Q_OBJECT

public:
    t_list_root_account_logins(t_node_able *owner_node, t_base_server *server);

    bool can_edit(t_list_able *item) override;
    // Sends the account's edited member record; the account takes it only when the server
    // accepts it.
    bool save_item(t_list_able *item) override;
    void new_item() override;
    void edit_item(t_list_able *item) override;

    // Logs the accounts out from the last to the first; the first that refuses ends the
    // walk and gives the reason.
    bool logout_all(QString &reason) override;
};
