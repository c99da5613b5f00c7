/*
 * Fetches the board pictures first and saves them without checking either step, then fetches the
 * tables. It fails with a reason when the pull fails or no tables came back, or when the cache
 * does not report them saved.
 */
#include "pulled_catalogue.h"

#include "protocol/nuvel.h"
#include "server/catalogue_cache.h"

#include "fake_ui_services.h"

bool pull_catalogue_into(INuvel &service, t_soap_session &session, const QString &cache_dir, QString &error)
{
    FakeUiServices quiet; // the pull's busy messages are not the caller's test
    QStringList log;
    const t_catalogue_cache cache(cache_dir, [&log](const QString &line) { log.append(line); });
    if (!cache.ensure_image_dir()) {
        error = QStringLiteral("cannot make ") + cache_dir;
        return false;
    }
    t_soap_array_db_table_content pictures;
    service.exec_pull_images(session, pictures);
    cache.save_pictures(pictures);
    t_soap_array_db_table_content tables;
    tables.append();
    if (!service.exec_pull_system_data(session, tables) || tables.length() == 0) {
        error = QStringLiteral("the server sent no tables");
        return false;
    }
    // Any outcome but saved counts as failure, and the cache's logged lines go under the reason it
    // gave.
    if (cache.save_tables(tables, error) != t_catalogue_cache::t_outcome::saved) {
        error += QLatin1Char('\n') + log.join(QLatin1Char('\n'));
        return false;
    }
    return true;
}
