#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

// Turns a stopped server's database back into what a release of schema version 3 left: no
// count of each member's folders.
inline void make_schema_version_3(QSqlDatabase &db)
{
    QSqlQuery query(db);
    for (const char *statement : {"DROP TABLE member_folder_count",
                                  "DELETE FROM setting WHERE name = 'folder_count_pending'", "PRAGMA user_version = 3"})
        EXPECT_TRUE(query.exec(QString::fromLatin1(statement))) << statement;
}

// Turns a stopped server's database back into what a release of schema version 2 left: no
// index of the projects' sources either.
inline void make_schema_version_2(QSqlDatabase &db)
{
    make_schema_version_3(db);
    QSqlQuery query(db);
    for (const char *statement : {"DROP TABLE project_source", "DROP TABLE project",
                                  "DELETE FROM setting WHERE name = 'project_index_pending'", "PRAGMA user_version = 2"})
        EXPECT_TRUE(query.exec(QString::fromLatin1(statement))) << statement;
}
