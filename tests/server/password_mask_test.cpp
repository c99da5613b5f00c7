// The mask an account keeps of the password it logged in with finds the password again in a
// server's text exactly where the immediate redaction finds it.
#include "server/password_redaction.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordMask, MasksWhatTheRedactionMasks)
{
    struct Case
    {
        const char *password;
        const char *text;
        const char *masked;
    };
    const Case cases[] = {
        {"Open_sesame_7", "Open_sesame_7@example.org", "********@example.org"},
        {"Open_sesame_7", "Open_sesame_7 and Open_sesame_7", "******** and ********"},
        {"Open_sesame_7", "open_sesame_7", "open_sesame_7"},
        {"Open_sesame_7", "Open_sesame_", "Open_sesame_"},
        {"aa", "aaa", "********a"},
        {"Open_sesame_7", "xOpen_sesame_7", "x********"},
        {"Open_sesame_7", "Open_sesame_7Open_sesame_7!", "****************!"},
        {"pass", "pas", "pas"},
        {"**", "a ** b", "a [hidden] b"},
        {"", "anything", "anything"},
        {"pass", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString password = QString::fromUtf8(c.password);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(t_password_mask(password).masked(text), QString::fromUtf8(c.masked));
        EXPECT_EQ(redact_password(text, password), QString::fromUtf8(c.masked));
    }
    EXPECT_EQ(t_password_mask().masked(QStringLiteral("text")), "text");
}

} // namespace
