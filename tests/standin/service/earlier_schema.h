#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

// Turns a stopped server's database back into what a release of schema version 2 left: no
// index of the projects' sources.
inline void make_schema_version_2(QSqlDatabase &db)
{
    QSqlQuery query(db);
    for (const char *statement : {"DROP TABLE project_source", "DROP TABLE project",
                                  "DELETE FROM setting WHERE name = 'project_index_pending'", "PRAGMA user_version = 2"})
        EXPECT_TRUE(query.exec(QString::fromLatin1(statement))) << statement;
}
