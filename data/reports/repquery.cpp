/*
 * Gives the report queries their shared steps: choosing the command text, binding dates and the
 * company, converting columns and moving the progress meter. The converters report an unusable
 * column through the status of the returned value, so the receiver has to look at that status. A
 * request can replace a built-in procedure only by one that findReportDataProcedure knows and that
 * takes the same parameters.
 */
#include "data/reports/repquery.h"

#include "data/reports/repdata.h"
#include "data/session/hooks.h"
#include "data/session/sysparams.h"
#include "database/reports/procedures.h"

#include <QRegularExpression>

namespace repquery {

long myCompany()
{
    return extGetSysParams()->MyCompany;
}

QString commandText(const QString& builtIn, const char16_t* format, const QString& proc)
{
    if (proc.isEmpty())
        return builtIn;
    // The built-in procedure's name is the word after "call".
    static const QRegularExpression callName(QStringLiteral("call\\s+(\\w+)"));
    // From "{call bp_rep_chess} ?, ?, ?, ?, ?" this captures bp_rep_chess, whose entry supplies
    // the parameters to compare with.
    const QString builtInName = callName.match(builtIn).captured(1);
    const zdb::Procedure* wanted = zdb::findReportDataProcedure(builtInName);
    const zdb::Procedure* named = zdb::findReportDataProcedure(proc);
    // The args must be equal because the caller binds its parameters without knowing which
    // procedure runs. The empty text returned below makes runSet stop with false.
    if (!wanted || !named || qstrcmp(wanted->args, named->args) != 0) {
        DbShowMessage(QStringLiteral("\"%1\" is not a report procedure that takes the parameters of %2; "
                                     "the report was not run.")
                          .arg(proc, builtInName),
                      DbMessageIcon::Warning);
        return {};
    }
    // The name is taken from the table entry, not from the request's text.
    return QString::fromUtf16(format).arg(QLatin1String(named->name));
}

void setDate(oledb::Command& cmd, int ordinal, const COleDateTime& date)
{
    VARIANT v;
    v.vt = VT_DATE;
    // Only the raw value travels, not the date's status, so the caller must set a valid date
    // beforehand.
    v.date = date.m_dt;
    cmd.SetVariant(ordinal, v);
}

COleCurrency moneyOrZero(const oledb::Rowset& rs, int column)
{
    COleVariant v;
    rs.GetVariant(column, &v);
    if (v.vt == VT_EMPTY || v.vt == VT_NULL)
        return COleCurrency();
    COleCurrency out(v);
    if (out.GetStatus() != COleCurrency::valid) {
        // The reset comes before the mark, since assigning a fresh value also makes the status
        // valid again; the other order would lose the mark.
        out = COleCurrency();
        out.SetStatus(COleCurrency::invalid);
    }
    return out;
}

COleCurrency moneyOf(const oledb::Rowset& rs, int column)
{
    // A NULL ends here as an invalid amount, while moneyOrZero makes a valid zero of the same
    // NULL.
    if (rs.GetStatus(column) != oledb::DBSTATUS_S_OK) {
        COleCurrency out;
        out.SetStatus(COleCurrency::invalid);
        return out;
    }
    return moneyOrZero(rs, column);
}

COleDateTime dateOf(const oledb::Rowset& rs, int column)
{
    COleVariant v;
    if (rs.GetStatus(column) == oledb::DBSTATUS_S_OK)
        rs.GetVariant(column, &v);
    COleDateTime out;
    if (v.vt != VT_EMPTY)
        out = COleDateTime(static_cast<const VARIANT&>(v));
    // v is still VT_EMPTY when the column's status was not OK, so a NULL and a failed conversion
    // both end as an invalid date.
    if (v.vt == VT_EMPTY || out.GetStatus() != COleDateTime::valid) {
        out = COleDateTime();
        out.SetStatus(COleDateTime::invalid);
    }
    return out;
}

void meterTo100(CRepMeter* meter)
{
    if (meter)
        meter->SetPos(100);
}

void meterAdvance100(CRepMeter* meter)
{
    // Adds to the position, so one meter can count several sets: 100 becomes 200.
    if (meter)
        meter->SetPos(meter->GetPos() + 100);
}

} // namespace repquery
