#pragma once
// Salted password hashes of the single-file database's own users (PBKDF2 with HMAC-SHA-256).

#include <QByteArray>
#include <QString>

namespace zdb {

struct PasswordHash {
    QByteArray salt;
    QByteArray hash;
};

PasswordHash hashPassword(const QString& password);
bool verifyPassword(const QString& password, const QByteArray& salt, const QByteArray& hash);

} // namespace zdb
