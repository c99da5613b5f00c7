/*
 * Fills one server's catalogue cache folder from a pull. Pictures are written straight into its
 * "images" subfolder, and each name is checked before it becomes part of a path. Tables are first
 * checked by loading them, then saved into a temporary "incoming-" folder inside the cache, and
 * only after every one was saved are they renamed over the cached files. Refused names and failed
 * writes are gathered during a call and logged once through the optional callback. save_pictures
 * does not create the "images" subfolder; ensure_image_dir does.
 */
#include "catalogue_cache.h"

#include "refused_names.h"

#include "model/catalogue/data_module_wiring.h"
#include "tables/buf_utils.h"
#include "tables/byte_list.h"
#include "tables/quorbix_error.h"
#include "tables/utility_routines.h"
#include "model/ui_services.h"
#include "protocol/soap_records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString images_folder = QStringLiteral("images/");
const QString save_failed = QStringLiteral("Error. Could not save data");

// Replaces `to` with `from` in one step (both in one file system).
bool replace_file(const QString &from, const QString &to)
{
    // std::rename returns 0 on success, so any other value counts as a failed move.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

t_catalogue_cache::t_catalogue_cache(QString folder, t_log_callback log)
    : m_folder(std::move(folder))
    , m_log(std::move(log))
{
    // The trailing "/" lets every path below be built by plain concatenation: folder "cache" gives
    // "cache/images/" and "cache/incoming-XXXXXX".
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

void t_catalogue_cache::log(const QString &text) const
{
    // The callback may be empty; then log text is dropped without error.
    if (m_log)
        m_log(text);
}

bool t_catalogue_cache::is_table_name(const QString &name)
{
    // Only exact members of the catalogue's table file list are used as file names; any other name
    // the server sends is refused before it reaches a path.
    return Tdata_module_wiring::table_files().contains(name);
}

bool t_catalogue_cache::ensure_image_dir() const
{
    // mkpath also creates missing parent folders and returns true when the folder already exists.
    return QDir().mkpath(m_folder + images_folder);
}

void t_catalogue_cache::save_pictures(const t_soap_array_db_table_content &pictures) const
{
    // refused collects names that fail the plain-name check, unwritten collects names whose write
    // failed, and first_reason keeps only the first failure's text so the log stays one line.
    t_refused_names refused;
    t_refused_names unwritten;
    QString first_reason;
    for (int i = 0; i < pictures.length(); ++i) {
        const t_soap_db_table_content &picture = pictures.get_item(i);
        if (!is_plain_file_name(picture.name)) {
            refused.add(picture.name);
            continue;
        }
        const QString file = m_folder + images_folder + picture.name;
        // Only existence is checked, not content, so a picture the server changed keeps its old
        // cached copy until that file is removed.
        if (QFileInfo::exists(file))
            continue; // pictures in the cache are kept as they are
        ui_services().show_busy_message(QStringLiteral("saving image : ") + picture.name);
        QString reason;
        try {
            // A false return and a thrown t_error both become a reason; an empty reason means the
            // picture was written.
            if (!save_byte_list_to_file(picture.text, file))
                reason = QStringLiteral("it could not be written");
        } catch (const t_error &e) {
            reason = e.text();
        }
        if (reason.isEmpty())
            continue;
        unwritten.add(picture.name);
        if (first_reason.isEmpty())
            first_reason = reason;
    }
    // Both logs come after the loop, once each: three refused names give one line with "(3)" and
    // the three names.
    if (!refused.empty())
        log(QStringLiteral("Pictures whose names are no plain file names are skipped (%1): %2.")
                .arg(refused.count())
                .arg(refused.names_text()));
    if (!unwritten.empty())
        log(QStringLiteral("Pictures that could not be saved are skipped (%1): %2; the first because %3")
                .arg(unwritten.count())
                .arg(unwritten.names_text(), first_reason));
}

t_catalogue_cache::t_outcome t_catalogue_cache::save_tables(const t_soap_array_db_table_content &tables,
                                                              QString &error) const
{
    // The temporary folder is made inside m_folder, so the later rename stays within the cache
    // folder. QTemporaryDir removes it and any files left in it when incoming goes out of scope,
    // so a failed save leaves no partial files behind.
    QTemporaryDir incoming(m_folder + QStringLiteral("incoming-XXXXXX"));
    if (!incoming.isValid()) {
        error = save_failed;
        log(error + QStringLiteral(" : ") + incoming.errorString());
        return t_outcome::failed;
    }
    t_refused_names refused;
    // This first pass only collects refused names, so they are logged in one line before any table
    // is written.
    for (int i = 0; i < tables.length(); ++i) {
        if (!is_table_name(tables.get_item(i).name))
            refused.add(tables.get_item(i).name);
    }
    if (!refused.empty())
        log(QStringLiteral("Tables that are no tables of the catalogue are skipped (%1): %2.")
                .arg(refused.count())
                .arg(refused.names_text()));
    std::vector<QString> saved;
    for (int i = 0; i < tables.length(); ++i) {
        const t_soap_db_table_content &content = tables.get_item(i);
        if (!is_table_name(content.name))
            continue;
        QString reason;
        try {
            // The document goes into the cache as it came, once it loaded as a table within the
            // table's memory budget: what the catalogue reads back is that same table, and the
            // file is never larger than what the server sent (written out again, a table of
            // empty rows would hold every column of every row).
            const QByteArray document = content.text.toUtf8();
            {
                t_buf_dataset_quorbix table;
                // The parsed table is discarded at the end of the block; loading only tests the
                // document, and a t_error it raises is caught below and fails the whole save.
                load_dataset_from_xml(table, document);
            }
            // save_xml_scrambled may set reason itself; a generic reason is supplied only when it
            // reports failure without one.
            if (!save_xml_scrambled(document, incoming.path(), content.name, reason) && reason.isEmpty())
                reason = QStringLiteral("it cannot be written");
        } catch (const t_error &e) {
            reason = e.text();
        }
        // The first failing table aborts the save. At that point nothing has been moved into the
        // cache yet, and the tables saved so far vanish with incoming.
        if (!reason.isEmpty()) {
            error = save_failed;
            log(error + QStringLiteral(" : ") + content.name + QStringLiteral(" : ") + reason);
            return t_outcome::failed;
        }
        // saved keeps each name once, in first-seen order, so the move loop handles each file
        // once: tables A, B, A give saved = {A, B}.
        if (std::find(saved.begin(), saved.end(), content.name) == saved.end())
            saved.push_back(content.name); // a table sent twice: the later one stands
    }
    // Reached when every table was refused or the array was empty; the cache folder is not
    // touched.
    if (saved.empty())
        return t_outcome::nothing_usable;
    for (const QString &name : saved) {
        // Each file keeps its name from incoming to the cache; the first move that fails stops the
        // loop and is logged with that table's name.
        if (!replace_file(incoming.path() + QLatin1Char('/') + name, m_folder + name)) {
            error = save_failed;
            log(error + QStringLiteral(" : ") + name + QStringLiteral(" could not be moved into the cache"));
            return t_outcome::failed;
        }
    }
    return t_outcome::saved;
}
