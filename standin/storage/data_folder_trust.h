#pragma once

#include <QString>

#include <sys/stat.h>

namespace standin {

// Whose folder a server keeps its data in, and whose server a backup takes a copy from.
//
// A server keeps its data only in a folder of its own user -- root's server too: another user
// could put links in a folder of theirs that lead root's writes anywhere -- that no other user
// may change, and where no other user can put a folder of their own in its place: every folder
// above it, as its path leads, is its user's or root's, and one that others may write is
// sticky (as /tmp is), where nobody renames or removes what is not theirs. A folder of its own
// user that others may write is tightened at start (private_files.h) rather than refused.

// Why the server may not keep its data in the folder `data_folder` leads to (another user's,
// or below a folder another user may change); empty when it may.
QString data_folder_refusal(const QString &data_folder);

// Why the folder `status` describes, opened at `data_folder`, is no folder a server may hold:
// another user's, or one other users may change; empty when it may.
QString held_folder_refusal(const QString &data_folder, const struct stat &status);

// Why this user takes no copy from whatever answers in the data folder `status` describes
// (at `data_folder`); empty when they take one from a server of the folder's owner. A user
// takes a copy from their own server, in a folder of their own that no other user may change.
// Root takes one from the server of another user too, where that user's folder cannot be
// someone else's in disguise: every folder above it is root's or that user's, and none that
// others may write holds one of that user's on the way (in a folder others may write, sticky
// as /tmp or not, whoever comes first owns a name: only root's folders there are certainly
// nobody else's).
QString backup_source_refusal(const QString &data_folder, const struct stat &status);

} // namespace standin
