#pragma once

#include "recording_feedback.h"

#include "protocol/nuvel_proxy.h"
#include "protocol/service_errors.h"

#include <cstdint>
#include <memory>

// A client of a stand-in program on loopback through the IDE's own proxy, each call on a fresh
// connection as the IDE makes them. Not shared between threads: each thread has its own.
class t_standin_client
{
public:
    explicit t_standin_client(std::uint16_t port) : m_port(port) {}

    std::unique_ptr<INuvel> service()
    {
        return create_nuvel_service(QStringLiteral("127.0.0.1"), m_port, true, call_limit_ms, m_feedback);
    }

    // The session of the member; empty when the login was refused or failed.
    QString login(const QString &name, const QString &password)
    {
        try {
            const auto reply = service()->exec_login(name, password, QString(), 7, m_port);
            return reply && reply->message_number == 0 ? reply->session_id : QString();
        } catch (const t_service_error &) {
            return {};
        }
    }

private:
    static constexpr int call_limit_ms = 120000;

    std::uint16_t m_port;
    t_recording_feedback m_feedback;
};
