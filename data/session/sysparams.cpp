/*
 * Keeps the system parameters of the open database in memory and writes changes back through
 * stored procedures. Load works on the caller's session and passes each row to StoreRow, which
 * chooses the member by the row's name. Writers that take a new value change the member or call
 * the hook only after the procedure succeeded. SaveSrartEnd and WriteAccounts take no value and
 * send the members as they stand, so the caller must set those first.
 */
#include "data/session/sysparams.h"

#include "data/session/datasource.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/oledbexception.h"
#include "data/session/psession.h"

namespace {

// StoreRow also uses this null date for a stored date of 0, so both mean that no date is set.
COleDateTime nullDate()
{
    COleDateTime d;
    d.SetStatus(COleDateTime::null);
    return d;
}

// Only the date's number travels; its status, null or valid, is not carried into the VARIANT.
VARIANT dateVariant(const COleDateTime& d)
{
    VARIANT v{};
    v.vt = VT_DATE;
    v.date = DATE(d);
    return v;
}

} // namespace

CDBSysParams::CDBSysParams() : StartDate(nullDate()), EndDate(nullDate()) {}

void CDBSysParams::Clear()
{
    Version.clear();
    VersionNo = 0;
    StartDate = nullDate();
    EndDate = nullDate();
    MyCompany = 0;
    DefaultPlan = 0;
    DocTitles.clear();
    BankAccounts.RemoveAll();
    CashAccounts.RemoveAll();
    LogOn = false;
    LogDocOn = false;
    LogDays = 30;
}

// Adds to the set without emptying it, so earlier ids stay until Clear or RemoveAll. Spaces around
// a piece do no harm: "12, x,15" adds 12 and 15.
void CDBSysParams::ParseAccountList(const QString& text, CSet<long>& into)
{
    if (text.isEmpty())
        return;
    for (const QString& piece : text.split(u',')) {
        const long id = piece.trimmed().toLong(); // what does not convert counts 0
        if (id != 0)
            into.SetAt(id);
    }
}

QString CDBSysParams::FormatAccountList(const CSet<long>& ids)
{
    QString out;
    for (long id : ids) {
        const QString piece = QString::number(id);
        // Counts the comma too: with 250 characters written, a five-digit id needs 250 + 1 + 5 =
        // 256 and ends the list. Later ids are dropped as well, even shorter ones that would fit.
        const qsizetype needed = out.isEmpty() ? piece.size() : out.size() + 1 + piece.size();
        if (needed > 255)
            break; // a cut id would name another account
        if (!out.isEmpty())
            out += u',';
        out += piece;
    }
    return out;
}

void CDBSysParams::StoreRow(const oledb::Rowset& rs)
{
    // Upper case here lets the comparisons below, all written in capitals, match a name stored in
    // any case.
    const QString name = rs.GetWStr(1, 512).toUpper();
    const QString text = rs.GetWStr(2, 512);
    const long number = rs.GetI4(3);
    VARIANT v{};
    rs.GetVariant(4, &v);
    COleDateTime date;
    // The date column is converted for every row, whatever its name. An empty value becomes the
    // date 0, which START_DATE and END_DATE below turn into a null date; other types are left to
    // COleDateTime to convert.
    if (v.vt == VT_DATE)
        date = COleDateTime(v.date);
    else if (v.vt == VT_EMPTY)
        date = COleDateTime(0.0);
    else
        date = COleDateTime(v);
    // A plain VARIANT does not free its contents itself, so it is cleared once the date has been
    // taken from it.
    VariantClear(&v);
    if (name == QLatin1String("VERSION")) {
        Version = text;
        VersionNo = number;
    } else if (name == QLatin1String("VERSION_P")) {
        VersionP = text;
        VersionPNo = number;
    } else if (name == QLatin1String("START_DATE")) {
        StartDate = DATE(date) == 0 ? nullDate() : date;
    } else if (name == QLatin1String("END_DATE")) {
        EndDate = DATE(date) == 0 ? nullDate() : date;
    } else if (name == QLatin1String("MY_COMPANY")) {
        MyCompany = number;
    } else if (name == QLatin1String("PROJECT_NAME")) {
        // The project name has no member here; it goes to the hook, and is ignored when none is
        // set.
        if (const auto& set = extGetDbHooks().setProjectName)
            set(text);
    } else if (name == QLatin1String("WEB_INTERFACE")) {
        WebInterface = number != 0;
    } else if (name == QLatin1String("DEFAULT_PLAN")) {
        DefaultPlan = number;
    } else if (name == QLatin1String("BANK_ACC")) {
        ParseAccountList(text, BankAccounts);
    } else if (name == QLatin1String("CASH_ACC")) {
        ParseAccountList(text, CashAccounts);
    } else if (name == QLatin1String("LOG")) {
        // Text and number of the same row are both used: "on" with 14 switches the log on and sets
        // LogDays to 14. Text other than "ON", in any case, means off.
        LogOn = text.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
        LogDays = number;
    } else if (name == QLatin1String("LOGDOC")) {
        LogDocOn = text.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
    } else if (name == QLatin1String("DOC_TITLES")) {
        DocTitles = text;
    }
}

bool CDBSysParams::Load(oledb::Session& session)
{
    return DbReported(false, [&] {
        oledb::Command cmd(session, QStringLiteral("{call bp_sys_load}"));
        oledb::Rowset rs = cmd.Execute();
        // Nothing is reset first: a parameter without a row keeps its value, and rows stored
        // before a failure stay stored.
        while (rs.MoveNext() == S_OK)
            StoreRow(rs);
        return true;
    });
}

bool CDBSysParams::SaveSrartEnd()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_sys_setperiod} ?,?"));
        cmd.SetVariant(1, dateVariant(StartDate));
        cmd.SetVariant(2, dateVariant(EndDate));
        cmd.Execute();
        return true;
    });
}

namespace {

// One text parameter of WSTR 512, NULL when empty; answers the text as stored.
bool writeText(const QString& command, const QString& text, QString& stored)
{
    return DbReported(false, [&] {
        char16_t field[256];
        QString kept = text;
        DB_CopyStringParam(field, kept, 256);
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), command);
        cmd.SetWStr(1, kept, 512, true);
        cmd.Execute();
        // Reached only when Execute did not throw, so after a failure the caller's `stored` is
        // unchanged.
        stored = kept;
        return true;
    });
}

} // namespace

bool CDBSysParams::WriteTitles(const QString& titles)
{
    QString stored;
    if (!writeText(QStringLiteral("{call bp_sys_settitles} ?"), titles, stored))
        return false;
    // Takes the text that was sent, not the caller's, so that memory agrees with the database.
    DocTitles = stored;
    return true;
}

bool CDBSysParams::WriteProjectName(const QString& name)
{
    QString stored;
    if (!writeText(QStringLiteral("{call bp_sys_setprojectname} ?"), name, stored))
        return false;
    if (const auto& set = extGetDbHooks().setProjectName)
        set(stored);
    return true;
}

bool CDBSysParams::SetMyCompany(long id)
{
    if (!DB_ExecProcId(u"{call bp_sys_setmycompany} ?", id))
        return false;
    MyCompany = id;
    return true;
}

bool CDBSysParams::SetDefaultPlan(long id)
{
    // Compares with the value in memory, not the database; an unchanged plan counts as success
    // without a call. SetMyCompany has no such shortcut.
    if (id == DefaultPlan)
        return true;
    if (!DB_ExecProcId(u"{call bp_sys_setdefplan} ?", id))
        return false;
    DefaultPlan = id;
    return true;
}

bool CDBSysParams::WriteAccounts()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_sys_setaccounts} ?, ?"));
        // An empty set formats to an empty text, which is sent as NULL.
        cmd.SetWStr(1, FormatAccountList(BankAccounts), 512, true);
        cmd.SetWStr(2, FormatAccountList(CashAccounts), 512, true);
        cmd.Execute();
        return true;
    });
}

bool CDBSysParams::WriteLogMode(bool log, long days, bool logDocuments)
{
    const bool ok = DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_sys_setlog} ?, ?, ?"));
        cmd.SetI4(1, log ? 1 : 0);
        cmd.SetI4(2, qint32(days));
        cmd.SetI4(3, logDocuments ? 1 : 0);
        cmd.Execute();
        return true;
    });
    // The three members change together, and only after success, so a failed write leaves the
    // earlier mode in place.
    if (ok) {
        LogOn = log;
        LogDays = days;
        LogDocOn = logDocuments;
    }
    return ok;
}

CDBSysParams* extGetSysParams()
{
    // The object belongs to the data source; callers must not delete it.
    return &extGetIDataSource()->SysParams;
}
