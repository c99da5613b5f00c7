#pragma once

#include <QByteArray>
#include <QString>

#include <iterator>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

// Programs a tool starts to outlive its run, for the tests of contained runs. Such a program
// writes its process id into a file and sleeps; a contained run may see process ids of a PID
// namespace of its own in $$ and $!, so the id is read from /proc/self/stat, which shows it as
// the test sees it.

// A shell line that sets `pid` to the shell's process id as the test sees it.
inline const QByteArray read_own_pid = "read -r pid rest < /proc/self/stat";

// How a program a tool starts may try to outlive the tool's run.
enum class t_escape { in_the_group, setsid, double_fork, own_group };

struct t_escape_case
{
    t_escape escape;
    const char *name;
};

inline const t_escape_case escape_cases[] = {
    {t_escape::in_the_group, "a background child in the tool's group"},
    {t_escape::setsid, "a grandchild that called setsid"},
    {t_escape::double_fork, "a double fork"},
    {t_escape::own_group, "a child that moved to a process group of its own"},
};
inline constexpr int escape_case_count = int(std::size(escape_cases));

// Shell lines that start a program the way `escape` says (the script `sleeper`, which
// write_left_behind_sleeper wrote); the program writes its process id into `pid_file` and
// sleeps, and the lines go on once the id is written.
QByteArray start_left_behind(const QString &sleeper, t_escape escape, const QString &pid_file);
// Writes the script that start_left_behind starts into `folder`; its path.
QString write_left_behind_sleeper(const QString &folder);

// A process a test learned of: its id, and a time no earlier than its start (clock ticks since
// the boot, as /proc gives a start), so that a later process that got the same id is not taken
// for it.
struct t_seen_process
{
    int pid = 0;
    qint64 seen_ticks = 0;
};

// The process with the id, as seen now.
t_seen_process seen_process(int pid);
// The process whose id a left-behind program wrote, as seen when the file was written; its id
// is 0 when there is none.
t_seen_process written_pid(const QString &pid_file);

// Whether the process has not ended (a zombie has ended, and so has one whose id another
// process has now), waiting up to `wait_ms` for its end.
bool still_alive(const t_seen_process &process, int wait_ms = 10000);
// Ends a process a failed test left behind, never another that got its id.
void kill_if_alive(const t_seen_process &process);

// Whether a run may use a PID namespace; without one the reaper contains it as subreaper.
struct t_mode_case
{
    const char *name;
    bool namespace_allowed;
    const char *id; // a name for a test that runs in the mode
};

inline const t_mode_case mode_cases[] = {
    {"in a PID namespace where the system allows one", true, "PidNamespace"},
    {"as the subreaper only", false, "SubreaperOnly"},
};

void PrintTo(const t_mode_case &mode, std::ostream *out);

// Why runs cannot be contained in the mode here, empty when they can: runs that may use a PID
// namespace get none where the system allows none, and none is contained without its reaper.
QString mode_unavailable(const t_mode_case &mode);

// The name of a test's instance for a mode (tests parameterised with mode_cases).
std::string mode_test_name(const ::testing::TestParamInfo<t_mode_case> &info);

// Keeps the runs started while it lives out of a PID namespace, when the mode says so.
class t_mode_guard
{
public:
    explicit t_mode_guard(const t_mode_case &mode);
    ~t_mode_guard();
    t_mode_guard(const t_mode_guard &) = delete;
    t_mode_guard &operator=(const t_mode_guard &) = delete;
};

// The runs this process starts find no reaper while it lives, as on a machine without one.
class t_missing_reaper
{
public:
    t_missing_reaper();
    ~t_missing_reaper();
    t_missing_reaper(const t_missing_reaper &) = delete;
    t_missing_reaper &operator=(const t_missing_reaper &) = delete;
};
