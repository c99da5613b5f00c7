/*
 * A client library node whose one child is a "Depends" container over the dependencies list from
 * its base. Its owning children list holds that container.
 */
#include "client_library.h"

t_client_library::t_client_library(t_log_callback log_handler)
    : t_library_common_base(std::move(log_handler))
    , m_children(std::make_unique<t_list_of_nodes>(true, this))
{
    set_editor_class(QStringLiteral("Tfr_library_edit"));
    set_subs(m_children.get());
    // The children list owns the container; m_depends_node keeps only the pointer that add_item
    // returns.
    m_depends_node = m_children->add_item(t_container::showing(this->log_handler(), QStringLiteral("Depends"),
                                                               QStringLiteral("Libraries that other libraries depend on."),
                                                               depends()));
}

t_client_library::~t_client_library() = default;

int t_client_library::image_index() const
{
    return 20;
}
