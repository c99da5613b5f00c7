/*
 * Keeps the catalogue's tables and its data counter behind one read-write lock, and hands readers
 * copies of them. The tables start from make_fixture_tables plus a data_info.xml table holding the
 * counter, and the whole set must pass check_catalogue at construction and on restore. Each edit
 * copies the table it changes, checks the copy, and passes it to commit. Commit adds the counter
 * table with the raised counter, lets the keeper refuse, and only then swaps the copies in.
 * toolchain_for follows a board through its device, family, architecture and compiler to gather
 * what a build needs.
 */
#include "fixture_catalogue.h"

#include "board_pictures.h"
#include "catalogue_references.h"
#include "fixture_content.h"

#include "tables/quorbix_error.h"

#include <algorithm>

namespace {

// Keys compare ignoring letter case throughout, as the reference check does.
bool same_key(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Unknown and empty types fall to memory_program: "eeprom" gives memory_eeprom, while "Hex" gives
// memory_program.
int memory_type_of(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper == QLatin1String("EEPROM"))
        return memory_eeprom;
    if (upper == QLatin1String("ELF"))
        return memory_elf;
    return memory_program;
}

// "c; h;;" gives ["c", "h"]: parts are trimmed and empty ones dropped.
QStringList split_extensions(const QString &text)
{
    QStringList extensions;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QString e = part.trimmed();
        if (!e.isEmpty())
            extensions.append(e);
    }
    return extensions;
}

} // namespace

t_fixture_catalogue::t_fixture_catalogue(int first_data_counter)
    : m_tables(make_fixture_tables())
    , m_data_counter(first_data_counter)
{
    // The counter table has the single column DATA_COUNTER and one row; commit and restore rely on
    // the counter sitting in row 0, column 0.
    t_fixture_table info(counter_table(), {QStringLiteral("DATA_COUNTER")});
    info.add({QString::number(m_data_counter)});
    m_tables.append(info);

    // Construction throws t_error when the check fails, so no catalogue is ever made from
    // inconsistent tables.
    const QStringList problems = check_catalogue(m_tables);
    if (!problems.isEmpty())
        throw t_error(QStringLiteral("The fixture catalogue is inconsistent: ") + problems.join(QStringLiteral("; ")));

    make_pictures();
}

const QString &t_fixture_catalogue::counter_table()
{
    static const QString name = QStringLiteral("data_info.xml");
    return name;
}

void t_fixture_catalogue::make_pictures()
{
    // Makes one picture per board row that has an IMAGE_FILE. The seed is the row number plus one,
    // so boards are coloured by their position: the first row gets hue 47. Pictures are made only
    // here, at construction and on restore.
    m_pictures.clear();
    const t_fixture_table *boards = table(QStringLiteral("board_summary.xml"));
    for (int r = 0; r < boards->rows.size(); ++r) {
        const QString file = boards->value(r, QStringLiteral("IMAGE_FILE"));
        if (!file.isEmpty())
            m_pictures.append({file, bytes_to_byte_list(make_board_picture(uint(r + 1)))});
    }
}

void t_fixture_catalogue::set_keeper(t_catalogue_keeper *keeper)
{
    // The keeper is read only inside commit, which runs under the write lock, so changing it takes
    // that lock too.
    QWriteLocker lock(&m_lock);
    m_keeper = keeper;
}

bool t_fixture_catalogue::restore(const QList<t_fixture_table> &kept, QString &error)
{
    QWriteLocker lock(&m_lock);
    // Works on a copy, so a failed check leaves the current tables untouched.
    QList<t_fixture_table> next = m_tables;
    for (const t_fixture_table &k : kept) {
        // A kept table replaces the table with the same name; a kept table whose name the
        // catalogue lacks is added.
        auto it = std::find_if(next.begin(), next.end(), [&](const t_fixture_table &t) { return t.name == k.name; });
        if (it == next.end())
            next.append(k);
        else
            *it = k;
    }
    const auto info = std::find_if(next.cbegin(), next.cend(), [](const t_fixture_table &t) { return t.name == counter_table(); });
    bool counter_read = false;
    // The counter is read from the first cell of the first row, not by column name. An empty table
    // gives 0 and leaves counter_read false, which is then reported.
    const int counter = info->rows.isEmpty() || info->columns.isEmpty() ? 0 : info->rows.at(0).at(0).toInt(&counter_read);
    QStringList problems = check_catalogue(next);
    if (!counter_read)
        problems.append(QStringLiteral("the data counter is not a number"));
    if (!problems.isEmpty()) {
        error = QStringLiteral("The kept catalogue is inconsistent: ") + problems.join(QStringLiteral("; "));
        return false;
    }
    // Restore writes directly and does not go through commit, so the keeper is not told what it
    // restores.
    m_tables = std::move(next);
    m_data_counter = counter;
    make_pictures();
    return true;
}

QList<t_fixture_table> t_fixture_catalogue::tables() const
{
    QReadLocker lock(&m_lock);
    return m_tables;
}

bool t_fixture_catalogue::raise_data_counter(int at_least, QString &error)
{
    QWriteLocker lock(&m_lock);
    // Only raises the counter. With the counter at 12, at_least 10 returns true and changes
    // nothing, while at_least 15 commits only the counter table and leaves the counter at 15 if
    // the keeper agrees.
    return at_least <= m_data_counter || commit({}, at_least, error);
}

// Must be called with the write lock held, and only with tables whose names the catalogue already
// has. The keeper is asked first, so a refusal leaves the tables and the counter as they were and
// error holds the keeper's reason.
bool t_fixture_catalogue::commit(QList<t_fixture_table> changed, int data_counter, QString &error)
{
    t_fixture_table info = *table(counter_table());
    // The counter table goes into the same change as the edited tables, so the keeper keeps them
    // together.
    info.rows[0][0] = QString::number(data_counter);
    changed.append(info);
    if (m_keeper && !m_keeper->keep(changed, data_counter, error))
        return false;
    for (t_fixture_table &t : changed)
        *table(t.name) = std::move(t);
    m_data_counter = data_counter;
    return true;
}

// Neither overload takes a lock, so callers must hold m_lock. Names match exactly, and null comes
// back when none matches.
t_fixture_table *t_fixture_catalogue::table(const QString &name)
{
    for (t_fixture_table &t : m_tables) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

const t_fixture_table *t_fixture_catalogue::table(const QString &name) const
{
    for (const t_fixture_table &t : m_tables) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

int t_fixture_catalogue::data_counter() const
{
    QReadLocker lock(&m_lock);
    return m_data_counter;
}

QStringList t_fixture_catalogue::table_names() const
{
    QReadLocker lock(&m_lock);
    QStringList names;
    for (const t_fixture_table &t : m_tables)
        names.append(t.name);
    return names;
}

QString t_fixture_catalogue::table_xml(const QString &name) const
{
    QReadLocker lock(&m_lock);
    const t_fixture_table *t = table(name);
    // An unknown table gives empty text.
    return t ? t->to_xml() : QString();
}

t_catalogue_snapshot t_fixture_catalogue::snapshot() const
{
    QReadLocker lock(&m_lock);
    t_catalogue_snapshot result;
    result.data_counter = m_data_counter;
    // Every table is turned to XML under the same read lock, so the snapshot's tables and counter
    // agree.
    for (const t_fixture_table &t : m_tables)
        result.tables.append({t.name, t.to_xml()});
    return result;
}

QList<t_named_text> t_fixture_catalogue::pictures() const
{
    QReadLocker lock(&m_lock);
    return m_pictures;
}

QList<QMap<QString, QString>> t_fixture_catalogue::rows(const QString &name) const
{
    QReadLocker lock(&m_lock);
    QList<QMap<QString, QString>> result;
    if (const t_fixture_table *t = table(name)) {
        for (int r = 0; r < t->rows.size(); ++r)
            result.append(t->row_map(r));
    }
    return result;
}

QMap<QString, QString> t_fixture_catalogue::find_row(const QString &name, const QString &column, const QString &value) const
{
    QReadLocker lock(&m_lock);
    const t_fixture_table *t = table(name);
    return t ? t->row_map(t->find(column, value)) : QMap<QString, QString>();
}

bool t_fixture_catalogue::set_row(const QString &name, const QString &key_column, const QMap<QString, QString> &values,
                                  QString &error)
{
    QWriteLocker lock(&m_lock);
    t_fixture_table *t = table(name);
    // The counter table is never edited through here; it changes only through commit.
    if (!t || name == counter_table()) {
        error = QStringLiteral("The catalogue has no table %1 that can be edited").arg(name);
        return false;
    }
    const int key_index = t->column(key_column);
    // The key column must exist and be given a non-empty value, because that value is what finds
    // the row to replace.
    if (key_index < 0 || !values.contains(key_column) || values.value(key_column).isEmpty()) {
        error = QStringLiteral("A row of %1 needs a value for %2").arg(name, key_column);
        return false;
    }
    const int existing = t->find(key_column, values.value(key_column));
    // Starts from the stored row, so columns not named in values keep their text, while a new row
    // starts blank. The padding covers a row shorter than the table's columns.
    QStringList row = existing >= 0 ? t->rows.at(existing) : QStringList();
    while (row.size() < t->columns.size())
        row.append(QString());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int c = t->column(it.key());
        // Any unknown column refuses the whole edit before anything changes.
        if (c < 0) {
            error = QStringLiteral("%1 has no column %2").arg(name, it.key());
            return false;
        }
        // For an existing row the key cell keeps its stored text; the given key is written only
        // into a new row.
        if (c != key_index || existing < 0)
            row[c] = it.value();
    }
    // Checks the row's outgoing references against the current tables, before the change is made.
    const QStringList problems = check_catalogue_row(m_tables, name, row);
    if (!problems.isEmpty()) {
        error = problems.join(QLatin1Char('\n'));
        return false;
    }
    t_fixture_table changed = *t;
    if (existing >= 0)
        changed.rows[existing] = row;
    else
        changed.rows.append(row);
    // Every accepted edit raises the counter by one.
    return commit({changed}, m_data_counter + 1, error);
}

bool t_fixture_catalogue::delete_row(const QString &name, const QString &key_column, const QString &key, QString &error)
{
    QWriteLocker lock(&m_lock);
    t_fixture_table *t = table(name);
    // An unknown table, the counter table and an absent key all get the same answer.
    if (!t || name == counter_table() || t->find(key_column, key) < 0) {
        error = QStringLiteral("%1 has no row whose %2 is \"%3\"").arg(name, key_column, key);
        return false;
    }
    // Refuses while any table still refers to the key. Only references that point at this table
    // through the given key column count, compared ignoring case.
    for (const t_catalogue_reference &r : catalogue_references()) {
        if (r.target_table != name || !same_key(r.target_column, key_column))
            continue;
        const t_fixture_table *source = table(r.table);
        if (source && source->find(r.column, key) >= 0) {
            error = QStringLiteral("\"%1\" is still used by %2").arg(key, r.table);
            return false;
        }
    }
    const int c = t->column(key_column);
    t_fixture_table changed = *t;
    // Removes every row whose key cell matches the key ignoring case, not only the first one.
    changed.rows.removeIf([&](const QStringList &row) { return same_key(row.at(c), key); });
    return commit({changed}, m_data_counter + 1, error);
}

bool t_fixture_catalogue::replace_board_field_values(const QString &board_key, const QList<t_field_value> &fields,
                                                     QString &error)
{
    QWriteLocker lock(&m_lock);
    // The board must exist, and every field name must be a NAME of fieldname.xml, before anything
    // is changed.
    if (table(QStringLiteral("board_summary.xml"))->find(QStringLiteral("BOARD_SUMMARY_KEY"), board_key) < 0) {
        error = QStringLiteral("There is no board \"%1\"").arg(board_key);
        return false;
    }
    const t_fixture_table *names = table(QStringLiteral("fieldname.xml"));
    for (const t_field_value &f : fields) {
        if (names->find(QStringLiteral("NAME"), f.name) < 0) {
            error = QStringLiteral("\"%1\" is not a field name of the catalogue").arg(f.name);
            return false;
        }
    }
    t_fixture_table values = *table(QStringLiteral("board_field_data.xml"));
    const int board_column = values.column(QStringLiteral("BOARD_SUMMARY_KEY"));
    // All of the board's values are replaced: its old rows go, then one row per field is added in
    // the given order, with cells given as board key, field name, value. An empty list leaves the
    // board with no values.
    values.rows.removeIf([&](const QStringList &row) { return same_key(row.at(board_column), board_key); });
    for (const t_field_value &f : fields)
        values.add({board_key, f.name, f.value});
    return commit({values}, m_data_counter + 1, error);
}

QList<t_fixture_project_template> t_fixture_catalogue::project_templates() const
{
    QReadLocker lock(&m_lock);
    QList<t_fixture_project_template> result;
    const t_fixture_table *templates = table(QStringLiteral("project_template.xml"));
    const t_fixture_table *files = table(QStringLiteral("initial_files.xml"));
    // Templates come in table order. Each collects the initial_files.xml rows whose
    // COMPUTER_LANGUAGE_INITIAL_FILES_KEY equals its own PROJECT_TEMPLATE_KEY, ignoring case.
    for (int r = 0; r < templates->rows.size(); ++r) {
        t_fixture_project_template t;
        t.key = templates->value(r, QStringLiteral("PROJECT_TEMPLATE_KEY"));
        t.name = templates->value(r, QStringLiteral("NAME"));
        t.description = templates->value(r, QStringLiteral("DESCRIPTION"));
        t.language_key = templates->value(r, QStringLiteral("COMPUTER_LANGUAGE_KEY"));
        for (int f = 0; f < files->rows.size(); ++f) {
            if (same_key(files->value(f, QStringLiteral("COMPUTER_LANGUAGE_INITIAL_FILES_KEY")), t.key))
                t.files.append({files->value(f, QStringLiteral("FILENAME")), files->value(f, QStringLiteral("TEXT_STRING"))});
        }
        result.append(t);
    }
    return result;
}

bool t_fixture_catalogue::project_template(const QString &key, t_fixture_project_template &result) const
{
    // Takes no lock itself, because project_templates locks and returns a copy. The first match
    // ignoring case wins, and result is left untouched when there is none.
    for (const t_fixture_project_template &t : project_templates()) {
        if (same_key(t.key, key)) {
            result = t;
            return true;
        }
    }
    return false;
}

bool t_fixture_catalogue::is_known_file_type(const QString &file_name) const
{
    QReadLocker lock(&m_lock);
    const QString extension = file_extension(file_name);
    const t_fixture_table *types = table(QStringLiteral("file_type.xml"));
    for (int r = 0; r < types->rows.size(); ++r) {
        // Each file type's EXTENSIONS is split at semicolons; a file name whose extension is empty
        // is never known.
        for (const QString &e : split_extensions(types->value(r, QStringLiteral("EXTENSIONS")))) {
            if (!extension.isEmpty() && same_key(e, extension))
                return true;
        }
    }
    return false;
}

bool t_fixture_catalogue::toolchain_for(const QString &board_key, const QString &compiler_key, t_toolchain &result,
                                        QString &error) const
{
    QReadLocker lock(&m_lock);
    // Returns the table together with the row index of key in column; callers test the index for a
    // value below zero.
    const auto lookup = [this](const char *table_name, const char *column, const QString &key) {
        const t_fixture_table *t = table(QString::fromLatin1(table_name));
        return std::make_pair(t, t->find(QString::fromLatin1(column), key));
    };

    const auto [boards, board] = lookup("board_summary.xml", "BOARD_SUMMARY_KEY", board_key);
    if (board < 0) {
        error = QStringLiteral("The server has no board \"%1\"").arg(board_key);
        return false;
    }
    const QString device_key = boards->value(board, QStringLiteral("DEVICE_KEY"));
    const auto [devices, device] = lookup("device.xml", "DEVICE_KEY", device_key);
    const auto [families, family] = lookup("family.xml", "FAMILY_KEY", devices->value(device, QStringLiteral("FAMILY_KEY")));
    const QString environment_key = families->value(family, QStringLiteral("ENVIRONMENT_KEY"));
    const auto [environments, environment] = lookup("environment.xml", "ENVIRONMENT_KEY", environment_key);
    // A board whose chain of keys reaches no architecture row is refused here.
    if (environment < 0) {
        error = QStringLiteral("The board \"%1\" belongs to no architecture").arg(board_key);
        return false;
    }
    const QString default_compiler = environments->value(environment, QStringLiteral("COMPILERS_KEY"));
    // An empty compiler_key means the compiler named by the architecture's own COMPILERS_KEY.
    const QString wanted = compiler_key.isEmpty() ? default_compiler : compiler_key;
    const auto [compilers, compiler] = lookup("compilers.xml", "COMPILERS_KEY", wanted);
    if (compiler < 0) {
        error = QStringLiteral("The server has no compiler \"%1\"").arg(wanted);
        return false;
    }

    const t_fixture_table *offered = table(QStringLiteral("environment_compiler.xml"));
    // The architecture's default compiler is always offered; any other compiler must appear with
    // this architecture in environment_compiler.xml.
    bool is_offered = same_key(wanted, default_compiler);
    for (int r = 0; r < offered->rows.size() && !is_offered; ++r)
        is_offered = same_key(offered->value(r, QStringLiteral("ENVIRONMENT_KEY")), environment_key)
            && same_key(offered->value(r, QStringLiteral("COMPILERS_KEY")), wanted);
    if (!is_offered) {
        error = QStringLiteral("The compiler \"%1\" is not offered for the architecture \"%2\"").arg(wanted, environment_key);
        return false;
    }

    const t_fixture_table *set_links = table(QStringLiteral("environment_compiler_file_flag_define.xml"));
    QString set_key;
    // The first row for this architecture and compiler pair gives the build data set; any later
    // rows for the pair are ignored.
    for (int r = 0; r < set_links->rows.size() && set_key.isEmpty(); ++r) {
        if (same_key(set_links->value(r, QStringLiteral("ENVIRONMENT_KEY")), environment_key)
            && same_key(set_links->value(r, QStringLiteral("COMPILERS_KEY")), wanted))
            set_key = set_links->value(r, QStringLiteral("FILE_FLAG_DEFINE_KEY"));
    }
    if (set_key.isEmpty()) {
        error = QStringLiteral("No build data defined for the compiler \"%1\" on the architecture \"%2\"")
                    .arg(wanted, environment_key);
        return false;
    }

    t_toolchain t;
    // Keys are taken from the stored rows, so the result carries the catalogue's spelling rather
    // than the caller's.
    t.board_key = boards->value(board, QStringLiteral("BOARD_SUMMARY_KEY"));
    t.board_name = boards->value(board, QStringLiteral("NAME"));
    t.environment_key = environments->value(environment, QStringLiteral("ENVIRONMENT_KEY"));
    t.environment_id = environments->value(environment, QStringLiteral("ID"));
    t.compiler_key = compilers->value(compiler, QStringLiteral("COMPILERS_KEY"));
    t.compiler_name = compilers->value(compiler, QStringLiteral("NAME"));
    t.root = compilers->value(compiler, QStringLiteral("ROOT"));
    t.linker_exe = compilers->value(compiler, QStringLiteral("LINKER_EXE"));
    t.archive_exe = compilers->value(compiler, QStringLiteral("ARCHIVER_EXE"));
    t.object_suffix = compilers->value(compiler, QStringLiteral("OBJECT_SUFFIX"));
    t.elf_ext = compilers->value(compiler, QStringLiteral("ELF_EXT"));

    const t_fixture_table *types = table(QStringLiteral("file_type.xml"));
    const t_fixture_table *actions = table(QStringLiteral("defined_file_action.xml"));
    // One compile action for each defined_file_action row of the set: its file type, that type's
    // extensions and its COMPILE_EXE.
    for (int r = 0; r < actions->rows.size(); ++r) {
        if (!same_key(actions->value(r, QStringLiteral("FILE_FLAG_DEFINE_KEY")), set_key))
            continue;
        const QString type_key = actions->value(r, QStringLiteral("FILE_TYPE_KEY"));
        t.compile_actions.append({type_key,
                                  split_extensions(types->value(types->find(QStringLiteral("FILE_TYPE_KEY"), type_key),
                                                                QStringLiteral("EXTENSIONS"))),
                                  actions->value(r, QStringLiteral("COMPILE_EXE"))});
    }

    // Post-link steps and output files are chosen by the architecture and compiler pair, not by
    // the build data set.
    const auto for_this_build = [&](const t_fixture_table *source, int r) {
        return same_key(source->value(r, QStringLiteral("COMPILERS_KEY")), wanted)
            && same_key(source->value(r, QStringLiteral("ENVIRONMENT_KEY")), environment_key);
    };
    const t_fixture_table *steps = table(QStringLiteral("compiler_post_link.xml"));
    for (int r = 0; r < steps->rows.size(); ++r) {
        if (for_this_build(steps, r))
            t.post_link_steps.append({memory_type_of(steps->value(r, QStringLiteral("OUTPUT_TYPE"))),
                                      steps->value(r, QStringLiteral("NAME")), steps->value(r, QStringLiteral("TASK")),
                                      steps->value(r, QStringLiteral("FLAGS"))});
    }
    const t_fixture_table *outputs = table(QStringLiteral("compiler_output_files.xml"));
    for (int r = 0; r < outputs->rows.size(); ++r) {
        if (for_this_build(outputs, r))
            t.output_files.append({memory_type_of(outputs->value(r, QStringLiteral("OUTPUT_TYPE"))),
                                   outputs->value(r, QStringLiteral("FILENAME"))});
    }

    const t_fixture_table *board_values = table(QStringLiteral("board_field_data.xml"));
    for (int r = 0; r < board_values->rows.size(); ++r) {
        // Board fields are matched by the board's stored key, and device fields by the device key
        // that the board names.
        if (same_key(board_values->value(r, QStringLiteral("BOARD_SUMMARY_KEY")), t.board_key))
            t.board_fields.append({board_values->value(r, QStringLiteral("FIELDNAME")),
                                   board_values->value(r, QStringLiteral("FIELD_VALUE"))});
    }
    const t_fixture_table *device_values = table(QStringLiteral("device_field_data.xml"));
    for (int r = 0; r < device_values->rows.size(); ++r) {
        if (same_key(device_values->value(r, QStringLiteral("DEVICE_KEY")), device_key))
            t.device_fields.append({device_values->value(r, QStringLiteral("FIELDNAME")),
                                    device_values->value(r, QStringLiteral("FIELD_VALUE"))});
    }
    // result is assigned only here, so every refusal leaves it as it was.
    result = t;
    return true;
}
