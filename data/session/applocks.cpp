/*
 * Takes and releases named locks through procedures called on one session, which the first Lock
 * opens and later calls reuse until Close. Lock and Unlock both go through Call, and DbReported
 * turns a failure into kLockFailed. The name of a lock's holder is asked on a CPSession instead,
 * apart from the kept one. CSealedSecret masks text with a key made once per process, so only the
 * process that sealed a text can open it.
 */
#include "data/session/applocks.h"

#include "platform/core/context.h"

#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "database/connection.h"
#include "database/error.h"
#include "platform/oledb/command.h"

#include <QRandomGenerator>

CAppLockHolder& extGetAppLockHolder()
{
    return zemState<CAppLockHolder>();
}

QString extGetLockHolderName(const QString& name)
{
    return DbReported(QString(), [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_applock_holder} ?"));
        cmd.SetWStr(1, name, 512);
        oledb::Rowset rs = cmd.Execute();
        return rs.MoveNext() == S_OK ? rs.GetWStr(1, 256) : QString();
    });
}

int CAppLockHolder::Lock(const QString& initString, const QString& name)
{
    return DbReported(kLockFailed, [&] {
        if (!m_session) {
            // Both objects reach the members only after Initialize and Open succeed; a throw
            // leaves m_session null, and the next Lock tries again.
            auto source = std::make_unique<oledb::DataSource>();
            source->Initialize(initString);
            auto session = std::make_unique<oledb::Session>();
            session->Open(*source);
            m_source = std::move(source);
            m_session = std::move(session);
        }
        return Call(QStringLiteral("{? = call bp_applock} ?"), name);
    });
}

int CAppLockHolder::Unlock(const QString& name)
{
    if (!m_session)
        return kLockFailed; // nothing is held
    return DbReported(kLockFailed, [&] { return Call(QStringLiteral("{? = call bp_appunlock} ?"), name); });
}

int CAppLockHolder::Call(const QString& command, const QString& name)
{
    oledb::Command cmd(*m_session, command);
    // Marker 1 is the procedure's return value, so the name goes into marker 2.
    cmd.SetOutputI4(1, -1);
    cmd.SetWStr(2, name, 512);
    cmd.Execute();
    return cmd.GetOutputI4(1);
}

void CAppLockHolder::CheckLink()
{
    if (!m_session)
        return;
    DbReported(false, [&] {
        try {
            m_session->connection().checkLink();
        } catch (const zdb::Error& e) {
            if (e.sqlState() == QLatin1String(zdb::kLocksLostSqlState))
                throw oledb::Exception(E_FAIL, oledb::IID_IOpenRowset, e.text(), e.sqlState());
        }
        return true;
    });
}

void CAppLockHolder::Close()
{
    // The session goes before the source it was opened on.
    if (m_session)
        m_session->Close();
    if (m_source)
        m_source->Close();
    m_session.reset();
    m_source.reset();
}

namespace {

const QByteArray& processKey()
{
    static const QByteArray key = [] {
        QByteArray k(64, '\0');
        // fillRange counts 32-bit words: 64 / 4 = 16.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(k.data()), k.size() / 4);
        return k;
    }();
    return key;
}

// XOR undoes itself, so the same function masks and unmasks. The key repeats: byte 64 meets key
// byte 0 again.
QByteArray mask(QByteArray data)
{
    const QByteArray& key = processKey();
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(data[i] ^ key[i % key.size()]);
    return data;
}

} // namespace

void CSealedSecret::Seal(const QString& secret)
{
    m_data = mask(secret.toUtf8());
}

QString CSealedSecret::Open() const
{
    return QString::fromUtf8(mask(m_data));
}
