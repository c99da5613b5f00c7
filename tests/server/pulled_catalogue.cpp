/*
 * Copies a server's catalogue into a cache folder. The pictures come first and are written byte
 * for byte under images. Then each table is parsed from its XML text and saved under its name. The
 * first failure stops the pull, fills error and returns false, and anything already written stays
 * on disk.
 */
#include "pulled_catalogue.h"

#include "model/tables/buf_utils.h"
#include "model/tables/byte_list.h"
#include "protocol/nuvel.h"

#include <QDir>

bool pull_catalogue_into(INuvel &service, t_soap_session &session, const QString &cache_dir, QString &error)
{
    // mkpath also makes cache_dir itself, so the picture writes and the table saves below need no
    // folder of their own.
    if (!QDir().mkpath(cache_dir + QStringLiteral("/images"))) {
        error = QStringLiteral("cannot make ") + cache_dir;
        return false;
    }
    t_soap_array_db_table_content pictures;
    service.exec_pull_images(session, pictures);
    for (int i = 0; i < pictures.length(); ++i) {
        const t_soap_db_table_content &picture = pictures.get_item(i);
        if (!save_byte_list_to_file(picture.text, cache_dir + QStringLiteral("/images/") + picture.name)) {
            error = QStringLiteral("cannot write the picture ") + picture.name;
            return false;
        }
    }
    t_soap_array_db_table_content tables;
    // One blank item is appended before the call. A false return, or an empty list once the call
    // is done, is reported as the server sending no tables.
    tables.append();
    if (!service.exec_pull_system_data(session, tables) || tables.length() == 0) {
        error = QStringLiteral("the server sent no tables");
        return false;
    }
    for (int i = 0; i < tables.length(); ++i) {
        const t_soap_db_table_content &content = tables.get_item(i);
        t_buf_dataset_quorbix table;
        load_table_from_xml_text(table, content.text);
        if (!save_table_in(table, cache_dir, content.name)) {
            error = QStringLiteral("cannot write the table ") + content.name;
            return false;
        }
    }
    return true;
}
