// The contained child process runs under a reaper only the user (or root) can change: a copy of
// the reaper that others may write, or that lies in a folder others may write, is refused, and
// the runs fall back to a process group.
#include "tables/contained_process.h"

#include <QDir>
#include <QFile>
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
    // they are not sticky) can put another program in its place.
    const gid_t other_group = 65534; // nogroup
    struct t_case
    {
        const char *what;
        QFileDevice::Permissions permissions;
        bool other_group;
        mode_t outer_mode;
        mode_t bin_mode;
        bool contained;
    };
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto read_run = QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const t_case cases[] = {
        {"only the owner writes", owner | read_run, false, 0755, 0755, true},
        {"the owner's group writes too", owner | read_run | QFileDevice::WriteGroup, false, 0755, 0755, true},
        {"another group writes", owner | read_run | QFileDevice::WriteGroup, true, 0755, 0755, false},
        {"everybody writes", owner | read_run | QFileDevice::WriteOther, false, 0755, 0755, false},
        {"everybody writes its folder", owner | read_run, false, 0755, 0777, false},
        {"everybody writes a folder above it", owner | read_run, false, 0777, 0755, false},
        {"everybody writes its sticky folders", owner | read_run, false, 01777, 01777, true},
    };
    QTemporaryDir folder;
    const QString outer = QDir(folder.path()).filePath(QStringLiteral("outer"));
    const QString bin = QDir(outer).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.other_group && ::geteuid() != 0)
            continue; // only root gives a file to another group
        ASSERT_EQ(::chmod(outer.toLocal8Bit().constData(), c.outer_mode), 0);
        ASSERT_EQ(::chmod(bin.toLocal8Bit().constData(), c.bin_mode), 0);
        const QString copy = QDir(bin).filePath(QStringLiteral("quorbix_reaper"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(QStringLiteral(REAPER_FILE), copy));
        ASSERT_TRUE(QFile::setPermissions(copy, c.permissions));
        ASSERT_EQ(::chown(copy.toLocal8Bit().constData(), uid_t(-1), c.other_group ? other_group : ::getegid()), 0);
        const t_chosen_reaper chosen(copy);

        const QString notice = t_contained_process::take_containment_notice();
        t_contained_process run;
        run.process().setStandardInputFile(QProcess::nullDevice());
        ASSERT_TRUE(run.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")}));
        ASSERT_TRUE(run.wait_for_end(30000));
        EXPECT_TRUE(run.exited_normally());
        EXPECT_EQ(run.exit_code(), 7);
        if (c.contained) {
            EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
            EXPECT_FALSE(run.containment().isEmpty());
        } else {
            EXPECT_EQ(notice, QStringLiteral("Runs are not contained here (%1 is no program that only its owner can "
                                             "change): what a tool or program starts outside its process group may "
                                             "outlive its run.")
                                  .arg(copy));
            EXPECT_TRUE(run.containment().isEmpty());
        }
    }
}
