#pragma once

#include "protocol/server_reach.h"

#include <QString>

class t_base_server;
class t_root_account;

// Where a project lives, as the IDE tells two apart: on the server the account's login
// reached, for the account's member, at the path of its ".project" document. Two places are
// the same project when they name one server (through one registered entry, or two entries
// that reach the same server), one member and one path, each compared as the server compares
// them.
class t_project_place
{
public:
    t_project_place(const t_root_account &account, const QString &path);

    bool is_same_project(const t_project_place &other) const;

private:
    const t_base_server *m_entry;
    t_server_reach m_server;
    // The member's key where the login reply gave one (as the server gave it), else the name
    // the account logged in with, without letter case as the server compares member names.
    QString m_member;
    // One leading and one trailing backslash dropped, as the server parses a path, and without
    // letter case: no folder of the server holds two entries that differ only in it.
    QString m_path;
};
