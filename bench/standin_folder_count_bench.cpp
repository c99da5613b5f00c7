// What making a folder costs the stand-in as a member's folders grow: one member with 10 and with
// 4,990 folders (each holding 20 documents), and BM_CreateFolder making one more folder an
// iteration through the account store. The server keeps each member's count of folders, so the
// cost should not grow with them (it walked the member's whole tree before). The member's bound
// is raised so that the iterations never reach it. Run it from a Release build.
#include "member_service.h"

#include "standin/accounts/account_store.h"
#include "standin/service/standin_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int documents_per_folder = 20;
const QString member_name = QStringLiteral("alice");
const QString member_password = QStringLiteral("Secret_pw_1");

// The whole server on a free loopback port, with the member's bound out of the way.
std::unique_ptr<standin::t_standin_service> started(const QString &data_folder)
{
    return started_service(data_folder, [](standin::t_standin_options &options) { options.folders_per_member = 1000000; });
}

QString session_of(standin::t_account_store &store)
{
    return store.login(member_name, member_password, 7).session_id;
}

// A data folder with the member and `folders` folders of documents, made once for each count;
// the server is stopped again.
struct t_member_folder
{
    explicit t_member_folder(int folders)
    {
        auto service = started(data());
        standin::t_account_store &store = service->accounts();
        standin::t_store_error error;
        standin::t_member_fields member;
        member.name = member_name;
        member.email_address = QStringLiteral("alice@example.org");
        if (!store.add_member(member, member_password, error))
            std::abort();
        const QString session = session_of(store);
        const QString top = QDir(data() + QStringLiteral("/members")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
        for (int i = 0; i < folders; ++i) {
            if (!store.create_folder(session, QStringLiteral("\\f%1").arg(i), error))
                std::abort();
            // The documents count for nothing here: written straight to disk.
            for (int d = 0; d < documents_per_folder; ++d) {
                QFile document(data() + QStringLiteral("/members/%1/f%2/d%3.c").arg(top).arg(i).arg(d));
                if (!document.open(QIODevice::WriteOnly))
                    std::abort();
            }
        }
    }

    QString data() const { return folder.path() + QStringLiteral("/data"); }

    QTemporaryDir folder;
};

t_member_folder &member_folder(int folders)
{
    static std::map<int, std::unique_ptr<t_member_folder>> made;
    auto &folder = made[folders];
    if (!folder)
        folder = std::make_unique<t_member_folder>(folders);
    return *folder;
}

void BM_CreateFolder(benchmark::State &state)
{
    auto service = started(member_folder(int(state.range(0))).data());
    standin::t_account_store &store = service->accounts();
    const QString session = session_of(store);
    // Google Benchmark runs the function again on the same folders: each run's names are new.
    static int made = 0;
    for (auto _ : state) {
        standin::t_store_error error;
        if (!store.create_folder(session, QStringLiteral("\\new%1").arg(made++), error))
            state.SkipWithError(error.message.toStdString().c_str());
    }
}
BENCHMARK(BM_CreateFolder)->ArgName("folders")->Arg(10)->Arg(4990)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
