#pragma once

#include <QString>

class t_buf_dataset_quorbix;

// The application's own places: the data folder that holds the settings tables, grammar
// tables and catalogue caches, and the folders the about window lists.
class TConfigurations
{
public:
    explicit TConfigurations(const QString &title);

    QString title;
    QString config_file;
    QString resources_folder;
    QString documents_folder;
    qint32 windows_major = 0; // kept for the about window; always 0 on this platform
    qint32 windows_minor = 0;

    // The data folder with its trailing delimiter; worked out on every call, so it follows the
    // XDG data home of the moment.
    QString get_data_dir() const;
};

// The program's title: it names the data folder.
inline constexpr char application_title[] = "quorbix_ide_V3x";

// The one settings object of the program, made by create_configurations() at start-up.
void create_configurations(const QString &title);
TConfigurations &app_configurations();

// The folder under the XDG data home that stands for the tools' fixed drive folder of the
// original platform, e.g. ~/.local/share/quorbix_ide.
QString local_tools_root();

// The public build server that a fresh install and a new server entry start from.
QString public_server_host();
inline constexpr int public_server_port = 55544;

// A table of the data folder: open_table_in and save_table_in with get_data_dir().
bool open_table(t_buf_dataset_quorbix &table, const QString &file_name);
bool save_table(t_buf_dataset_quorbix &table, const QString &file_name);

bool app_folder_ready();

// The first-start step: makes the data folder and every settings table that is missing (with
// its default row); tables that exist are never touched.
bool check_settings_files(QString &error_text);

// The settings tables and their columns.
inline const QString klient_settings_file = QStringLiteral("klient_settings.xml");
inline const QString registered_server_file = QStringLiteral("registered_server.xml");
inline const QString registered_konnections_file = QStringLiteral("registered_konnections.xml");
inline const QString registered_login_file = QStringLiteral("registered_login.xml");
