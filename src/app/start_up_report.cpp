/*
 * Serves the start-up benchmark: a check for its option, a read of this process's memory figures,
 * and one flushed line per stage on standard output, the "ready" stage of which also leaves the
 * event loop.
 */
#include "start_up_report.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

bool start_up_report_requested(const QStringList &arguments)
{
    return arguments.contains(QLatin1String(start_up_report_option));
}

t_resident_memory resident_memory()
{
    t_resident_memory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    // Lines like "VmRSS:\t   51234 kB".
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Each line splits at its first colon; the value is the first word after trimming, so
        // "VmRSS:\t   51234 kB" gives 51234.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed().split(' ').value(0);
        // A field that is absent keeps its -1.
        if (name == "VmRSS")
            memory.resident_kb = value.toLongLong();
        else if (name == "VmHWM")
            memory.peak_kb = value.toLongLong();
    }
    return memory;
}

void report_start_up_stage(const char *stage, const QString &extra)
{
    const t_resident_memory memory = resident_memory();
    QByteArray line = QStringLiteral("%1 resident_kb=%2 peak_kb=%3")
                          .arg(QLatin1String(stage))
                          .arg(memory.resident_kb)
                          .arg(memory.peak_kb)
                          .toUtf8();
    if (!extra.isEmpty())
        line += ' ' + extra.toUtf8();
    line += '\n';
    // Written and flushed at once, so a reader on a pipe gets each line when its stage passes, not
    // when the buffer fills.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void report_ready_and_quit(const QString &extra)
{
    report_start_up_stage("ready", extra);
    QCoreApplication::exit(0); // quit() would first ask each window to close
}
