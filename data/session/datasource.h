#pragma once
// The one connection of the process to one database: opened from a data link with a logon, its
// global session and transaction, the switch to pooled sessions, named application locks, and the
// system parameters of the open database.

#include "base/foundation/elementtype.h"
#include "data/session/applocks.h"
#include "data/session/sysparams.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/oledb/provider.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace zdb {
struct VersionNotes;
}

class CIDataSource {
public:
    struct SERVER_INFO {
        QString Name;
        QString Info;
        QString Description;
        COleDateTime Date;
        COleCurrency Size;
    };

    enum : DWORD { ModeAdmin = 2, ModePayroll = 8 };

    bool PooledOpen = false;
    bool Pooled = false;
    QString InitString; // without the password, which is kept sealed apart
    CSealedSecret InitPassword;
    DWORD Mode = 0;
    QString UserName;
    CDBSysParams SysParams;
    COleDateTime OpenTime;
    std::unique_ptr<oledb::DataSource> DataSource;
    bool Integrated = false;
    bool CredentialsGiven = false;
    QString LogonUser;
    QString LogonPassword;
    oledb::Session Session;
    // The row versions the program loaded from the open book, shared by every connection it
    // opens to it, so that a save on a pooled session names what another one loaded.
    std::shared_ptr<zdb::VersionNotes> VersionNotes;

    CIDataSource();
    virtual ~CIDataSource();

    bool Open(const QString& udlPath);
    void Close();
    bool IsOpen() const;

    static bool Logon() { return true; }
    static bool CheckSecurityOn() { return true; }
    static bool LogonDebug() { return Logon(); }
    static bool TurnOffSecurity() { return false; }
    // Asks the program to restart so that protection takes effect (the user is asked first).
    static void TurnOnSecurityAndRestart();

    // Checks a user name and password of the open book as the logon does, on a connection of its
    // own that closes at once; nothing is shown. False as well for a book that keeps no users of
    // its own, which is open to whoever holds its file but to nobody elsewhere.
    bool CheckLogon(const QString& user, const QString& password) const;
    // The open book's link for another of its users (empty when no book is open or no name is
    // given), and the program's own link with its password, for connections of their own.
    QString UserLink(const QString& user, const QString& password) const;
    QString ProgramLink() const;
    // Whether the logon rules forbid the session's user to log on (bit 1 of the restriction
    // word); a failure of the query is thrown.
    static bool IsLogonForbidden(oledb::Session& session);

    bool BeginTransaction();
    bool CommitTransaction();
    bool Rollback();
    void SetConnectionPool();
    // The saved connection string with its password, for the connections of pooled mode.
    QString PooledInitString() const;
    // A script's own connection object on the same database, opened; the caller owns the
    // reference. Null when the data source is not open or the object cannot be made (reported);
    // a refused opening is thrown as the object's dispatch exception.
    IDispatch* GetADOConnectionDispatch();

    // The procedure's answer: 0 taken (released), negative when not: -1 while another session
    // holds the lock, kLockFailed (-999) when the call failed (reported) or the lock is not held.
    int Lock(const QString& name);
    int Unlock(const QString& name);
    bool GetServerInfo(SERVER_INFO& info);
    void GetUserGroups(QStringList& groups);
    void GetUserGroups(QStringList& groups, const QString& user);

    bool LoadProtectedPeriod();
    // The current user's rights and access lists (kept across Close; reloaded at the next opening).
    // They belong to the access area (data/access: extGetRights, extGetAcl), which defines these.
    bool LoadUserRights();
    bool LoadACL();
    bool ReloadACL(ElementType type);
    void ClearACL();
    bool LoadAclFlags(ElementType type, long id, DWORD& word);
    bool CheckDBVersion();
    bool CheckPayrollDBVersion();

private:
    bool connect(const QString& udlPath);
};

CIDataSource* extGetIDataSource();
bool extIsAdminMode();
oledb::Session& extGetSession2();
bool DB_ClearProtocolDays(oledb::Session& session);
