/*
 * Links a server document to its folder and derives two things from its name: its server path and
 * whether it opens as a project.
 */
#include "document_class.h"

#include "directory_class.h"

t_document::t_document(t_log_callback log_handler, const QString &name)
    : t_base_document(std::move(log_handler))
{
    set_name(name);
}

bool t_document::can_open() const
{
    // The last dot decides: "a.b.PROJECT" opens, ".project" opens (dot at 0), "project" with no
    // dot does not.
    const qsizetype dot = name().lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name().mid(dot).toLower() == QStringLiteral(".project");
}

t_directory *t_document::get_directory() const
{
    return static_cast<t_directory *>(folder());
}

void t_document::set_directory(t_directory *folder)
{
    set_folder(folder);
}

QString t_document::server_path() const
{
    const t_directory *folder = get_directory();
    // A document with no folder uses an empty location, so its path is "\" and its name.
    return t_directory::join_path(folder ? folder->location() : QString(), name());
}
