// What a member's projects cost the stand-in's renames and its start: one member with no
// project, and with 40 projects listing 15,000 sources each (the sources themselves need not
// exist). BM_RenameDocument renames a document no project lists (there and back, so two renames
// an iteration); BM_RefusedRename asks to rename a source a project lists, which is refused;
// BM_Start starts the whole server on the data folder and stops it again. Run it from a Release
// build.
#include "member_service.h"

#include "standin/accounts/account_store.h"
#include "standin/common/wire_values.h"
#include "standin/service/standin_service.h"
#include "standin/value_factory.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int sources_per_project = 15000;
const QString member_name = QStringLiteral("alice");
const QString member_password = QStringLiteral("Secret_pw_1");

// A project of the member in its own folder, listing its sources in a sub-folder.
void save_project(standin::t_account_store &store, const QString &session, int number)
{
    standin::t_wire_node base = standin::empty_value("t_soap_project_base", "a_project_base",
                                                     standin::t_empty_lists::kept);
    standin::set_text_field(*base.child("project_header"), "name",
                            QStringLiteral("p%1\\p%1.project").arg(number));
    standin::t_wire_node &sources = *base.child("array_source");
    for (int i = 0; i < sources_per_project; ++i) {
        standin::t_wire_node source = standin::empty_value("t_soap_source", "item", standin::t_empty_lists::kept);
        standin::set_text_field(source, "name", QStringLiteral("src\\file%1.c").arg(i));
        sources.add(std::move(source));
    }
    standin::t_store_error error;
    if (!store.save_project(session, base, error))
        std::abort();
}

// A data folder with the member, a document no project lists and `projects` projects, made
// once for each count; the server is stopped again.
struct t_member_folder
{
    explicit t_member_folder(int projects)
    {
        auto service = started_service(data());
        standin::t_store_error error;
        standin::t_member_fields member;
        member.name = member_name;
        member.email_address = QStringLiteral("alice@example.org");
        if (!service->accounts().add_member(member, member_password, error))
            std::abort();
        const QString session = service->accounts().login(member_name, member_password, 7).session_id;
        if (!service->accounts().save_source(session, QStringLiteral("\\p.project"),
                                             QStringLiteral("notes.txt"), "notes", error))
            std::abort();
        for (int i = 0; i < projects; ++i)
            save_project(service->accounts(), session, i);
    }

    QString data() const { return folder.path() + QStringLiteral("/data"); }

    QTemporaryDir folder;
};

t_member_folder &member_folder(int projects)
{
    static std::map<int, std::unique_ptr<t_member_folder>> folders;
    auto &folder = folders[projects];
    if (!folder)
        folder = std::make_unique<t_member_folder>(projects);
    return *folder;
}

void BM_RenameDocument(benchmark::State &state)
{
    auto service = started_service(member_folder(int(state.range(0))).data());
    standin::t_account_store &store = service->accounts();
    const QString session = store.login(member_name, member_password, 7).session_id;
    for (auto _ : state) {
        standin::t_store_error error;
        if (!store.rename_document(session, QStringLiteral("\\notes.txt"), QStringLiteral("read_me.txt"), error)
            || !store.rename_document(session, QStringLiteral("\\read_me.txt"), QStringLiteral("notes.txt"), error))
            state.SkipWithError(error.message.toStdString().c_str());
    }
}
BENCHMARK(BM_RenameDocument)->ArgName("projects")->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_RefusedRename(benchmark::State &state)
{
    auto service = started_service(member_folder(40).data());
    standin::t_account_store &store = service->accounts();
    const QString session = store.login(member_name, member_password, 7).session_id;
    for (auto _ : state) {
        standin::t_store_error error;
        if (store.rename_document(session, QStringLiteral("\\p0\\src\\file7.c"), QStringLiteral("other.c"), error)
            || error.number != 6)
            state.SkipWithError("the rename was not refused by the project");
    }
}
BENCHMARK(BM_RefusedRename)->Unit(benchmark::kMillisecond);

void BM_Start(benchmark::State &state)
{
    const QString data = member_folder(int(state.range(0))).data();
    for (auto _ : state)
        started_service(data).reset();
}
BENCHMARK(BM_Start)->ArgName("projects")->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace
