#pragma once

#include "model/base_directory.h"
#include "model/base_document.h"
#include "model/base_lists.h"

#include <QString>

#include <memory>

// A server folder built in memory: its entries are made here instead of read from a server.
class TestFolder : public t_base_directory
{
public:
    explicit TestFolder(const QString &name)
        : t_base_directory({}, name)
    {
        set_sub_list(std::make_unique<t_base_list_directory>(true, this, this));
    }

    TestFolder *add_folder(const QString &name)
    {
        auto folder = std::make_unique<TestFolder>(name);
        folder->set_parent_list(sub_list());
        folder->set_account(account());
        return sub_list()->add_item(std::move(folder));
    }

    t_base_document *add_document(const QString &name)
    {
        auto document = std::make_unique<t_base_document>(t_log_callback());
        document->set_name(name);
        document->set_folder(this);
        return sub_list()->add_item(std::move(document));
    }
};
