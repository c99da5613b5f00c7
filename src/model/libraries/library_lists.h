#pragma once

#include "model/libraries/library_common_base.h"

#include <QPointer>

class t_base_account;
class t_soap_array_system_library;

class t_list_client_library_base : public t_list_library_common_base
{
    Q_OBJECT

public:
    using t_list_library_common_base::t_list_library_common_base;
};

// An account's own libraries ("my_libraries"): the user edits them and unregisters them on the
// server; a new one comes only from a project.
class t_list_client_library_user : public t_list_client_library_base
{
    Q_OBJECT

public:
    t_list_client_library_user(t_node_able *owner_node, t_base_account *account);

    t_base_account *account() const { return m_account; }

    bool can_edit(t_list_able *item) override;
    // Sends the library with the account's session (exec_edit_library); true and announced as
    // changed when the server took it. A refusal shows the session's error message; a failed
    // call answers false.
    bool save_item(t_list_able *item) override;
    void new_item() override;
    void edit_item(t_list_able *item) override;
    // Asks "Unregister Library : <name>"; on OK unregisters it on the server and removes it.
    // When the server refuses or cannot be reached the library stays and the reason is shown.
    void delete_item(t_list_able *item) override;

private:
    // The service and the session of the account; false when either is missing.
    bool account_service(std::unique_ptr<INuvel> &service) const;

    t_base_account *m_account; // the account owns this list
};

// The libraries public to every user of a server ("system_libraries"): shown, never changed
// here; their owner changes them in "my_libraries".
class t_list_client_library_public : public t_list_client_library_base
{
    Q_OBJECT

public:
    using t_list_client_library_base::t_list_client_library_base;

    bool can_edit(t_list_able *item) override;
    bool save_item(t_list_able *item) override;
    void edit_item(t_list_able *item) override;
};

// Brings the list in line with the server's answer: items whose key no live element has are
// removed (announced), and each live element whose key the list lacks becomes a new library
// (announced). Elements marked deleted are left out. Libraries present before and after keep
// their objects.
void fill_library_list_from_soap(t_list_of_nodes &list, const t_soap_array_system_library &libraries);
