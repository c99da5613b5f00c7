// The stand-in program of the tests that make a file of the database go while a commit is
// recorded: the server's own program, with the keeper's commit hook doing, on the first commit
// after the start, what STANDIN_LOSS_IN_COMMIT says ("remove-database", "replace-database",
// "remove-log") between the commit reaching the files and the keeper's look at them.
#include "standin/storage/database_keeper.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

void lose_in_commit(const QString &database)
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    const std::string_view loss = std::getenv("STANDIN_LOSS_IN_COMMIT") ? std::getenv("STANDIN_LOSS_IN_COMMIT") : "";
    bool lost = false;
    if (loss == "remove-database") {
        lost = QFile::remove(database);
    } else if (loss == "remove-log") {
        lost = QFile::remove(database + QStringLiteral("-wal"));
    } else if (loss == "replace-database") {
        QFile other(database + QStringLiteral(".other"));
        lost = other.open(QIODevice::WriteOnly) && other.write(QByteArray(8192, 'x')) == 8192;
        other.close();
        lost = lost
               && std::rename(QFile::encodeName(other.fileName()).constData(), QFile::encodeName(database).constData())
                      == 0;
    }
    std::fprintf(stderr, "nuvel_standin (lossy): %s in the first commit: %s\n", loss.data(), lost ? "done" : "failed");
}

const bool hooked = [] {
    standin::t_database_keeper::set_commit_hook(lose_in_commit);
    return true;
}();

} // namespace
