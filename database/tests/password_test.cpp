#include "database/error.h"
#include "database/password.h"
#include "database/tests/testdb.h"
#include "platform/core/context.h"

#include <sqlite3.h>
#include <gtest/gtest.h>

using namespace zdb;

namespace {

// PBKDF2-HMAC-SHA256 of "секрет" with the salt 00 01 ... 0f, as the first books stored it: the bare
// key of 20,000 iterations.
const QByteArray kSalt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray kLegacyKey = QByteArray::fromHex("720cbffaed9751b260c3f91f1e9bda71ab9b1f7cd0d269f1cbbb52e35be72c7c");
// The same password and salt at 1,000 iterations.
const QByteArray kKey1000 = QByteArray::fromHex("e767598fceafb12853a83622797b90f6dcaaa0361f318ee8aa2b7347692d0aac");

// A context of the test's own in which new hashes get `n` iterations (0: the full count); the
// count goes with the context.
struct Iterations {
    explicit Iterations(int n) { setPasswordIterationsForTesting(n); }
    ScopedContext context;
};

} // namespace

TEST(Passwords, NewHashesNameTheirAlgorithmAndCount)
{
    {
        const Iterations full(0);
        const PasswordHash h = hashPassword("секрет");
        EXPECT_TRUE(h.hash.startsWith("pbkdf2-sha256$600000$")) << h.hash.constData();
        EXPECT_GE(kPasswordIterations, 600000);
        EXPECT_EQ(h.salt.size(), 16);
        EXPECT_TRUE(verifyPassword("секрет", h.salt, h.hash));
        EXPECT_FALSE(passwordNeedsRehash(h.hash));
    }
    const Iterations few(1000);
    const PasswordHash a = hashPassword("секрет"), b = hashPassword("секрет");
    EXPECT_EQ(a.hash.left(19), "pbkdf2-sha256$1000$");
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
    EXPECT_TRUE(verifyPassword("секрет", a.salt, a.hash));
    EXPECT_FALSE(verifyPassword("секрет", b.salt, a.hash));
    EXPECT_FALSE(verifyPassword("Секрет", a.salt, a.hash));
    EXPECT_FALSE(verifyPassword("", a.salt, a.hash));
    // A stored hash is checked with its own count, whatever new ones get.
    EXPECT_TRUE(verifyPassword("секрет", kSalt, "pbkdf2-sha256$1000$" + kKey1000.toBase64()));
    const Iterations more(2000);
    EXPECT_TRUE(verifyPassword("секрет", kSalt, "pbkdf2-sha256$1000$" + kKey1000.toBase64()));
    EXPECT_TRUE(passwordNeedsRehash("pbkdf2-sha256$1000$" + kKey1000.toBase64()));
}

TEST(Passwords, OldHashesVerifyAndAskToBeMadeAnew)
{
    EXPECT_TRUE(verifyPassword("секрет", kSalt, kLegacyKey));
    EXPECT_FALSE(verifyPassword("секреТ", kSalt, kLegacyKey));
    EXPECT_TRUE(passwordNeedsRehash(kLegacyKey));
}

TEST(Passwords, MalformedHashesNeverVerify)
{
    const QByteArray key = kKey1000.toBase64();
    const QByteArray rows[] = {
        "",
        kLegacyKey.left(31),
        "pbkdf2-sha256$0$" + key,
        "pbkdf2-sha256$-1000$" + key,
        "pbkdf2-sha256$x$" + key,
        "pbkdf2-sha256$1000$" + kKey1000.left(31).toBase64(),
        "pbkdf2-sha256$1000$" + key + "!",
        "pbkdf2-sha1$1000$" + key,
        "pbkdf2-sha256$1000$" + key + "$",
    };
    for (const QByteArray& hash : rows)
        EXPECT_FALSE(verifyPassword("секрет", kSalt, hash)) << hash.constData();
}

// A user of an early book logs on with the password of old: the logon succeeds, and only then is
// the hash made anew with the present count, under which the same password keeps working.
TEST(Passwords, AnOldHashIsMadeAnewAtTheNextGoodLogon)
{
    zdbtest::TestDatabase db(Engine::SQLite);
    // Read past the logon, which would itself make the hash anew.
    auto stored = [&] {
        PasswordHash h;
        {
            sqlite3* raw = nullptr;
            sqlite3_stmt* q = nullptr;
            if (sqlite3_open_v2(db.settings().file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
                && sqlite3_prepare_v2(raw, "SELECT salt, hash FROM users", -1, &q, nullptr) == SQLITE_OK
                && sqlite3_step(q) == SQLITE_ROW) {
                auto blob = [&](int column) {
                    return QByteArray(static_cast<const char*>(sqlite3_column_blob(q, column)),
                                      sqlite3_column_bytes(q, column));
                };
                h = {blob(0), blob(1)};
            }
            sqlite3_finalize(q);
            sqlite3_close(raw);
        }
        return h;
    };
    {
        auto conn = db.connect();
        ASSERT_NO_THROW(conn->statement("INSERT INTO users (name, salt, hash, is_admin) VALUES ('_иван', ?, ?, 1)")
                            .run({kSalt, kLegacyKey}));
    }
    ConnectionSettings s = db.settings();
    s.user = "_иван";
    s.password = "неверно";
    EXPECT_THROW(Connection::open(s), Error);
    EXPECT_EQ(stored().hash, kLegacyKey) << "a failed logon changes nothing";

    s.password = "секрет";
    EXPECT_NO_THROW(Connection::open(s));
    const PasswordHash made = stored();
    EXPECT_TRUE(made.hash.startsWith("pbkdf2-sha256$1000$")) << made.hash.constData();
    EXPECT_NE(made.salt, kSalt);
    EXPECT_NO_THROW(Connection::open(s));
    EXPECT_EQ(stored().hash, made.hash) << "a current hash stays as it is";
    s.password = "неверно";
    EXPECT_THROW(Connection::open(s), Error);
}
