#include "reaper_report.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace reaper {
namespace {

// One whole line in one write, so that lines of two processes never mix. Nobody to tell is
// no fault: the reaper may run without a listener.
void write_line(const char *text, size_t length)
{
    ssize_t written = 0;
    do {
        written = ::write(report_descriptor, text, length);
    } while (written < 0 && errno == EINTR);
}

} // namespace

void keep_report_to_ourselves()
{
    ::fcntl(report_descriptor, F_SETFD, FD_CLOEXEC);
}

void report(const char *word, long value)
{
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%s %ld\n", word, value);
    if (length > 0 && size_t(length) < sizeof line)
        write_line(line, size_t(length));
}

void report_mode(const char *mode)
{
    char line[64];
    const int length = std::snprintf(line, sizeof line, "mode %s\n", mode);
    if (length > 0 && size_t(length) < sizeof line)
        write_line(line, size_t(length));
}

} // namespace reaper
