/*
 * Turns an INI file into a Settings value, or throws std::runtime_error with a reason meant for
 * the person starting the server. loadSettings reads the [server] group first, then the connection
 * files it names, then the [books] group, and hands the result to checkSettings. Ranges of single
 * numbers are enforced while reading; checkSettings covers rules that span several settings. The
 * first problem found ends the load, so a caller never receives a half-filled Settings.
 */
#include "server/settings.h"

#include "database/server.h"
#include "platform/oledb/wire.h"

#include <QFile>
#include <QSettings>
#include <stdexcept>

namespace zserver {

namespace {

// Being noreturn lets callers go on without an else or a return: whatever follows a call runs only
// when the check passed.
[[noreturn]] void refuse(const QString& why)
{
    throw std::runtime_error(why.toStdString());
}

// An absent key yields `fallback` as it stands, without the test against `least`. Text such as
// "64k", or a number too large for int, fails toInt and is refused rather than replaced by the
// default.
int number(const QSettings& ini, const char* key, int fallback, int least)
{
    const QVariant v = ini.value(QLatin1String(key));
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const int n = v.toString().toInt(&ok);
    if (!ok || n < least)
        refuse(QStringLiteral("The setting '%1' is not a number of at least %2: '%3'.")
                   .arg(QLatin1String(key))
                   .arg(least)
                   .arg(v.toString()));
    return n;
}

// A time in whole seconds, at least one and at most a day, as milliseconds.
int seconds(const QSettings& ini, const char* key, int fallbackMs)
{
    // The default goes to seconds and back: 300000 ms becomes 300, then 300000 again, so defaults
    // must be whole seconds.
    const int n = number(ini, key, fallbackMs / 1000, 1);
    // Tested before multiplying: a day gives 86400000 ms, which still fits an int.
    if (n > 86400)
        refuse(QStringLiteral("The setting '%1' is over a day: %2.").arg(QLatin1String(key)).arg(n));
    return n * 1000;
}

// The connection string in a private file, for any book (each names its database).
zdb::ConnectionSettings connectionFile(const QString& path, const QString& what)
{
    // Comes before the open, so the contents of an exposed file are never read.
    checkPrivateFile(path, what);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("%1 '%2' cannot be read.").arg(what, path));
    zdb::ConnectionSettings s = zdb::parseLibpqSettings(QString::fromUtf8(file.readAll()).trimmed());
    s.engine = zdb::Engine::PostgreSQL;
    return s;
}

} // namespace

void checkPrivateFile(const QString& path, const QString& what)
{
    // Private is the only case that returns; the others throw, so Missing cannot fall through into
    // Exposed.
    switch (zdb::secretFileState(path)) {
    case zdb::SecretFile::Private: return;
    case zdb::SecretFile::Missing: refuse(QStringLiteral("%1 '%2' cannot be read.").arg(what, path));
    case zdb::SecretFile::Exposed:
        refuse(QStringLiteral("%1 '%2' may be read by others: it must belong to the server's user and be readable "
                              "by that user only (chmod 600).")
                   .arg(what, path));
    }
}

void checkSettings(const Settings& s)
{
    // tls() looks at the certificate alone, so a certificate without a key passes here and is
    // caught by the next check.
    if (!s.listen.isLoopback() && !s.tls())
        refuse(QStringLiteral("The server listens on %1, off this machine, without TLS: name a certificate and "
                              "a key in the settings.")
                   .arg(s.listen.toString()));
    if (s.certificate.isEmpty() != s.key.isEmpty())
        refuse(QStringLiteral("TLS needs both a certificate and a key."));
    // Room is left for the answer's framing: an answer at the limit still reaches the client.
    if (s.answerLimit > qint64(oledb::wire::kDefaultLimit) - (1 << 20))
        refuse(QStringLiteral("The setting 'answer_limit' (%1) is not below the client's message limit less 1 MiB.")
                   .arg(s.answerLimit));
    if (s.books.empty())
        refuse(QStringLiteral("The settings name no book to serve."));
    for (const auto& [name, database] : s.books)
        if (!zdb::isValidDatabaseName(database))
            refuse(QStringLiteral("The book '%1' names no valid database: '%2'.").arg(name, database));
}

Settings loadSettings(const QString& path)
{
    // QSettings reports no error for a missing file and would simply look empty, hence the
    // separate test.
    if (!QFile::exists(path))
        refuse(QStringLiteral("The settings file '%1' does not exist.").arg(path));
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        refuse(QStringLiteral("The settings file '%1' cannot be read.").arg(path));
    Settings s;
    ini.beginGroup(QStringLiteral("server"));
    const QString listen = ini.value(QStringLiteral("listen"), QStringLiteral("127.0.0.1")).toString();
    // setAddress parses a literal address and looks up no names, so "localhost" is refused.
    if (!s.listen.setAddress(listen))
        refuse(QStringLiteral("The listen address '%1' is not an address.").arg(listen));
    const int port = number(ini, "port", s.port, 1);
    // Tested while still an int: narrowed to quint16 first, 70000 would pass as 4464.
    if (port > 65535)
        refuse(QStringLiteral("The port %1 is not valid.").arg(port));
    s.port = quint16(port);
    s.certificate = ini.value(QStringLiteral("certificate")).toString();
    s.key = ini.value(QStringLiteral("key")).toString();
    s.pool = number(ini, "pool", s.pool, 1);
    // Needs s.pool already read: a pool of 4 defaults to a share of 2, and a pool of 1 to 1.
    s.userShare = number(ini, "user_share", std::max(1, s.pool / 2), 1);
    s.clients = number(ini, "clients", s.clients, 1);
    s.clientsPerAddress = number(ini, "clients_per_address", s.clientsPerAddress, 1);
    s.messageLimit = quint32(number(ini, "message_limit", int(s.messageLimit), 1024));
    s.answerLimit = number(ini, "answer_limit", int(s.answerLimit), 1024);
    s.logonTimeoutMs = seconds(ini, "logon_timeout_s", s.logonTimeoutMs);
    s.idleTransactionMs = seconds(ini, "idle_transaction_s", s.idleTransactionMs);
    s.borrowWaitMs = seconds(ini, "borrow_wait_s", s.borrowWaitMs);
    s.logonDelayMs = number(ini, "logon_delay_ms", s.logonDelayMs, 0);
    s.logonFailures = number(ini, "logon_failures", s.logonFailures, 1);
    s.logonWindowSecs = number(ini, "logon_window_s", s.logonWindowSecs, 1);
    s.scriptTimeoutMs = seconds(ini, "script_timeout_s", s.scriptTimeoutMs);
    const QString owner = ini.value(QStringLiteral("owner")).toString();
    const QString script = ini.value(QStringLiteral("script")).toString();
    ini.endGroup();
    if (owner.isEmpty())
        refuse(QStringLiteral("The settings name no owner's connection file ('owner')."));
    s.owner = connectionFile(owner, QStringLiteral("The owner's connection file"));
    if (!script.isEmpty()) {
        s.script = connectionFile(script, QStringLiteral("The script login's connection file"));
        // scriptLogin() goes by the user name, so a file without one would otherwise count as no
        // script login at all.
        if (s.script.user.isEmpty())
            refuse(QStringLiteral("The script login's connection file '%1' names no user.").arg(script));
    }
    ini.beginGroup(QStringLiteral("books"));
    for (const QString& name : ini.childKeys()) {
        const QString database = ini.value(name).toString();
        // An empty value means the database has the book's own name: "main=" serves database main.
        s.books[name] = database.isEmpty() ? name : database;
    }
    ini.endGroup();
    checkSettings(s);
    return s;
}

} // namespace zserver
