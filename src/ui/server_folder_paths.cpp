/*
 * Builds the slash-joined location of a server folder and checks whether a name is free in a
 * folder.
 */
#include "server_folder_paths.h"

#include "model/base_directory.h"
#include "model/base_lists.h"
#include "model/tables/utility_routines.h"

QString folder_location(const t_base_directory *folder)
{
    QStringList names;
    // The root has no parent_list and adds no name, and 256 levels stop the walk on a cycle.
    for (int depth = 0; folder && folder->parent_list() && depth < 256; ++depth) {
        names.prepend(folder->name());
        folder = folder->parent_list()->owner_folder();
    }
    return names.join(QLatin1Char('\\'));
}

bool folder_name_is_free(const t_base_directory *folder, const QString &name)
{
    if (!folder || !folder->sub_list())
        return false;
    return !folder->sub_list()->find_by_name(name) && is_valid_dotted_name(name);
}
