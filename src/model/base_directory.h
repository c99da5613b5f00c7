#pragma once

#include "model/base_lists.h"
#include "model/node_able.h"

#include <QPointer>

#include <memory>

class t_base_account;

// A server-side folder of an account. It owns its list of entries (sub-folders and
// documents) and can be opened in an explorer window.
class t_base_directory : public t_container
{
    Q_OBJECT

public:
    using t_container::t_container;
    ~t_base_directory() override;

    bool can_open() const override;

    t_base_account *account() const { return m_account; }
    void set_account(t_base_account *account) { m_account = account; }
    // The list that holds the folder; none for the root.
    t_base_list_directory *parent_list() const { return m_parent_list.data(); }
    void set_parent_list(t_base_list_directory *list) { m_parent_list = list; }
    t_base_list_directory *sub_list() const { return m_sub_list.get(); }

protected:
    // Installs the folder's own entry list as its child list.
    void set_sub_list(std::unique_ptr<t_base_list_directory> list);

private:
    t_base_account *m_account = nullptr; // the account owns its folder tree
    QPointer<t_base_list_directory> m_parent_list;
    std::unique_ptr<t_base_list_directory> m_sub_list;
};
