#include "database/password.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace zdb {

namespace {

constexpr int kIterations = 20000;
constexpr int kLength = 32;

QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt)
{
    // One block of PBKDF2 suffices: the key is as long as the hash.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < kIterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < out.size(); ++k)
            out[k] = char(out[k] ^ u[k]);
    }
    return out.left(kLength);
}

} // namespace

PasswordHash hashPassword(const QString& password)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return {salt, pbkdf2(password.toUtf8(), salt)};
}

bool verifyPassword(const QString& password, const QByteArray& salt, const QByteArray& hash)
{
    const QByteArray got = pbkdf2(password.toUtf8(), salt);
    if (got.size() != hash.size())
        return false;
    unsigned char diff = 0; // compares every byte, so the time tells nothing
    for (int i = 0; i < got.size(); ++i)
        diff |= static_cast<unsigned char>(got[i] ^ hash[i]);
    return diff == 0;
}

} // namespace zdb
