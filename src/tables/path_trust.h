#pragma once

#include <QString>

#include <sys/types.h>

// Whether someone else than this process's user and root can change a file or folder, or put
// another one in its place through a folder above it: what the IDE asks before it runs a
// program of ours, and the stand-in server before it keeps its data somewhere.

// The name of a user or group for a message: its name and number, or the number alone.
QString user_name(uid_t id);
QString group_name(gid_t id);

// Who else than the user and root can change the file or folder at `path`, as the end of a
// sentence that starts with its name; empty when nobody else can. Nobody else can when it is
// theirs and writable by no group but theirs (a user's own group, where each user has one) and
// by nobody else; a folder that others may write still qualifies when it is sticky (as /tmp):
// there only the owner of an entry may rename or remove it.
QString others_who_change(const QString &path);

// The first folder above `path` (an absolute path without links), up to the root, that
// someone else than the user and root can change, so that they could put another file or
// folder in the place of the one at `path`: "the folder F above P" and why; empty when there
// is none.
QString untrusted_folder_above(const QString &path);
