// The kept password digest is PBKDF2 with HMAC-SHA-256, so that digests made before, and by
// any other implementation of it, still match.
#include "standin/accounts/password_hash.h"

#include <gtest/gtest.h>

namespace {

struct t_vector
{
    const char *password;
    const char *salt;
    int iterations;
    const char *digest; // hexadecimal, the first 32 bytes
};

TEST(StandinPasswordHash, MatchesPbkdf2WithHmacSha256)
{
    // Published vectors of PBKDF2-HMAC-SHA256.
    const t_vector vectors[] = {
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const t_vector &vector : vectors) {
        SCOPED_TRACE(vector.iterations);
        standin::t_password_hash kept;
        kept.salt = vector.salt;
        kept.hash = QByteArray::fromHex(vector.digest);
        kept.iterations = vector.iterations;
        EXPECT_TRUE(kept.matches(QString::fromUtf8(vector.password)));
        EXPECT_FALSE(kept.matches(QStringLiteral("Password")));
    }
}

TEST(StandinPasswordHash, AMadeDigestMatchesItsPasswordAlone)
{
    const standin::t_password_hash made = standin::t_password_hash::make(QStringLiteral("Grüße_aus_Köln_7"), 1000);
    EXPECT_EQ(made.salt.size(), standin::t_password_hash::salt_bytes);
    EXPECT_EQ(made.hash.size(), standin::t_password_hash::hash_bytes);
    EXPECT_TRUE(made.matches(QStringLiteral("Grüße_aus_Köln_7")));
    EXPECT_FALSE(made.matches(QStringLiteral("Grüsse_aus_Köln_7")));
    EXPECT_FALSE(standin::t_password_hash{}.matches(QString()));
}

} // namespace
