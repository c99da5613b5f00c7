#pragma once

// The whole stand-in server on a free loopback port, for the benchmarks that run it in their
// own process.
#include "standin/accounts/account_store.h"
#include "standin/service/standin_service.h"

#include <QString>

#include <cstdlib>
#include <functional>
#include <memory>

// The server with its data in `data_folder` and its own options but what `adjust` changes; the
// benchmark ends when it does not start.
inline std::unique_ptr<standin::t_standin_service>
started_service(const QString &data_folder, const std::function<void(standin::t_standin_options &)> &adjust = {})
{
    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = data_folder.toStdString();
    if (adjust)
        adjust(options);
    auto service = std::make_unique<standin::t_standin_service>(options);
    service->password_iterations = 1000;
    std::string error;
    if (!service->start(error))
        std::abort();
    return service;
}

// The same with the member "bob" registered with `password` and logged in (`session`).
inline std::unique_ptr<standin::t_standin_service> service_with_member(const QString &data_folder,
                                                                        const QString &password, QString &session)
{
    auto service = started_service(data_folder);
    standin::t_member_fields member;
    member.name = QStringLiteral("bob");
    member.email_address = QStringLiteral("bob@example.org");
    standin::t_store_error store_error;
    if (!service->accounts().add_member(member, password, store_error))
        std::abort();
    session = service->accounts().login(member.name, password, 7).session_id;
    return service;
}
