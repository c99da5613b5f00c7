/*
 * Holds the program's one TConfigurations and, on the first start, lays out the settings tables in
 * its data folder. settings_tables describes each table: file, columns, widths and default row.
 * check_settings_files makes the folder, then for each table whose file is missing
 * create_settings_table writes the empty table and append_default_row adds its row. Every path
 * here comes from app_configurations(), so create_configurations must run first; otherwise these
 * functions throw t_error.
 */
#include "app_settings.h"

#include "tables/buf_utils.h"
#include "tables/quorbix_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace {

// A second create_configurations replaces this object, so a reference from app_configurations()
// must not be kept across that call.
std::unique_ptr<TConfigurations> g_configurations;

struct t_settings_table
{
    QString file;
    // Columns and widths pair up by index; a default row, when given, has one value per column
    // (the server table: 17 of each).
    QStringList columns;
    QList<int> widths;
    QStringList default_row; // empty: the table starts without a row
};

// The host and tools root are read on each call and go into the default rows, so a fresh install
// gets the values of the moment.
QList<t_settings_table> settings_tables()
{
    const QString host = public_server_host();
    const QString tools = local_tools_root();
    return {
        {klient_settings_file,
         {QStringLiteral("UPLOAD_FILENAME"), QStringLiteral("PATH_EXECUTE")},
         {500, 500},
         {tools + QStringLiteral("/output.bin"), tools + QStringLiteral("/common")}},
        {registered_server_file,
         {QStringLiteral("REGISTERED_SERVER_KEY"), QStringLiteral("NAME"), QStringLiteral("ADDRESS"),
          QStringLiteral("GUID"), QStringLiteral("AUTO_LOCAL"), QStringLiteral("IMPLEMENTATION_NAME"),
          QStringLiteral("ORDER_BY"), QStringLiteral("PORT"), QStringLiteral("TCP_BASED"),
          QStringLiteral("USE_INDY"), QStringLiteral("TIMEOUT1"), QStringLiteral("TIMEOUT2"),
          QStringLiteral("TIMEOUT3"), QStringLiteral("TIMEOUT4"), QStringLiteral("MULTIPLE_KONNECT"),
          QStringLiteral("DESCRIPTION"), QStringLiteral("SHOW_PACKAGES")},
         {38, 30, 100, 38, 1, 50, 3, 10, 1, 1, 10, 10, 10, 10, 1, 100, 1},
         // A public server on this machine is the in-process one, so a fresh install works
         // without a network.
         {QStringLiteral("key_quorbix_public"), host, host, QStringLiteral("?"),
          host == QLatin1String("127.0.0.1") ? QStringLiteral("T") : QStringLiteral("F"),
          QStringLiteral("server1"), QStringLiteral("0"), QString::number(public_server_port), QStringLiteral("T"),
          QStringLiteral("T"), QStringLiteral("5000"), QStringLiteral("5000"), QStringLiteral("5000"),
          QStringLiteral("5000"), QStringLiteral("F"), QStringLiteral("Quorbix public server"),
          QStringLiteral("F")}},
        {registered_konnections_file,
         {QStringLiteral("KONNECTION_KEY"), QStringLiteral("REGISTERED_SERVER_KEY"), QStringLiteral("TCP_BASED"),
          QStringLiteral("PORT"), QStringLiteral("NAME"), QStringLiteral("AUTO_LOCAL")},
         {38, 38, 1, 5, 30, 1},
         {QStringLiteral("konnection_2"), QStringLiteral("key_quorbix_public"), QStringLiteral("T"),
          QString::number(public_server_port), QStringLiteral("konnect_1"), QStringLiteral("F")}},
        {registered_login_file,
         {QStringLiteral("LOGIN_KEY"), QStringLiteral("KONNECTION_KEY"), QStringLiteral("USERNAME"),
          QStringLiteral("PASSWORD")},
         {38, 38, 30, 30},
         {}},
    };
}

bool append_default_row(const t_settings_table &table, QString &error_text)
{
    // An empty default row, as in the login table, leaves the table with its columns only.
    if (table.default_row.isEmpty())
        return true;
    return append_row_to_table(app_configurations().get_data_dir(), table.file, table.columns,
                               table.default_row, error_text);
}

bool create_settings_table(const t_settings_table &table, QString &error_text)
{
    const QString folder = app_configurations().get_data_dir();
    if (!create_table(folder, table.file, table.columns, table.widths, error_text)) {
        // When the helper left no text of its own, a generic message naming the full path takes
        // its place, so a failure always comes with something to show.
        if (error_text.isEmpty())
            error_text = QStringLiteral("Cannot write the settings file %1").arg(join_path(folder, table.file));
        return false;
    }
    if (append_default_row(table, error_text))
        return true;
    if (error_text.isEmpty())
        error_text = QStringLiteral("Cannot write the settings file %1").arg(join_path(folder, table.file));
    return false;
}

} // namespace

TConfigurations::TConfigurations(const QString &title)
    : title(title)
{
    // With the default XDG places and a program file named ide, this gives
    // ~/.config/ide/quorbix_ide_V3x.ini.
    const QString program_name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    config_file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + program_name + QLatin1Char('/') + title + QStringLiteral(".ini");
    resources_folder = QCoreApplication::applicationDirPath() + QStringLiteral("/Resources");
    documents_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString TConfigurations::get_data_dir() const
{
    // With the default XDG data home and the program's title this is
    // ~/.local/share/quorbix_ide_V3x/.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + title
        + QLatin1Char('/');
}

void create_configurations(const QString &title)
{
    g_configurations = std::make_unique<TConfigurations>(title);
}

TConfigurations &app_configurations()
{
    // Throws until create_configurations has run.
    if (!g_configurations)
        throw t_error(QStringLiteral("Internal Error: the application settings are not made yet."));
    return *g_configurations;
}

QString public_server_host()
{
    return QStringLiteral(QUORBIX_PUBLIC_SERVER_HOST);
}

QString local_tools_root()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorbix_ide");
}

bool open_table(t_buf_dataset_quorbix &table, const QString &file_name)
{
    return open_table_in(table, app_configurations().get_data_dir(), file_name);
}

bool save_table(t_buf_dataset_quorbix &table, const QString &file_name)
{
    return save_table_in(table, app_configurations().get_data_dir(), file_name);
}

bool app_folder_ready()
{
    const QString folder = app_configurations().get_data_dir();
    // mkpath also succeeds on a folder that already exists; the isDir test then confirms the path
    // is a folder.
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

bool check_settings_files(QString &error_text)
{
    // Cleared first because create_settings_table writes its generic message only into an empty
    // text; an earlier text would otherwise be kept and shown.
    error_text.clear();
    if (!app_folder_ready()) {
        error_text = QStringLiteral("Cannot create the application data folder %1").arg(app_configurations().get_data_dir());
        return false;
    }
    const QString folder = app_configurations().get_data_dir();
    try {
        // Stops at the first table that fails; tables made before it stay on disk.
        for (const t_settings_table &table : settings_tables()) {
            // An existing file is skipped whatever its content, so a user's settings are never
            // overwritten.
            if (QFileInfo::exists(join_path(folder, table.file)))
                continue;
            if (!create_settings_table(table, error_text))
                return false;
        }
    } catch (const t_error &e) {
        // A t_error from app_configurations() or a table helper becomes the error text instead of
        // leaving the function.
        error_text = e.text();
        return false;
    }
    return true;
}
