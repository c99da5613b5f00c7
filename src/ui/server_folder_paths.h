#pragma once

#include <QString>

class t_base_directory;

// A server folder's location: the names of the folders from below the account's root down to
// it, joined with "\" (empty for the root itself).
QString folder_location(const t_base_directory *folder);
// Whether a document could take the name in the folder: no entry has it (in any letter case)
// and it is a valid dotted name.
bool folder_name_is_free(const t_base_directory *folder, const QString &name);
