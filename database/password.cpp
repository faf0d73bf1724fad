#include "database/password.h"

#include "database/libcrypto.h"
#include "platform/core/context.h"

#include <QList>
#include <QRandomGenerator>

#include <atomic>

namespace zdb {

namespace {

constexpr int kLength = 32;
constexpr int kLegacyIterations = 20000;
constexpr char kAlgorithm[] = "pbkdf2-sha256";

std::atomic<qint64> g_iterationsRun{0};

// The iterations new hashes get in a context: the full count unless a test lowers it in its own.
// A stored hash names its own count, so what is set here never stops one from verifying.
struct PasswordCost {
    std::atomic<int> iterations{kPasswordIterations};
};

std::atomic<int>& newHashIterations()
{
    return zemState<PasswordCost>().iterations;
}

QByteArray pbkdf2(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray utf8 = password.toUtf8();
    g_iterationsRun += iterations;
    QByteArray key(kLength, '\0');
    const Libcrypto& crypto = libcrypto();
    if (crypto.PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                                 reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                                 crypto.EVP_sha256(), kLength, reinterpret_cast<unsigned char*>(key.data()))
        != 1)
        return {}; // matches no stored key
    return key;
}

// A stored hash read back: its algorithm's count and key; iterations 0 when it reads as nothing.
struct Stored {
    int iterations = 0;
    QByteArray key;
    bool legacy = false;
};

Stored parse(const QByteArray& hash)
{
    const QList<QByteArray> parts = hash.split('$');
    if (parts.size() == 3 && parts[0] == kAlgorithm) {
        bool ok = false;
        const int iterations = parts[1].toInt(&ok);
        const auto key = QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
        if (ok && iterations > 0 && key && key.decoded.size() == kLength)
            return {iterations, key.decoded, false};
        return {};
    }
    if (hash.size() == kLength)
        return {kLegacyIterations, hash, true};
    return {};
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0; // compares every byte, so the time tells nothing
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

PasswordHash hashPassword(const QString& password)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const int iterations = newHashIterations().load();
    const QByteArray key = pbkdf2(password, salt, iterations);
    return {salt, QByteArray(kAlgorithm) + '$' + QByteArray::number(iterations) + '$' + key.toBase64()};
}

bool verifyPassword(const QString& password, const QByteArray& salt, const QByteArray& hash)
{
    const Stored stored = parse(hash);
    if (stored.iterations == 0)
        return false;
    return sameBytes(pbkdf2(password, salt, stored.iterations), stored.key);
}

bool passwordNeedsRehash(const QByteArray& hash)
{
    const Stored stored = parse(hash);
    return stored.legacy || stored.iterations < newHashIterations().load();
}

qint64 passwordIterationsRun()
{
    return g_iterationsRun.load();
}

void setPasswordIterationsForTesting(int iterations)
{
    newHashIterations() = iterations > 0 ? iterations : kPasswordIterations;
}

} // namespace zdb
