/*
 * Searches documents by up to four criteria through one stored procedure call. Find turns the
 * criteria into fixed parameter slots, keeps the ids of the rows whose state passes a flag check,
 * and hands each kept row to Next. Its return code tells missing criteria, a database failure, no
 * hits, a normal result and too many hits apart.
 */
#include "data/journal/docfinder.h"

#include "data/access/rights.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/journal/records.h"

#include <QLocale>

namespace {

DB_RECORD_READER(readFoundRow, SHORT_OPERATION_INFO, ZDB_DOCFIND_RECORD)

// The value as the procedure takes it: texts upper-cased, dates as the text
// "yyyy-mm-dd hh:mm:ss", any other value as it is.
COleVariant criterionValue(const VARIANT& value)
{
    if (value.vt == VT_BSTR)
        return COleVariant(QLocale().toUpper(BstrToQString(value.bstrVal)));
    if (value.vt == VT_DATE) {
        const COleDateTime d(value.date);
        // Zero-padded to a fixed width: 5 March 2026, 9:07 becomes "2026-03-05 09:07:00".
        return COleVariant(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.GetYear(), d.GetMonth(), d.GetDay(),
                                             d.GetHour(), d.GetMinute(), d.GetSecond()));
    }
    return COleVariant(value);
}

} // namespace

void CDocFinder::Next(const SHORT_OPERATION_INFO&) {}

CDocFinder::RetCode CDocFinder::Find()
{
    if (m_Criteria.empty())
        return NoCriteria;
    // Positions 1 to 4: field, comparison and value; -1, -1 and an empty value where none is.
    short fields[4], comparisons[4];
    COleVariant values[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (i < m_Criteria.size()) {
            fields[i] = short(m_Criteria[i].Field);
            comparisons[i] = short(m_Criteria[i].Comparison);
            values[i] = criterionValue(m_Criteria[i].Value);
        } else {
            fields[i] = comparisons[i] = -1;
        }
    }
    CDbWaitCursor wait;
    const bool ok = DB_RunRowQuery(
        QStringLiteral("{call bp_document_find} ?,?,?,?,?,?,?,?,?,?,?,?,?"),
        [&](oledb::Command& cmd) {
            // The first three criteria are grouped by part, not by criterion: the second one fills
            // parameters 2, 5 and 8. The fourth follows as a block in 10 to 12.
            for (int i = 0; i < 3; ++i) {
                cmd.SetI2(1 + i, fields[i]);
                cmd.SetI2(4 + i, comparisons[i]);
                cmd.SetVariant(7 + i, values[i]);
            }
            cmd.SetI2(10, fields[3]);
            cmd.SetI2(11, comparisons[3]);
            cmd.SetVariant(12, values[3]);
            cmd.SetI4(13, qint32(DbMyCompanyID()));
        },
        [&](const oledb::Rowset& rs) {
            SHORT_OPERATION_INFO row;
            readFoundRow(rs, row);
            if (!extIsStateFlagSet(row.StateID, 1))
                return;
            // Stored before Next runs, so the id is already in the list there.
            m_FoundIds.push_back(row.ID);
            Next(row);
        });
    if (!ok)
        return DbError;
    if (m_FoundIds.empty())
        return NothingFound;
    // Exactly 100 ids is still Found, 101 is TooMany; the ids are kept either way.
    return m_FoundIds.size() <= 100 ? Found : TooMany;
}
