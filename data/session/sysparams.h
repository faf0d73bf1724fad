#pragma once
// The system parameters of the open database and their writers.

#include "data/session/conventions.h"
#include "platform/core/datetime.h"

#include <QString>

namespace oledb {
class Session;
class Rowset;
} // namespace oledb

class CDBSysParams {
public:
    QString Version;
    long VersionNo = 0;
    QString VersionP;
    long VersionPNo = 0;
    COleDateTime StartDate;
    COleDateTime EndDate;
    long MyCompany = 0;
    long DefaultPlan = 0;
    QString DocTitles;
    bool WebInterface = false;
    CSet<long> BankAccounts;
    CSet<long> CashAccounts;
    bool LogOn = false;
    bool LogDocOn = false;
    long LogDays = 30;

    CDBSysParams();

    // Runs on the session being opened; false on a failure (reported).
    bool Load(oledb::Session& session);
    void Clear();

    bool SaveSrartEnd();
    bool WriteTitles(const QString& titles);
    bool WriteProjectName(const QString& name);
    bool SetMyCompany(long id);
    bool SetDefaultPlan(long id);
    bool WriteAccounts();
    bool WriteLogMode(bool log, long days, bool logDocuments);
    bool IsAccountBank(long id) const { return BankAccounts.Lookup(id); }
    bool IsAccountCash(long id) const { return CashAccounts.Lookup(id); }

    // Stores one row of the parameter procedures by its name.
    void StoreRow(const oledb::Rowset& rs);

    // Account lists: "12,15" -> ids (pieces that are not numbers count 0 and are skipped) and
    // back. A list written is never cut inside an id: it keeps the whole ids that fit 255
    // characters.
    static void ParseAccountList(const QString& text, CSet<long>& into);
    static QString FormatAccountList(const CSet<long>& ids);
};

CDBSysParams* extGetSysParams();
