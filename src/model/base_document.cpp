/*
 * Documents get their editor class at construction and keep their folder through a guarded
 * pointer. Their picture is chosen by name.
 */
#include "base_document.h"

#include "model/base_directory.h"

t_base_document::t_base_document(t_log_callback log_handler)
    : t_list_able(std::move(log_handler))
{
    set_editor_class(QStringLiteral("Tfr_document_edit"));
}

int t_base_document::image_index() const
{
    const qsizetype dot = name().lastIndexOf(QLatin1Char('.'));
    // Only the text from the last dot counts: "a.project" matches, "a.project.bak" does not.
    const bool is_project = dot >= 0 && name().mid(dot) == QStringLiteral(".project");
    return is_project ? 19 : 857;
}

t_base_directory *t_base_document::folder() const
{
    return m_folder.data();
}

void t_base_document::set_folder(t_base_directory *folder)
{
    m_folder = folder;
}
