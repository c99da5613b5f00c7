#pragma once

#include "model/node_able.h"

class t_base_account;
class t_base_installed_data;
class t_list_client_library_public;

// The two library nodes of the explorer. Each reads its libraries from the server the first
// time it is asked for its children and again after a refresh.

// "my_libraries" of an account: the libraries the user registered.
class t_library_container_user : public t_container
{
    Q_OBJECT

public:
    t_library_container_user(t_log_callback log_handler, t_base_account *account);

    int image_index() const override;
    t_base_account *account() const { return m_account; }

    // Reads the user's libraries with the account's session (once until a refresh). A failed
    // call reaches the caller as an error.
    void read_subs() override;

private:
    t_base_account *m_account; // the account owns this node
};

// "system_libraries" of a server's catalogue: the libraries every user may link.
class t_library_container_public : public t_container
{
    Q_OBJECT

public:
    t_library_container_public(t_log_callback log_handler, t_base_installed_data *catalogue);

    t_base_installed_data *catalogue() const { return m_catalogue; }

    // Reads the public libraries (once until a refresh). When the server cannot be asked, the
    // libraries read before stay.
    void read_subs() override;

private:
    t_base_installed_data *m_catalogue; // the catalogue owns this node
};

// Gives the account its "my_libraries" node and list (the node becomes its first child).
void install_user_libraries(t_base_account &account);
