/*
 * Supplies an account that tests can log in and out without a password. log_in builds the account,
 * passes ownership to the server's login list and returns a plain pointer to it. logout adds the
 * account's name to a shared journal and then either refuses with a reason or asks the server to
 * log it out.
 */
#pragma once

#include "model/base_account.h"
#include "model/base_server.h"
#include "model/base_lists.h"

#include <QStringList>

#include <memory>

// A logged-in account that logs out (leaving its server's login list) or refuses, as a
// scripted account with open projects would.
class FakeAccount : public t_base_root_account
{
public:
    FakeAccount(const QString &name, QStringList *journal, bool refuses = false)
        : t_base_root_account({})
        , m_journal(journal)
        , m_refuses(refuses)
    {
        set_name(name);
    }

    static FakeAccount *log_in(t_base_server &server, const QString &name, QStringList *journal, bool refuses = false)
    {
        auto account = std::make_unique<FakeAccount>(name, journal, refuses);
        // The pointer is taken before ownership moves to the login list, so the caller can still
        // reach the account that the list now holds.
        FakeAccount *raw = account.get();
        server.logins()->add_login(std::move(account));
        return raw;
    }

    bool logout(QString &reason) override
    {
        // The name is written before the refusal check, so the journal records every logout
        // attempt, whether it is refused or carried out.
        m_journal->append(name());
        if (m_refuses) {
            reason = QStringLiteral("Please close projects before logging out : ") + name();
            return false;
        }
        QString error;
        return server()->logout(error, this);
    }
    void add_project_window(t_base_app *) override {}
    void remove_project_window(t_base_app *) override {}

private:
    QStringList *m_journal;
    bool m_refuses;
};
