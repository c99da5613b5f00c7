// Every operation of the service, called through the client's own proxy over a real loopback
// socket against the in-process stand-in: the stand-in checks each request against its own
// operation table, and the values that come back must be the ones that were sent (var) or
// the ones the stand-in fills in (out and results).
#include "test_time_outs.h"
#include "record_probe.h"
#include "recording_feedback.h"

#include "protocol/nuvel_proxy.h"
#include "protocol/service_errors.h"
#include "standin/standin_server.h"

#include <functional>
#include <set>

#include <gtest/gtest.h>

namespace {

// Initial value for every var string parameter. It mixes ASCII with U+00FC and U+20AC (the latter
// outside Latin-1), so a round trip that narrowed or re-encoded the text would make the before and
// after dumps differ.
const QString var_text = QStringLiteral("var text \u00fc\u20ac");
const QString const_text = QStringLiteral("const text \u00df");

// Per-operation context handed to each case's lambda: the proxy under test plus the fill style
// that decides how the generated request values look.
class t_run
{
public:
    // Holds the service by reference, so the run must not outlive it. The test keeps both in the
    // same loop iteration, with the service declared first.
    t_run(INuvel &service, t_fill_style style) : m_service(service), m_style(style) {}

    INuvel &service() { return m_service; }
    // Builds a fresh value of T through filled<T> with this run's style and seed. Nothing shown
    // changes m_seed, so it stays 1 for every make call in a run.
    template<class T>
    std::unique_ptr<T> make() { return filled<T>(m_style, m_seed); }
    bool full() const { return m_style == t_fill_style::full; }

private:
    INuvel &m_service;
    t_fill_style m_style;
    int m_seed = 1;
};

// What every echoed list result looks like: one element whose texts hold their field names.
template<class T>
void expect_filled_list(const std::unique_ptr<T> &list)
{
    // ASSERT in a void function returns from this helper on failure, so a null or wrongly sized
    // list never reaches get_item(0).
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->length(), 1);
    EXPECT_EQ(list->get_item(0).name, QStringLiteral("name"));
    EXPECT_EQ(list->get_item(0).key, QStringLiteral("key"));
    EXPECT_EQ(list->get_item(0).position, 7);
}

// A call that sends the var values and must get them back unchanged.
#define EXPECT_ROUND_TRIP(call, ...)                                                              \
    do {                                                                                          \
        const QString before = dump_all(__VA_ARGS__);                                             \
        call;                                                                                     \
        EXPECT_EQ(dump_all(__VA_ARGS__), before);                                                 \
    } while (false)

struct t_operation_case
{
    const char *operation;
    // Runs one call and its own checks. ASSERTs inside return only from this lambda, so a failed
    // case still lets the loop reach its count checks.
    std::function<void(t_run &)> call;
};

// Built once on first use and shared by all four parameterised instances. It holds 46 entries, one
// per operation, which the test checks through the size of its covered set.
const std::vector<t_operation_case> &operation_cases()
{
    using R = t_run;
    static const std::vector<t_operation_case> cases = {
        {"exec_login", [](R &r) {
             auto login = r.service().exec_login(QStringLiteral("tester"), QStringLiteral("pw \u00e9"), QString(), 7, 55544);
             ASSERT_NE(login, nullptr);
             EXPECT_EQ(login->message_number, 0);
             EXPECT_EQ(login->session_id.size(), 38);
             ASSERT_NE(login->member, nullptr);
             EXPECT_EQ(login->member->name, QStringLiteral("tester"));
         }},
        {"exec_save_file", [](R &r) {
             auto message = r.make<t_soap_project_file_message>();
             auto header = r.make<t_soap_project_header>();
             auto source = r.make<t_soap_source>();
             auto info = r.make<t_soap_group_account_info>();
             // Only the project file message is a var parameter here; header, source and info are
             // sent but not compared afterwards.
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_save_file(*message, *header, *source, *info)), *message);
         }},
        {"exec_read_file", [](R &r) {
             auto message = r.make<t_soap_project_file_message>();
             auto header = r.make<t_soap_project_header>();
             auto source = r.make<t_soap_source>();
             auto info = r.make<t_soap_group_account_info>();
             EXPECT_ROUND_TRIP(EXPECT_EQ(r.service().exec_read_file(*message, *header, *source, *info), QStringLiteral("result")),
                               *message, *source);
         }},
        {"exec_save_project", [](R &r) {
             auto message = r.make<t_soap_project_message>();
             auto base = r.make<t_soap_project_base>();
             auto info = r.make<t_soap_group_account_info>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_save_project(*message, *base, *info)), *message, *base);
         }},
        {"exec_default_project_folder", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto info = r.make<t_soap_group_account_info>();
             QString title;
             EXPECT_ROUND_TRIP(EXPECT_EQ(r.service().exec_default_project_folder(*session, *info, title), QStringLiteral("result")),
                               *session);
             EXPECT_EQ(title, QStringLiteral("a_title"));
         }},
        {"exec_save_project_as", [](R &r) {
             auto message = r.make<t_soap_project_message>();
             auto base = r.make<t_soap_project_base>();
             auto info = r.make<t_soap_group_account_info>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_save_project_as(*message, const_text, *base, *info)), *message, *base);
         }},
        {"exec_compile_file", [](R &r) {
             auto data = r.make<t_soap_compile_base_data>();
             auto target = r.make<t_soap_target>();
             // const_text goes as an in-only parameter; only the target is var and compared.
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_compile_file(*data, *target, const_text)), *target);
         }},
        {"exec_build_target", [](R &r) {
             auto data = r.make<t_soap_compile_base_data>();
             auto target = r.make<t_soap_target>();
             auto files = r.make<TArrayOfStringRemotable>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_build_target(*data, *target, true, *files)), *target);
         }},
        {"exec_build_project", [](R &r) {
             auto data = r.make<t_soap_compile_base_data>();
             auto targets = r.make<t_soap_array_target>();
             auto files = r.make<TArrayOfStringRemotable>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_build_project(*data, *targets, false, *files)), *targets);
         }},
        {"exec_clean_project", [](R &r) {
             auto data = r.make<t_soap_compile_base_data>();
             auto targets = r.make<t_soap_array_target>();
             auto files = r.make<TArrayOfStringRemotable>();
             EXPECT_TRUE(r.service().exec_clean_project(*data, *targets, *files));
         }},
        {"exec_pull_system_data", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto tables = r.make<t_soap_array_db_table_content>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_pull_system_data(*session, *tables)), *session, *tables);
         }},
        {"exec_ping", [](R &r) {
             QString name, guid, version;
             // All three are out values. The version equals identity.data_version set to "42" in
             // SetUp, and the guid is checked only for its 38-character length.
             EXPECT_TRUE(r.service().exec_ping(name, guid, version));
             EXPECT_EQ(name, QStringLiteral("server1"));
             EXPECT_EQ(guid.size(), 38);
             EXPECT_EQ(version, QStringLiteral("42"));
         }},
        {"exec_register_member", [](R &r) {
             auto member = r.make<t_soap_member>();
             // The var text starts as var_text so the returned value is compared against a
             // non-ASCII original, not an empty string.
             QString message = var_text;
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_register_member(*member, message)), *member, message);
         }},
        {"exec_create_group_member", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto member = r.make<t_soap_member>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_create_group_member(*session, *member, const_text)), *session, *member);
         }},
        {"exec_logout", [](R &r) {
             auto session = r.make<t_soap_session>();
             EXPECT_TRUE(r.service().exec_logout(*session));
         }},
        {"exec_open_project", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto base = r.make<t_soap_project_base>();
             auto info = r.make<t_soap_group_account_info>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_open_project(*session, *base, *info)), *session, *base);
         }},
        {"exec_hug", [](R &r) {
             auto session = r.make<t_soap_session>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_hug(*session)), *session);
         }},
        {"exec_edit_user", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto member = r.make<t_soap_member>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_edit_user(*session, *member)), *session, *member);
         }},
        {"exec_get_array_user_groups", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto groups = r.make<t_soap_root_groups>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_get_array_user_groups(*session, *groups)), *session, *groups);
         }},
        {"soap_get_system_members", [](R &r) {
             auto session = r.make<t_soap_session>();
             std::unique_ptr<t_soap_array_member> members;
             // The assignment sits inside the macro so the call happens between the two dumps of
             // the session.
             EXPECT_ROUND_TRIP(members = r.service().soap_get_system_members(*session), *session);
             expect_filled_list(members);
         }},
        {"exec_create_group", [](R &r) {
             auto session = r.make<t_soap_session>();
             QString key = var_text;
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_create_group(*session, const_text, key)), *session, key);
         }},
        {"exec_edit_group_name", [](R &r) {
             auto session = r.make<t_soap_session>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_edit_group_name(*session, const_text, const_text)), *session);
         }},
        {"exec_get_array_nuvel_folder", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto info = r.make<t_soap_group_account_info>();
             std::unique_ptr<t_soap_array_nuvel_folder> folders;
             EXPECT_ROUND_TRIP(folders = r.service().exec_get_array_nuvel_folder(*session, const_text, *info), *session);
             expect_filled_list(folders);
             EXPECT_EQ(folders->get_item(0).directory_type, dt_group_member_root);
         }},
        {"exec_get_array_nuvel_document", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto info = r.make<t_soap_group_account_info>();
             std::unique_ptr<t_soap_array_nuvel_document> documents;
             // The "*.*" mask is sent as a plain in parameter; only the session is var here.
             EXPECT_ROUND_TRIP(documents = r.service().exec_get_array_nuvel_document(*session, const_text, QStringLiteral("*.*"), *info),
                               *session);
             expect_filled_list(documents);
         }},
        {"exec_create_nuvel_folder", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto info = r.make<t_soap_group_account_info>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_create_nuvel_folder(*session, const_text, *info)), *session);
         }},
        {"exec_create_project_from_template", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto info = r.make<t_soap_group_account_info>();
             EXPECT_ROUND_TRIP(EXPECT_EQ(r.service().exec_create_project_from_template(*session, *info, const_text, const_text, const_text),
                                         QStringLiteral("result")),
                               *session);
         }},
        {"exec_register_library", [](R &r) {
             auto message = r.make<t_soap_project_message>();
             auto library = r.make<t_soap_system_library>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_register_library(*message, *library)), *message, *library);
         }},
        {"exec_get_user_array_system_library", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto libraries = r.make<t_soap_array_system_library>();
             auto info = r.make<t_soap_group_account_info>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_get_user_array_system_library(*session, *libraries, *info)),
                               *session, *libraries);
         }},
        {"exec_link_target", [](R &r) {
             auto data = r.make<t_soap_compile_base_data>();
             auto target = r.make<t_soap_target>();
             auto files = r.make<TArrayOfStringRemotable>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_link_target(*data, *target, *files)), *target);
         }},
        {"exec_get_public_array_system_library", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto libraries = r.make<t_soap_array_system_library>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_get_public_array_system_library(*session, *libraries)), *session, *libraries);
         }},
        {"exec_edit_library", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto library = r.make<t_soap_system_library>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_edit_library(*session, *library)), *session);
         }},
        {"exec_unregister_library", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto library = r.make<t_soap_system_library>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_unregister_library(*session, *library)), *session);
         }},
        {"exec_pull_images", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto images = r.make<t_soap_array_db_table_content>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_pull_images(*session, *images)), *session, *images);
         }},
        {"exec_username_exists", [](R &r) { EXPECT_TRUE(r.service().exec_username_exists(const_text)); }},
        {"exec_recover_password", [](R &r) { EXPECT_TRUE(r.service().exec_recover_password(const_text, const_text)); }},
        {"exec_modify_email_address", [](R &r) {
             auto session = r.make<t_soap_session>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_modify_email_address(*session, const_text, const_text)), *session);
         }},
        {"exec_modify_password", [](R &r) {
             auto session = r.make<t_soap_session>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_modify_password(*session, const_text, const_text)), *session);
         }},
        {"exec_rename_nuvel_folder", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto info = r.make<t_soap_group_account_info>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_rename_nuvel_folder(*session, const_text, const_text, *info)), *session);
         }},
        {"exec_rename_document", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto info = r.make<t_soap_group_account_info>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_rename_document(*session, const_text, const_text, *info)), *session);
         }},
        {"exec_modify_named_item", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto item = r.make<t_soap_named_item>();
             // Each of the modify and update cases passes a different enumeration value
             // (t_uc_option, ra_delete, ra_update, ra_create), so several enum encodings are
             // exercised.
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_modify_named_item(*session, *item, const_text, t_uc_option)),
                               *session, *item);
         }},
        {"exec_update_board", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto board = r.make<t_soap_board>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_update_board(*session, *board, ra_delete)), *session, *board);
         }},
        {"exec_update_architecture", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto architecture = r.make<t_soap_architecture>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_update_architecture(*session, *architecture, ra_update)),
                               *session, *architecture);
         }},
        {"exec_update_compiler", [](R &r) {
             auto session = r.make<t_soap_session>();
             auto compiler = r.make<t_soap_compiler>();
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_update_compiler(*session, *compiler, ra_create)), *session, *compiler);
         }},
        {"exec_pull_boad_image", [](R &r) {
             auto session = r.make<t_soap_session>();
             QString data = var_text;
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_pull_boad_image(*session, const_text, data)), *session, data);
         }},
        {"exec_preprocess_file", [](R &r) {
             auto data = r.make<t_soap_compile_base_data>();
             auto target = r.make<t_soap_target>();
             QString text = var_text;
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_preprocess_file(*data, *target, text, const_text)), *target, text);
         }},
        {"exec_syntax_check_file", [](R &r) {
             auto data = r.make<t_soap_compile_base_data>();
             auto target = r.make<t_soap_target>();
             QString text = var_text;
             EXPECT_ROUND_TRIP(EXPECT_TRUE(r.service().exec_syntax_check_file(*data, *target, text, const_text)), *target, text);
         }},
    };
    return cases;
}

// One parameter of the suite: the transport (HTTP or plain TCP) and whether generated values are
// full or sparse. Four combinations are instantiated below.
struct t_conformance_setup
{
    bool http;
    t_fill_style style;
};

// Gives names such as "TcpFull" or "HttpSparse". They are used as gtest instance name suffixes,
// which must be alphanumeric, and in PrintTo.
std::string setup_name(const t_conformance_setup &setup)
{
    return std::string(setup.http ? "Http" : "Tcp") + (setup.style == t_fill_style::full ? "Full" : "Sparse");
}

// Found by argument-dependent lookup in this namespace, so gtest prints the parameter by name in
// failure messages instead of as raw bytes.
void PrintTo(const t_conformance_setup &setup, std::ostream *out) { *out << setup_name(setup); }

class StandinConformance : public ::testing::TestWithParam<t_conformance_setup>
{
protected:
    // Port 0 lets the system pick a free loopback port. The identity values must match the
    // password exec_login sends and the version exec_ping expects.
    void SetUp() override
    {
        standin::t_standin_options options;
        options.port = 0;
        options.http = GetParam().http;
        options.identity.data_version = "42";
        options.identity.tester_password = QStringLiteral("pw \u00e9").toStdString();
        server = std::make_unique<standin::t_standin_server>(options);
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so the loop never runs against
        // a server that did not start.
        ASSERT_TRUE(server->start(error)) << error;
    }

    std::unique_ptr<standin::t_standin_server> server;
    // Shared by every service the loop creates, so beeps and information windows accumulate over
    // all 46 calls and are checked once at the end.
    t_recording_feedback feedback;
};

// Each operation gets its own freshly created proxy against the same server, so per-operation
// request counts and the server-wide total can both be checked.
TEST_P(StandinConformance, EveryOperationTravelsAsTheTableSays)
{
    std::set<std::string> covered;
    for (const auto &test : operation_cases()) {
        SCOPED_TRACE(test.operation);
        covered.insert(test.operation);
        // The proxy's TCP flag is the inverse of the setup's http flag. The generous time-out
        // keeps a loaded machine from turning a slow reply into a retry that would break the count
        // of one.
        auto service = create_nuvel_service(QStringLiteral("127.0.0.1"), server->port(), !GetParam().http, generous_service_time_out_ms, feedback);
        ASSERT_NE(service, nullptr);
        t_run run(*service, GetParam().style);
        // A service error is turned into a test failure here, so one failing operation does not
        // stop the remaining ones from being exercised.
        try {
            test.call(run);
        } catch (const t_service_error &error) {
            ADD_FAILURE() << "call failed: " << error.what();
        }
        EXPECT_EQ(server->processor().request_count(test.operation), 1);
    }
    // A duplicated operation name in the table would collapse in the set and leave this count
    // below 46.
    EXPECT_EQ(covered.size(), 46u);
    // The server-wide total also catches requests counted under a name that no case expects.
    EXPECT_EQ(server->processor().total_request_count(), 46);
    // The violations are joined into one message so all table mismatches show in a single failure,
    // not just the first.
    std::string violations;
    for (const auto &text : server->processor().violations())
        violations += text + "\n";
    EXPECT_TRUE(violations.empty()) << violations;
    // The client beeps and shows information windows only on failing paths (see the call-path
    // cases), so every call must have succeeded without either.
    EXPECT_EQ(feedback.beeps, 0);
    EXPECT_TRUE(feedback.information.isEmpty()) << feedback.information.join(u'\n').toStdString();
}

// The last lambda turns each parameter into its setup_name, so the four instances appear as
// Transports/StandinConformance.EveryOperationTravelsAsTheTableSays/TcpFull and so on.
INSTANTIATE_TEST_SUITE_P(Transports, StandinConformance,
                         ::testing::Values(t_conformance_setup{false, t_fill_style::full},
                                           t_conformance_setup{false, t_fill_style::sparse},
                                           t_conformance_setup{true, t_fill_style::full},
                                           t_conformance_setup{true, t_fill_style::sparse}),
                         [](const auto &info) { return setup_name(info.param); });

} // namespace
