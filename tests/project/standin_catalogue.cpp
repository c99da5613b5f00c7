#include "standin_catalogue.h"

#include "pulled_catalogue.h"
#include "service/service_fixture.h"

#include "model/catalogue/installed_data.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

QString standin_catalogue_folder()
{
    // Static, so the folder and its contents last until the test program ends.
    static QTemporaryDir folder;
    static bool pulled = false;
    const QString cache = folder.filePath(QStringLiteral("cache"));
    if (pulled)
        return cache;
    StandinServiceFixture standin;
    EXPECT_TRUE(standin.register_member(QStringLiteral("alice"), QStringLiteral("Secret_pw_1")));
    t_soap_session session;
    session.name = standin.login(QStringLiteral("alice"), QStringLiteral("Secret_pw_1"));
    QString error;
    pulled = pull_catalogue_into(*standin.proxy(), session, cache, error);
    EXPECT_TRUE(pulled) << error.toStdString();
    return cache;
}

std::unique_ptr<t_installed_data> load_standin_catalogue()
{
    // Messages from the container are dropped.
    auto catalogue = std::make_unique<t_installed_data>([](const QString &) {});
    catalogue->create_lists(standin_catalogue_folder());
    QString error;
    if (!catalogue->load_all(error)) {
        ADD_FAILURE() << "the stand-in's catalogue does not load: " << error.toStdString();
        return nullptr;
    }
    return catalogue;
}
