/*
 * Derives the open project's local cache folder and file from the host's tools folder and cache
 * key, and makes that folder when it is missing.
 */
#include "upload_host.h"

QString cache_folder(const t_upload_host &host)
{
    return project_cache_folder(host.tools_folder(), host.cache_key());
}

QString cache_file_path(const t_upload_host &host)
{
    return project_cache_file_path(host.tools_folder(), host.cache_key());
}

bool ensure_cache_folder(const t_upload_host &host, QString &error_text)
{
    if (host.tools_folder().isEmpty()) {
        error_text = QStringLiteral("No tools folder is set (PATH_EXECUTE).");
        return false;
    }
    return make_private_folder(cache_folder(host), error_text);
}
