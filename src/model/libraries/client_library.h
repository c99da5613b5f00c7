#pragma once

#include "model/libraries/library_common_base.h"

#include <memory>

// A library as the explorer shows it, with the group node "Depends" over the libraries it
// depends on.
class t_client_library : public t_library_common_base
{
    Q_OBJECT

public:
    explicit t_client_library(t_log_callback log_handler);
    ~t_client_library() override;

    int image_index() const override;

    t_container *depends_node() const { return m_depends_node; }

private:
    std::unique_ptr<t_list_of_nodes> m_children; // owns the group node
    t_container *m_depends_node;
};
