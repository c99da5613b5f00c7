/*
 * Points the XDG data and config variables at two subfolders of a temporary folder, made first,
 * and puts the previous values back when the object goes.
 */
#include "temp_home.h"

#include <QDir>

namespace {

void restore(const char *name, const QByteArray &value)
{
    // A null value stands for a variable that was not set, so it is removed rather than set to an
    // empty text.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

TempHome::TempHome()
    : m_oldData(qgetenv("XDG_DATA_HOME"))
    , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
{
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
}

TempHome::~TempHome()
{
    restore("XDG_DATA_HOME", m_oldData);
    restore("XDG_CONFIG_HOME", m_oldConfig);
}
