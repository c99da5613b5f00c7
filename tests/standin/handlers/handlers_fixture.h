#pragma once

#include "fake_session_directory.h"

#include "protocol/call_feedback.h"
#include "protocol/nuvel.h"
#include "standin/catalogue/fixture_catalogue.h"
#include "standin/standin_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

inline const QString admin_session_id = QStringLiteral("{ADMIN-SESSION}");
inline const QString user_session_id = QStringLiteral("{USER-SESSION}");
inline const QString project_key = QStringLiteral("PROJECT-1");
inline const QString implementation_name = QStringLiteral("standin-handlers-test");

class t_silent_feedback final : public t_call_feedback
{
public:
    void beep() override {}
    void show_information(const QString &text) override { information.append(text); }

    QStringList information;
};

// An in-process stand-in on a free loopback port with the catalogue and build handlers, an
// administrator's and a plain member's session, and the plain member's project in a
// temporary folder.
class StandinHandlers : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<INuvel> service();
    std::unique_ptr<t_soap_session> session(const QString &id) const;

    // Writes a file of the project; the name is relative to the project folder.
    void write_source(const QString &name, const QByteArray &text) const;
    QString project_path(const QString &name = QString()) const;

    // Compile base data of the member's project for a session.
    std::unique_ptr<t_soap_compile_base_data> base_data(const QString &session_id = user_session_id) const;
    // A target for a board and a compiler with the build options of the architecture's option set.
    std::unique_ptr<t_soap_target> target(const QString &board, const QString &compiler, const QString &option_set) const;

    t_fixture_catalogue catalogue;
    t_fake_session_directory directory;
    QTemporaryDir folders;
    std::unique_ptr<standin::t_standin_server> server;
    t_silent_feedback feedback;
};

// Every line of every execution record of a target, standard error only.
QStringList error_lines(const t_soap_target &target);
