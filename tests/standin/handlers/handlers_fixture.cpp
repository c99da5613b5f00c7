/*
 * Runs a real server for each test: SetUp registers an administrator session and a member session,
 * gives only the member a project folder under the temporary folders, installs the catalogue and
 * build handlers over the fixture's own catalogue and directory, and starts it. Tests call through
 * a fresh proxy from service() and read that same catalogue object to see what the server changed.
 * Helpers build compile requests from the catalogue's option sets, and TearDown fails the test if
 * the processor recorded any violations.
 */
#include "handlers_fixture.h"

#include "../local_sandbox.h"

#include "protocol/nuvel_proxy.h"
#include "standin/handlers/build_handlers.h"
#include "standin/handlers/catalogue_handlers.h"

#include <QDir>
#include <QFile>

namespace {

constexpr int call_time_out_ms = 30000; // compiles run real compilers

// Keeps, in table order, the rows whose FILE_FLAG_DEFINE_KEY equals set_key; no match gives an
// empty list.
QList<QMap<QString, QString>> rows_of_set(const t_fixture_catalogue &catalogue, const QString &table,
                                          const QString &set_key)
{
    QList<QMap<QString, QString>> rows;
    for (const auto &row : catalogue.rows(table)) {
        if (row.value(QStringLiteral("FILE_FLAG_DEFINE_KEY")) == set_key)
            rows.append(row);
    }
    return rows;
}

// Appends one entry per row and sets only its name, from the NAME column.
template<class T>
void add_names(T &list, const QList<QMap<QString, QString>> &rows)
{
    for (const auto &row : rows)
        list.append().name = row.value(QStringLiteral("NAME"));
}

} // namespace

void StandinHandlers::SetUp()
{
    // Every path below lives in the temporary folders, so they must exist first.
    ASSERT_TRUE(folders.isValid());
    directory.add_session(admin_session_id, {QStringLiteral("M-ADMIN"), QStringLiteral("admin"), true});
    directory.add_session(user_session_id, {QStringLiteral("M-USER"), QStringLiteral("user"), false});
    ASSERT_TRUE(QDir().mkpath(project_path()));
    directory.add_project(QStringLiteral("M-USER"), project_key, project_path());

    standin::t_standin_options options;
    // service() reads the port back from server->port(), so the tests need no fixed number.
    options.port = 0;
    options.identity.implementation_name = implementation_name.toStdString();
    server = std::make_unique<standin::t_standin_server>(options);
    // Both handler sets share the fixture's catalogue and directory, which is why tests can check
    // server edits on catalogue directly.
    standin::install_catalogue_handlers(server->dispatcher(), catalogue, directory, options.identity);
    standin::install_build_handlers(server->dispatcher(), catalogue, directory, local_build_sandbox());
    std::string error;
    ASSERT_TRUE(server->start(error)) << error;
}

void StandinHandlers::TearDown()
{
    // Stopped first so no call is still running when the violations are gathered into one message.
    server->stop();
    std::string violations;
    for (const auto &text : server->processor().violations())
        violations += text + "\n";
    EXPECT_TRUE(violations.empty()) << violations;
}

std::unique_ptr<INuvel> StandinHandlers::service()
{
    // Each call makes a new proxy to the loopback address and the running server's port.
    return create_nuvel_service(QStringLiteral("127.0.0.1"), server->port(), true, call_time_out_ms, feedback);
}

// Only the name is set and the id is not checked, so tests can pass unknown or empty ids.
std::unique_ptr<t_soap_session> StandinHandlers::session(const QString &id) const
{
    auto result = std::make_unique<t_soap_session>();
    result->name = id;
    return result;
}

QString StandinHandlers::project_path(const QString &name) const
{
    const QString root = QDir(folders.path()).filePath(QStringLiteral("projects/p1"));
    // For example "src/a.c" gives <temp>/projects/p1/src/a.c, and an empty name gives the project
    // folder itself.
    return name.isEmpty() ? root : QDir(root).filePath(name);
}

void StandinHandlers::write_source(const QString &name, const QByteArray &text) const
{
    const QString path = project_path(name);
    // Parent folders are made first so nested names can be written.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
}

std::unique_ptr<t_soap_compile_base_data> StandinHandlers::base_data(const QString &session_id) const
{
    auto data = std::make_unique<t_soap_compile_base_data>();
    data->session->name = session_id;
    data->project_header->key = project_key;
    data->project_header->name = QStringLiteral("folder\\p1.project");
    return data;
}

// Builds target T1 for the given board and compiler, filling its build from the option set's rows
// in five catalogue tables: flags take FILE_TYPE_KEY and OPTIONS, the rest take NAME.
std::unique_ptr<t_soap_target> StandinHandlers::target(const QString &board, const QString &compiler,
                                                       const QString &option_set) const
{
    auto result = std::make_unique<t_soap_target>();
    result->key = QStringLiteral("T1");
    result->object_field_board->key = board;
    result->object_field_compiler->key = compiler;
    t_soap_defined_build &build = *result->defined_build;
    for (const auto &row : rows_of_set(catalogue, QStringLiteral("defined_file_flag_list.xml"), option_set)) {
        t_soap_defined_file_flag &flag = build.array_defined_file_flag->append();
        flag.fk_file_type = row.value(QStringLiteral("FILE_TYPE_KEY"));
        flag.name = row.value(QStringLiteral("OPTIONS"));
    }
    add_names(*build.array_hash_define, rows_of_set(catalogue, QStringLiteral("defined_hashdef.xml"), option_set));
    add_names(*build.array_compiler_include,
              rows_of_set(catalogue, QStringLiteral("defined_compile_include.xml"), option_set));
    add_names(*build.array_link_include, rows_of_set(catalogue, QStringLiteral("defined_link_include.xml"), option_set));
    add_names(*build.array_link_option, rows_of_set(catalogue, QStringLiteral("defined_link_flags.xml"), option_set));
    return result;
}

// Joins the standard-error lines of every execution, in order, into one list.
QStringList error_lines(const t_soap_target &target)
{
    QStringList lines;
    for (int i = 0; i < target.array_execution->length(); ++i)
        lines.append(target.array_execution->get_item(i).array_std_error->items());
    return lines;
}
