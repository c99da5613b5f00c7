#pragma once

#include "test_time_outs.h"
#include "standin/catalogue/fixture_catalogue.h"
#include "standin/service/standin_service.h"

#include "member_registration.h"
#include "protocol/nuvel_proxy.h"
#include "protocol/soap_records.h"
#include "recording_feedback.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// What a server logs, kept for the test. The server's own threads log too, so a line may
// arrive from any thread while the test reads.
class t_server_log_lines
{
public:
    void add(const std::string &line)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        }
        m_added.notify_all();
    }

    // Waits, up to a limit no loaded machine reaches, until a line holds `part`.
    bool wait_for(const QString &part) const
    {
        const std::string wanted = part.toStdString();
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_added.wait_for(lock, std::chrono::minutes(2), [&] {
            return std::any_of(m_lines.begin(), m_lines.end(),
                               [&](const std::string &line) { return line.find(wanted) != std::string::npos; });
        });
    }

    // Every line, each ended by a line feed: for a failure's message.
    std::string text() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::string joined;
        for (const std::string &line : m_lines)
            joined += line + '\n';
        return joined;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

    std::vector<std::string> lines() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_added;
    std::vector<std::string> m_lines;
};

// The whole stand-in server on a free loopback port with its data in a temporary folder,
// reached through the client's own proxy. A test may change the options before each start;
// what the server logs is kept. The server stops before its folder and its log go.
class StandinServiceFixture
{
public:
    using t_adjust = std::function<void(standin::t_standin_options &)>;

    explicit StandinServiceFixture(bool http = false, t_adjust adjust = {})
        : m_http(http)
        , m_adjust(std::move(adjust))
    {
        start();
    }

    ~StandinServiceFixture() { service.reset(); }
    StandinServiceFixture(const StandinServiceFixture &) = delete;
    StandinServiceFixture &operator=(const StandinServiceFixture &) = delete;

    void start()
    {
        standin::t_standin_options options;
        options.port = 0;
        options.http = m_http;
        options.data_folder = data_folder().toStdString();
        options.log = [this](const std::string &line) { log.add(line); };
        if (m_adjust)
            m_adjust(options);
        service = std::make_unique<standin::t_standin_service>(options);
        service->password_iterations = 1000;
        std::string error;
        EXPECT_TRUE(service->start(error)) << error;
    }

    void restart()
    {
        service.reset();
        start();
    }

    QString data_folder() const { return m_folder.path() + QStringLiteral("/data"); }

    std::unique_ptr<INuvel> proxy()
    {
        return create_nuvel_service(QStringLiteral("127.0.0.1"), service->port(), !m_http, generous_service_time_out_ms, feedback);
    }

    bool register_member(const QString &name, const QString &password)
    {
        t_soap_member member;
        fill_member_registration(member, name, password);
        QString message;
        const bool registered = proxy()->exec_register_member(member, message);
        EXPECT_TRUE(registered) << message.toStdString();
        return registered;
    }

    // A fresh login's session; empty when refused.
    QString login(const QString &name, const QString &password, int *message_number = nullptr)
    {
        auto reply = proxy()->exec_login(name, password, QString(), 7, service->port());
        if (message_number)
            *message_number = reply ? reply->message_number : -1;
        return reply && reply->message_number == 0 ? reply->session_id : QString();
    }

private:
    // Declared first, so that it goes last.
    QTemporaryDir m_folder;
    bool m_http;
    t_adjust m_adjust;

public:
    t_server_log_lines log;
    t_recording_feedback feedback;
    std::unique_ptr<standin::t_standin_service> service;
};
