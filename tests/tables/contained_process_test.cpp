// The contained child process runs under a reaper only the user (or root) can change: a copy of
// the reaper that is missing, belongs to another user, or that others may write, or that lies in
// a folder others may write, is refused, the log is told exactly why, and the runs fall back to
// a process group.
#include "tables/contained_process.h"

#include "left_behind.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The runs of this test use the reaper at `file` while it lives.
class t_chosen_reaper
{
public:
    explicit t_chosen_reaper(const QString &file) { t_contained_process::use_reaper(file); }
    ~t_chosen_reaper() { t_contained_process::use_reaper(QString()); }
    t_chosen_reaper(const t_chosen_reaper &) = delete;
    t_chosen_reaper &operator=(const t_chosen_reaper &) = delete;
};

} // namespace

TEST(ContainedProcess, OnlyAReaperThatNobodyElseCanChangeContainsTheRuns)
{
    // The copy lies in <temporary folder>/outer/bin: whoever may write one of those folders (and
    // they are not sticky) can put another program in its place. Only root gives a file to
    // another user or group.
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    struct t_case
    {
        const char *what;
        bool copied;
        QFileDevice::Permissions permissions;
        bool other_owner;
        bool other_group;
        mode_t outer_mode;
        mode_t bin_mode;
        const char *refusal; // %1 the copy, %2 the outer folder; empty: contained
    };
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto read_run = QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const t_case cases[] = {
        {"only the owner writes", true, owner | read_run, false, false, 0755, 0755, ""},
        {"the owner's group writes too", true, owner | read_run | QFileDevice::WriteGroup, false, false, 0755, 0755, ""},
        {"everybody writes its sticky folders", true, owner | read_run, false, false, 01777, 01777, ""},
        {"it is missing", false, owner | read_run, false, false, 0755, 0755, "%1 does not exist"},
        {"it cannot be run", true, QFileDevice::ReadOwner | QFileDevice::WriteOwner, false, false, 0755, 0755,
         "%1 is no executable file"},
        {"another user owns it", true, owner | read_run, true, false, 0755, 0755,
         "%1 belongs to the user nobody (65534), not to you or root"},
        {"another group writes", true, owner | read_run | QFileDevice::WriteGroup, false, true, 0755, 0755,
         "%1 may be changed by the group nogroup (65534): mode 0775"},
        {"everybody writes", true, owner | read_run | QFileDevice::WriteOther, false, false, 0755, 0755,
         "%1 may be changed by everybody: mode 0757"},
        {"everybody writes its folder", true, owner | read_run, false, false, 0755, 0777,
         "the folder %2/bin above %1 may be changed by everybody: mode 0777"},
        {"everybody writes a folder above it", true, owner | read_run, false, false, 0777, 0755,
         "the folder %2 above %1 may be changed by everybody: mode 0777"},
    };
    QTemporaryDir folder;
    const QString outer = QDir(QFileInfo(folder.path()).canonicalFilePath()).filePath(QStringLiteral("outer"));
    const QString bin = QDir(outer).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString copy = QDir(bin).filePath(QStringLiteral("quorbix_reaper"));
    for (const t_mode_case &mode : mode_cases) {
        SCOPED_TRACE(mode.name);
        const t_mode_guard guard(mode);
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.what);
            if ((c.other_owner || c.other_group) && ::geteuid() != 0)
                continue;
            ASSERT_EQ(::chmod(outer.toLocal8Bit().constData(), c.outer_mode), 0);
            ASSERT_EQ(::chmod(bin.toLocal8Bit().constData(), c.bin_mode), 0);
            QFile::remove(copy);
            if (c.copied) {
                ASSERT_TRUE(QFile::copy(QStringLiteral(REAPER_FILE), copy));
                ASSERT_TRUE(QFile::setPermissions(copy, c.permissions));
                ASSERT_EQ(::chown(copy.toLocal8Bit().constData(), c.other_owner ? nobody : ::geteuid(),
                                  c.other_group ? nogroup : ::getegid()),
                          0);
            }
            const t_chosen_reaper chosen(copy);

            const QString notice = t_contained_process::take_containment_notice();
            t_contained_process run;
            run.process().setStandardInputFile(QProcess::nullDevice());
            ASSERT_TRUE(run.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")}));
            ASSERT_TRUE(run.wait_for_end(60000));
            EXPECT_TRUE(run.exited_normally());
            EXPECT_EQ(run.exit_code(), 7);
            if (*c.refusal == '\0') {
                EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
                if (mode.namespace_allowed)
                    EXPECT_FALSE(run.containment().isEmpty());
                else
                    EXPECT_EQ(run.containment(), QStringLiteral("subreaper"));
            } else {
                EXPECT_EQ(notice, QStringLiteral("Runs are not contained here (%1): what a tool or program starts "
                                                 "outside its process group may outlive its run.")
                                      .arg(QString::fromUtf8(c.refusal)
                                               .replace(QStringLiteral("%1"), copy)
                                               .replace(QStringLiteral("%2"), outer)));
                EXPECT_TRUE(run.containment().isEmpty());
            }
        }
    }
}
