#pragma once

#include <QString>

// The stand-in data folder the cost benchmark runs on: 15,000 members, each with a project of
// the Blink template at "firmware\rev_c\blink_board.project" that lists its main.c and 60 more
// sources, and two libraries of it. The sources the template does not make are listed only
// (their files are not on disk): their rows in the project index make the bulk of the database
// (240 MB), and the project documents that list them most of the members' folders (410 MB, in
// three folders and two files a member). Every member logs in with `password`.
//
// It is made once in a cache folder and copied for every run, since a server writes to the
// folder it serves and a newer release upgrades it. The folder is made in the format of the
// program that makes it: a seed member is registered and given its project and libraries
// through that program, and its rows and folder are then copied for every other member
// (fresh keys, names, folders and project key; the seed's password hash is kept).
namespace standin_costs {

constexpr int member_count = 15000;
constexpr int listed_sources = 60;
inline const QString password = QStringLiteral("Costs_pw_1");

QString member_name(int index);
// Where the members' projects are, as the server names them.
QString project_folder();
QString project_path();

struct t_costs_data
{
    QString folder;  // the data folder (copy it, never serve it)
    QString made_by; // the executable whose format it has
};

// The cache (`cache_root`/data), made by `executable` when absent, or when made by another
// program unless `any_maker`.
bool cached_data(const QString &cache_root, const QString &executable, bool any_maker, t_costs_data &data,
                 QString &error);
// A copy of a data folder with its modes (cp -a).
bool copy_data_folder(const QString &from, const QString &to, QString &error);

} // namespace standin_costs
