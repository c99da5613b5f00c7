#pragma once

#include "store_state.h"

#include <QSqlDatabase>
#include <QString>

namespace standin {

// Members, groups and libraries as rows of the server's database. Each writes one record
// (inserted, or updated in place when its key exists) inside the caller's transaction;
// `position` orders new records and is kept by updates.
bool load_account_rows(QSqlDatabase &db, t_store_state &state, QString &error);
bool put_member_row(QSqlDatabase &db, const t_member_record &member, qsizetype position, QString &error);
bool put_group_row(QSqlDatabase &db, const t_group_record &group, qsizetype position, QString &error);
bool put_library_row(QSqlDatabase &db, const t_library_record &library, qsizetype position, QString &error);
// Every record of the state, as a store's first content.
bool put_state_rows(QSqlDatabase &db, const t_store_state &state, QString &error);
bool delete_library_row(QSqlDatabase &db, const QString &key, QString &error);
// True when the database holds no member yet.
bool has_no_members(QSqlDatabase &db, bool &empty, QString &error);

} // namespace standin
