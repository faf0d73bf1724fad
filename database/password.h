#pragma once
// Salted password hashes of the single-file database's own users (PBKDF2 with HMAC-SHA-256).
//
// Each stored hash names its algorithm and iteration count ("pbkdf2-sha256$600000$" and the key
// in base64), so that the count can grow with the years. The first books stored a bare 32-byte key
// of 20,000 iterations with nothing beside it: such a hash still verifies, and is made anew at the
// user's next successful logon, as is any hash of fewer iterations than new ones get.

#include <QByteArray>
#include <QString>

namespace zdb {

// Iterations of new hashes.
constexpr int kPasswordIterations = 600000;

struct PasswordHash {
    QByteArray salt;
    QByteArray hash;
};

// Both load the crypto library at their first call (database/libcrypto.h) and throw Error when it
// cannot be loaded.
PasswordHash hashPassword(const QString& password);
bool verifyPassword(const QString& password, const QByteArray& salt, const QByteArray& hash);

// Whether a hash that verified should be replaced by a new one: an older form, or fewer iterations.
bool passwordNeedsRehash(const QByteArray& hash);

// Tests only: the iterations of PBKDF2 run in this process so far, so that a test can tell that two
// logons did the same work without timing them.
qint64 passwordIterationsRun();

// Tests only: new hashes made in the current context (platform/core/context.h) get `iterations`, so
// that the tests stay fast; 0 restores the default. A test sets it in the context it runs in.
void setPasswordIterationsForTesting(int iterations);

} // namespace zdb
