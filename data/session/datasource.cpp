#include "data/session/datasource.h"
#include "data/session/threaduser.h"

#include "data/session/bookcaches.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/messages.h"
#include "data/session/oledbexception.h"
#include "data/session/openerror.h"
#include "data/session/psession.h"
#include "platform/core/context.h"
#include "platform/com/dispatchdriver.h"
#include "platform/oledb/adoclasses.h"
#include "platform/oledb/command.h"
#include "platform/oledb/connstring.h"
#include "platform/oledb/udl.h"
#include "database/connection.h"

namespace datasource {

COleDateTime nullDate()
{
    COleDateTime d;
    d.SetStatus(COleDateTime::null);
    return d;
}

// The restriction word's rows of "{call bp_user_loadrights}" and its bit that forbids the logon.
constexpr qint16 kUserFlagsKind = -5;
constexpr DWORD kLogonForbidden = 0x1;

QString systemUserName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name.left(1000);
}

void closeConnections(CIDataSource& ds)
{
    extGetAppLockHolder().Close();
    ds.Session.Close();
    if (ds.DataSource)
        ds.DataSource->Close();
    ds.DataSource.reset();
    ds.PooledOpen = false;
}

} // namespace datasource

CDbOpenError& extGetDbOpenError()
{
    return zemState<CDbOpenError>();
}

CIDataSource::CIDataSource() : OpenTime(datasource::nullDate()) {}

CIDataSource::~CIDataSource()
{
    // The connections go with the data source (a context that ends closes its book); its caches
    // go when the next book opens.
    Session.Close();
    if (DataSource)
        DataSource->Close();
}

bool CIDataSource::IsOpen() const
{
    return Pooled ? PooledOpen : DataSource != nullptr;
}

void CIDataSource::Close()
{
    // The caches go first: a cached object may still give back what it holds in the book.
    if (IsOpen())
        ReleaseBookCaches();
    datasource::closeConnections(*this);
}

bool CIDataSource::connect(const QString& udlPath)
{
    // With credentials handed over (automation) nothing is shown: the reason is kept for the
    // caller instead.
    const bool silent = CredentialsGiven;
    QString& kept = extGetDbOpenError().Text;
    kept.clear();
    const auto tell = [&](const QString& text) {
        kept = text;
        if (!silent)
            DbShowMessage(text, DbMessageIcon::None);
    };
    // A single-file book whose link names no user opens for its owner while it has no users of
    // its own; once it has, the owner's logon is refused and the attempts ask for a name and
    // password.
    bool askLogon = false;
    QString typedUser; // a retry after a wrong password shows the name typed
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const oledb::UdlResult udl = oledb::ReadUdlFile(udlPath);
        if (udl.hr == STG_E_FILENOTFOUND) {
            tell(DbFormatString(IDS_DB_FILE_NOT_FOUND, udlPath));
            return false;
        }
        if (FAILED(udl.hr)) {
            tell(DbFormatString(IDS_DB_CANNOT_CONNECT, udl.error));
            return false;
        }
        auto cs = oledb::ConnectionString::parse(udl.initString);
        if (!oledb::DataSource::IsKnownProvider(cs->provider())) {
            // Told before any logon is asked for: no password can make it work.
            tell(DbFormatString(IDS_DB_CANNOT_CONNECT,
                                QStringLiteral("The provider '%1' is not known. Use SQLite, PostgreSQL or Zemvik Server.")
                                    .arg(cs->provider())));
            return false;
        }
        // Credentials handed over are used even where the link would log on as the file's owner.
        Integrated = cs->integratedSecurity() && !askLogon && !CredentialsGiven;
        if (!Integrated) {
            if (!CredentialsGiven) {
                QString user = typedUser, password;
                const auto& logon = extGetDbHooks().logon;
                if (!logon || !logon(user, password))
                    return false; // cancelled: no message
                typedUser = user;
                LogonUser = user.left(128);
                LogonPassword = password.left(128);
            }
            cs->remove(QStringLiteral("Integrated Security"));
            cs->set(QStringLiteral("User ID"), LogonUser);
            cs->set(QStringLiteral("Password"), LogonPassword);
        }
        const QString init = cs->toString();
        LogonPassword.clear(); // handed on; not kept
        auto source = std::make_unique<oledb::DataSource>();
        try {
            source->Initialize(init);
        } catch (const oledb::Exception& e) {
            if (e.hr() == STG_E_FILENOTFOUND) {
                tell(DbFormatString(IDS_DB_FILE_NOT_FOUND, cs->value(QStringLiteral("Data Source"))));
                return false;
            }
            if (e.hr() == oledb::DB_SEC_E_AUTH_FAILED && Integrated) {
                // The owner's link of a book that has users now: the logon is asked for without
                // a word, and the user still has three tries at it.
                askLogon = true;
                Close();
                --attempt;
                continue;
            }
            if (e.hr() == oledb::DB_SEC_E_AUTH_FAILED) {
                tell(DbLoadString(IDS_DB_BAD_LOGON));
                if (silent)
                    return false; // the same credentials would fail again
                askLogon = true;
                Close();
                continue;
            }
            tell(DbFormatString(IDS_DB_CANNOT_CONNECT, e.description()));
            return false;
        }
        DataSource = std::move(source);
        return true;
    }
    return false;
}

bool CIDataSource::Open(const QString& udlPath)
{
    // Nothing cached from a book that went without a close (its context ended) is seen in this one.
    ReleaseBookCaches();
    CDbWaitCursor wait;
    CDbStatusMessage status(DbLoadString(IDS_DB_OPENING));
    if (!connect(udlPath))
        return false;
    const bool opened = DbReported(false, [&] {
        Session.Open(*DataSource);
        VersionNotes = std::make_shared<zdb::VersionNotes>();
        Session.connection().shareVersionNotes(VersionNotes);
        return true;
    });
    if (!opened) {
        Close();
        return false;
    }
    const long admin = DbReported(0L, [&] {
        oledb::Command cmd(Session, QStringLiteral("{? = call bp_user_isadmin}"));
        cmd.Execute();
        return long(cmd.GetOutputI4(1));
    });
    if (admin == 1)
        Mode |= ModeAdmin;
    else
        Mode &= ~DWORD(ModeAdmin);
    if (!SysParams.Load(Session) || !CheckDBVersion() || ((Mode & ModePayroll) && !CheckPayrollDBVersion())) {
        Close();
        return false;
    }
    // Pruning the change log is the administrator's: a clerk's logon leaves it as it is.
    if (Mode & ModeAdmin)
        DB_ClearProtocolDays(Session);
    UserName = Integrated ? datasource::systemUserName() : LogonUser;
    OpenTime = COleDateTime::GetCurrentTime();
    return true;
}

void CIDataSource::TurnOnSecurityAndRestart()
{
    if (!Logon())
        return;
    if (const auto& restart = extGetDbHooks().restart)
        restart(true);
}

QString CIDataSource::UserLink(const QString& user, const QString& password) const
{
    if (!IsOpen() || user.isEmpty())
        return QString();
    // The open book's link, without its password (kept apart once sessions are pooled).
    const QString link = !InitString.isEmpty() ? InitString
                         : DataSource          ? DataSource->GetInitializationString(false)
                                               : QString();
    auto cs = oledb::ConnectionString::parse(link);
    if (!cs)
        return QString();
    cs->remove(QStringLiteral("Integrated Security"));
    cs->set(QStringLiteral("User ID"), user.left(128));
    cs->set(QStringLiteral("Password"), password.left(128));
    return cs->toString();
}

QString CIDataSource::ProgramLink() const
{
    if (!IsOpen())
        return QString();
    if (Pooled)
        return PooledInitString();
    return DataSource && DataSource->IsOpen() ? DataSource->GetInitializationString(true) : QString();
}

bool CIDataSource::IsLogonForbidden(oledb::Session& session)
{
    oledb::Command cmd(session, QStringLiteral("{call bp_user_loadrights}"));
    oledb::Rowset rs = cmd.Execute();
    while (rs.MoveNext() == S_OK)
        if (rs.GetI2(1) == datasource::kUserFlagsKind && (DWORD(rs.GetI4(3)) & datasource::kLogonForbidden))
            return true;
    return false;
}

// The logon rules hold as in the program: a user whose logon the book forbids is refused too.
bool CIDataSource::CheckLogon(const QString& user, const QString& password) const
{
    const QString link = UserLink(user, password);
    if (link.isEmpty())
        return false;
    oledb::DataSource probe;
    try {
        probe.Initialize(link);
        if (!probe.connection() || !probe.connection()->passwordChecked())
            return false;
        oledb::Session session;
        session.Open(probe);
        if (IsLogonForbidden(session))
            return false;
    } catch (const oledb::Exception&) {
        return false;
    }
    return true;
}

bool CIDataSource::BeginTransaction()
{
    return Session.StartTransaction() == S_OK;
}

bool CIDataSource::CommitTransaction()
{
    return Session.Commit() == S_OK;
}

bool CIDataSource::Rollback()
{
    return Session.Abort() == S_OK;
}

void CIDataSource::SetConnectionPool()
{
    Pooled = true;
    if (!DataSource || !DataSource->IsOpen())
        return;
    const QString init = DataSource->GetInitializationString(true);
    if (init.isEmpty())
        return;
    InitString = DataSource->GetInitializationString(false);
    InitPassword.Seal(oledb::ConnectionString::parse(init)->value(QStringLiteral("Password")));
    datasource::closeConnections(*this); // the book stays open, now on pooled sessions: its caches stay
    PooledOpen = true;
}

namespace datasource {

int lockCall(const QString& command, const QString& name)
{
    return DbReported(kLockFailed, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), command);
        cmd.SetOutputI4(1, -1);
        cmd.SetWStr(2, name, 512);
        cmd.Execute();
        return int(cmd.GetOutputI4(1));
    });
}

void appendGroups(QStringList& groups, oledb::Rowset& rs, oledb::DBLENGTH bytes)
{
    while (rs.MoveNext() == S_OK) {
        QString name = rs.GetWStr(1, bytes);
        if (name.isEmpty())
            continue;
        if (name.startsWith(u'_'))
            name.remove(0, 1);
        groups << name;
    }
}

} // namespace datasource

QString CIDataSource::PooledInitString() const
{
    auto cs = oledb::ConnectionString::parse(InitString);
    if (!cs)
        return InitString;
    if (!InitPassword.IsEmpty())
        cs->set(QStringLiteral("Password"), InitPassword.Open());
    return cs->toString();
}

IDispatch* CIDataSource::GetADOConnectionDispatch()
{
    const QString init = ProgramLink();
    if (init.isEmpty())
        return nullptr;
    RegisterAdoClasses();
    COleDispatchDriver connection;
    HRESULT hr = S_OK;
    if (!connection.CreateDispatch(QStringLiteral("{00000514-0000-0010-8000-00AA006D2EA4}"), &hr)) {
        DbShowMessage(DbFormatString(IDS_DB_NO_ADO_CONNECTION, QString::number(quint32(hr), 16).rightJustified(8, u'0')),
                      DbMessageIcon::Error);
        return nullptr;
    }
    static const BYTE params[] = VTS_BSTR VTS_BSTR VTS_BSTR VTS_I4;
    const std::u16string text = init.toStdU16String();
    connection.InvokeHelper(10, DISPATCH_METHOD, VT_EMPTY, nullptr, params, text.c_str(), u"", u"", LONG(-1));
    return connection.DetachDispatch();
}

// In pooled mode the locks are held on a connection kept for them: a pooled unit's own connection
// ends with the unit, and answering 1 without a lock would let two users change one object.
int CIDataSource::Lock(const QString& name)
{
    if (Pooled)
        return extGetAppLockHolder().Lock(PooledInitString(), name);
    return datasource::lockCall(QStringLiteral("{? = call bp_applock} ?"), name);
}

int CIDataSource::Unlock(const QString& name)
{
    if (Pooled)
        return extGetAppLockHolder().Unlock(name);
    return datasource::lockCall(QStringLiteral("{? = call bp_appunlock} ?"), name);
}

bool CIDataSource::GetServerInfo(SERVER_INFO& info)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_srv_info}"));
        oledb::Rowset rs = cmd.Execute();
        while (rs.MoveNext() == S_OK) {
            info.Name = rs.GetWStr(1, 256);
            info.Info = rs.GetWStr(2, 256);
            info.Description = rs.GetWStr(3, 2048);
            VARIANT v{};
            rs.GetVariant(4, &v);
            info.Date = COleDateTime(v);
            VariantClear(&v);
            rs.GetVariant(5, &v);
            info.Size = COleCurrency(v);
            VariantClear(&v);
        }
        return true;
    });
}

void CIDataSource::GetUserGroups(QStringList& groups)
{
    const bool ok = DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_user_getgroups}"));
        oledb::Rowset rs = cmd.Execute();
        datasource::appendGroups(groups, rs, 256);
        return true;
    });
    if (!ok)
        groups.clear();
}

void CIDataSource::GetUserGroups(QStringList& groups, const QString& user)
{
    const bool ok = DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_user_getgroups2} ?"));
        cmd.SetWStr(1, user, 258);
        oledb::Rowset rs = cmd.Execute();
        datasource::appendGroups(groups, rs, 258);
        return true;
    });
    if (!ok)
        groups.clear();
}

bool CIDataSource::LoadProtectedPeriod()
{
    // Read into a copy: when the load fails, the period known so far stays in force, so that a
    // database error never lifts the protection of closed periods.
    CDBSysParams loaded;
    const bool ok = DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_sysperiod_load}"));
        oledb::Rowset rs = cmd.Execute();
        while (rs.MoveNext() == S_OK)
            loaded.StoreRow(rs);
        return true;
    });
    if (!ok)
        return false;
    SysParams.StartDate = loaded.StartDate;
    SysParams.EndDate = loaded.EndDate;
    return true;
}

namespace datasource {

// The steps both gates share: a database without the label is not ours, the expected number
// opens silently, a newer one opens after a warning, an older one is refused.
bool versionGate(const QString& label, long number, long expected, unsigned notOurs, unsigned newer, unsigned older)
{
    if (label.isEmpty()) {
        DbShowMessage(DbLoadString(notOurs), DbMessageIcon::Error);
        return false;
    }
    if (number == expected)
        return true;
    if (number > expected) {
        DbShowMessage(DbLoadString(newer), DbMessageIcon::Information);
        return true;
    }
    DbShowMessage(DbFormatString(older, QString::number(number), QString::number(expected)), DbMessageIcon::Question);
    return false;
}

} // namespace datasource

bool CIDataSource::CheckDBVersion()
{
    const CDBSysParams& p = SysParams;
    if (p.Version == QLatin1String("4.0")) {
        DbShowMessage(DbLoadString(IDS_DB_VERSION_40), DbMessageIcon::None);
        return false;
    }
    if (p.Version == QLatin1String("6.0")) {
        DbShowMessage(DbLoadString(IDS_DB_VERSION_60), DbMessageIcon::None);
        return false;
    }
    return datasource::versionGate(p.Version, p.VersionNo, 404, IDS_DB_NOT_OURS, IDS_DB_NEWER, IDS_DB_OLDER);
}

bool CIDataSource::CheckPayrollDBVersion()
{
    return datasource::versionGate(SysParams.VersionP, SysParams.VersionPNo, 233, IDS_DB_PAYROLL_NOT_OURS,
                                   IDS_DB_PAYROLL_NEWER, IDS_DB_PAYROLL_OLDER);
}

CIDataSource* extGetIDataSource()
{
    return &zemState<CIDataSource>();
}

bool extIsAdminMode()
{
    if (const CThreadUser* user = CThreadUser::Current())
        return user->Admin;
    return (extGetIDataSource()->Mode & CIDataSource::ModeAdmin) != 0;
}

oledb::Session& extGetSession2()
{
    return extGetIDataSource()->Session;
}

bool DB_ClearProtocolDays(oledb::Session& session)
{
    return DB_ExecProcOnSession(u"{call bp_log_cleardays}", session);
}
