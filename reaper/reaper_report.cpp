#include "reaper_report.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace reaper {
namespace {

// "word value" as one whole line in one write, so that lines of two processes never mix.
// Nobody to tell is no fault: the reaper may run without a listener.
void write_report(const char *word, const char *value)
{
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%s %s\n", word, value);
    if (length <= 0 || size_t(length) >= sizeof line)
        return;
    ssize_t written = 0;
    do {
        written = ::write(report_descriptor, line, size_t(length));
    } while (written < 0 && errno == EINTR);
}

} // namespace

void keep_report_to_ourselves()
{
    ::fcntl(report_descriptor, F_SETFD, FD_CLOEXEC);
}

void report(const char *word, long value)
{
    char number[24];
    std::snprintf(number, sizeof number, "%ld", value);
    write_report(word, number);
}

void report_mode(const char *mode)
{
    write_report("mode", mode);
}

} // namespace reaper
