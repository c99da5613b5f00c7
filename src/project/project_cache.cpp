#include "project_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Most file systems take names of up to 255 bytes; a long name is cut well below that.
constexpr qsizetype longest_component = 200;

bool kept_as_it_is(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '_' || byte == '-' || byte == '.';
}

QString cache_root(const QString &tools_folder)
{
    return QDir(tools_folder).filePath(QStringLiteral("local_project_cache"));
}

QString system_error(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, qt_error_string(errno));
}

} // namespace

QString local_path_component(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("%");
    const QByteArray bytes = text.toUtf8();
    QByteArray name;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char byte = bytes.at(i);
        if (kept_as_it_is(byte) && !(i == 0 && byte == '.'))
            name.append(byte);
        else
            name.append('%').append(QByteArray(1, byte).toHex().toUpper());
    }
    if (name.size() > longest_component) {
        qsizetype cut = longest_component;
        while (cut > 0 && (name.at(cut - 1) == '%' || (cut > 1 && name.at(cut - 2) == '%')))
            --cut; // never inside an escape
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
        name = name.left(cut) + '~' + digest;
    }
    return QString::fromLatin1(name);
}

QString project_cache_folder(const QString &tools_folder, const t_project_cache_key &key)
{
    QString folder = cache_root(tools_folder);
    for (const QString *part : {&key.server, &key.account, &key.folder, &key.document})
        folder += QLatin1Char('/') + local_path_component(*part);
    return folder;
}

QString project_cache_file_path(const QString &tools_folder, const t_project_cache_key &key)
{
    return project_cache_folder(tools_folder, key) + QLatin1Char('/') + local_path_component(key.document);
}

bool make_private_folder(const QString &path, QString &error_text)
{
    if (path.isEmpty()) {
        error_text = QStringLiteral("No folder was named.");
        return false;
    }
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QFileInfo info(clean);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink()) {
        error_text = QStringLiteral("Cannot create the folder %1: a file of that name is in the way").arg(clean);
        return false;
    }
    const QString parent = info.path();
    if (parent != clean && !make_private_folder(parent, error_text))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        error_text = system_error(QStringLiteral("Cannot create the folder"), clean);
        return false;
    }
    return true;
}

bool is_private_folder(const QString &path, QString &error_text)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        error_text = system_error(QStringLiteral("Cannot read the folder"), path);
        return false;
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error_text = QStringLiteral("The folder %1 must be a folder of your own that no one else may write to.").arg(path);
        return false;
    }
    return true;
}
