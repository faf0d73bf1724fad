// The document finder: the own company's documents that meet up to four conditions.
//
// Each condition is a field code and a comparison code with a value:
//   0 document date       - 1 equal (that day), 3 after that day, 4 before that day; the value is
//                           the text "yyyy-mm-dd hh:mm:ss" (or an automation date); its time is
//                           not looked at;
//   1 name, 2 number, 3 memo - 0 contains, 1 equal, 2 begins with; without regard to case (Cyrillic
//                           included), every character of the value taken as itself (a quote, a
//                           percent sign or an underscore is no pattern);
//   4 document sum, 10 the sum of one of its transactions - 1 equal, 3 greater, 4 less; the value
//                           a money count of ten-thousandths (a plain number is whole units);
//   5 debit account, 6 credit account, 7 agent "to", 8 agent "from", 9 entity of one of its
//                           transactions, 11 the form of the document - 1 equal, the element's id.
// Field -1 is a place without a condition. Any other field, or a comparison the field does not
// take, is refused with a message: a search that silently ignored it would find the wrong
// documents. A document meets every condition given; documents in the recycle bin are found too
// (their done state tells). Rows come by date, then id; those the user may not see (the view right
// of the folder and of the document state) are left out here, where the search runs.
//
// Each condition is answered alone from its index (the operations by company and date, by form,
// the transactions by account, agent or entity) or by a scan of its column (texts, sums); the
// documents found by all of them are then read by id.

#include "database/access/userrights.h"
#include "database/journal/idchunks.h"
#include "database/journal/procedures.h"
#include "database/journal/records.h"
#include "database/oledate.h"
#include "database/reference/elementargs.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace zdb {

using namespace args;

namespace procs_docfind {

enum Compare { kContains = 0, kEqual = 1, kBegins = 2, kGreater = 3, kLess = 4 };

constexpr double kNoDay = 1.0e7;

const Sql kByDate = "SELECT op_id FROM operations WHERE op_company = ? AND op_date >= ? AND op_date < ?";
const Sql kByText[] = {
    "SELECT op_id FROM operations WHERE op_company = ? AND zem_fold(op_name) LIKE zem_fold(?) ESCAPE '\\'",
    "SELECT op_id FROM operations WHERE op_company = ? AND zem_fold(op_docno) LIKE zem_fold(?) ESCAPE '\\'",
    "SELECT op_id FROM operations WHERE op_company = ? AND zem_fold(op_memo) LIKE zem_fold(?) ESCAPE '\\'",
};
const Sql kBySum = "SELECT op_id FROM operations WHERE op_company = ? AND op_sum >= ? AND op_sum <= ?";
const Sql kByTransSum = "SELECT DISTINCT op_id FROM transactions WHERE tr_sum >= ? AND tr_sum <= ?";
const Sql kById[] = {
    "SELECT DISTINCT op_id FROM transactions WHERE acc_db = ?",
    "SELECT DISTINCT op_id FROM transactions WHERE acc_cr = ?",
    "SELECT DISTINCT op_id FROM transactions WHERE ag_to = ?",
    "SELECT DISTINCT op_id FROM transactions WHERE ag_from = ?",
    "SELECT DISTINCT op_id FROM transactions WHERE ent_id = ?",
};
const Sql kByForm = "SELECT op_id FROM operations WHERE op_company = ? AND op_form = ?";

// The record's column of the document state.
constexpr int kStateColumn = 8;

// The documents found, by id (markers: company, the ids).
constexpr auto kRows = sqlJoin("SELECT ", zdbColumns(ZDB_DOCFIND_RECORD).text,
                               " FROM operations o WHERE o.op_company = ? AND o.op_id IN (" JRN_ID_MARKS ")");

bool takes(int field, int compare)
{
    switch (field) {
    case 0:
    case 4:
    case 10: return compare == kEqual || compare == kGreater || compare == kLess;
    case 1:
    case 2:
    case 3: return compare == kContains || compare == kEqual || compare == kBegins;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11: return compare == kEqual;
    default: return false;
    }
}

[[noreturn]] void refuse(const QString& text)
{
    throw Error(Error::Kind::BadInput, text);
}

// The day of a date condition's value.
double dayOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString) {
        const QDateTime at = QDateTime::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QDate day = at.isValid() ? at.date() : QDate::fromString(v.toString().trimmed(), Qt::ISODate);
        if (!day.isValid())
            refuse(QStringLiteral("The document finder's date \"%1\" is not a date.").arg(v.toString()));
        return std::floor(toOleDate(day.startOfDay()));
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || v.isNull())
        refuse(QStringLiteral("The document finder's date condition has no date."));
    return std::floor(d);
}

// A money condition's value as a count of ten-thousandths.
qlonglong moneyOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Int:
    case QMetaType::Long: return v.toLongLong() * 10000;
    case QMetaType::Double: return qlonglong(std::llround(v.toDouble() * 10000.0));
    default: refuse(QStringLiteral("The document finder's sum condition has no amount."));
    }
}

// The bounds [low, high] of an amount compared with the value.
std::pair<qlonglong, qlonglong> amountRange(qlonglong value, int compare)
{
    constexpr qlonglong kMin = std::numeric_limits<qlonglong>::min(), kMax = std::numeric_limits<qlonglong>::max();
    if (compare == kGreater)
        return {value == kMax ? kMax : value + 1, value == kMax ? kMax - 1 : kMax};
    if (compare == kLess)
        return {value == kMin ? kMin + 1 : kMin, value == kMin ? kMin : value - 1};
    return {value, value};
}

std::vector<int> idsOf(Statement& q)
{
    std::vector<int> out;
    while (q.next())
        out.push_back(q.value(0).toInt());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The documents that meet one condition, sorted.
std::vector<int> candidates(Connection& conn, int field, int compare, const QVariant& value, int company)
{
    if (!takes(field, compare))
        refuse(QStringLiteral("The document finder cannot compare field %1 by comparison %2.").arg(field).arg(compare));
    if (field == 0) {
        const double day = dayOf(value);
        const double from = compare == kGreater ? day + 1 : compare == kLess ? -kNoDay : day;
        const double to = compare == kGreater ? kNoDay : compare == kLess ? day : day + 1;
        Statement q = conn.statement(kByDate);
        q.run({company, from, to});
        return idsOf(q);
    }
    if (field >= 1 && field <= 3) {
        const QString text = likeLiteral(value.toString());
        const QString pattern = compare == kContains ? "%" + text + "%" : compare == kBegins ? text + "%" : text;
        Statement q = conn.statement(kByText[field - 1]);
        q.run({company, pattern});
        return idsOf(q);
    }
    if (field == 4 || field == 10) {
        const auto [low, high] = amountRange(moneyOf(value), compare);
        Statement q = conn.statement(field == 4 ? kBySum : kByTransSum);
        q.run(field == 4 ? QVariantList{company, low, high} : QVariantList{low, high});
        return idsOf(q);
    }
    bool ok = false;
    const int id = value.toInt(&ok);
    if (!ok)
        refuse(QStringLiteral("The document finder's condition on field %1 needs an element's id.").arg(field));
    Statement q = conn.statement(field == 11 ? kByForm : kById[field - 5]);
    q.run(field == 11 ? QVariantList{company, id} : QVariantList{id});
    return idsOf(q);
}

// (field 1..3, comparison 1..3, value 1..3, field 4, comparison 4, value 4, company).
void bp_document_find(Call& c)
{
    struct Condition {
        int field, compare;
        QVariant value;
    };
    auto field = [&](int i) { return c.isNull(i) ? -1 : c.argInt(i); };
    const Condition given[] = {
        {field(0), c.argInt(3), c.arg(6)},
        {field(1), c.argInt(4), c.arg(7)},
        {field(2), c.argInt(5), c.arg(8)},
        {field(9), c.argInt(10), c.arg(11)},
    };
    const int company = c.argInt(12);
    std::optional<std::vector<int>> found;
    for (const Condition& cond : given) {
        if (cond.field == -1)
            continue;
        std::vector<int> ids = candidates(c.conn(), cond.field, cond.compare, cond.value, company);
        if (found) {
            std::vector<int> both;
            std::set_intersection(found->begin(), found->end(), ids.begin(), ids.end(), std::back_inserter(both));
            ids = std::move(both);
        }
        found = std::move(ids);
    }
    const std::vector<ColumnKind> kinds = zdbColumnKinds(ZDB_DOCFIND_RECORD);
    std::vector<QVariantList> rows;
    if (found) {
        jrn::forIdChunks(c.conn(), kRows.text, {company}, *found, {},
                         [&](const Statement& q) { rows.push_back(jrn::rowOf(q, int(kinds.size()))); });
        jrn::sortByDateAndId(rows, 1, 0);
        ListViewer viewer(c.conn());
        if (!viewer.seesAll())
            std::erase_if(rows, [&](const QVariantList& row) {
                Statement q = c.conn().statement("SELECT op_folder FROM operations WHERE op_id = ?");
                q.run({row[0]});
                const long folder = q.next() && !q.isNull(0) ? long(q.integer(0)) : 0;
                return !viewer.seesDocument(folder, long(row[kStateColumn].toLongLong()));
            });
    }
    c.addResult(ResultSet(std::move(rows), kinds));
}

const Procedure kProcedures[] = {
    {"bp_document_find", bp_document_find, "iiiiiivvviivi", Access::Reads, kAnyone},
};

} // namespace procs_docfind

std::span<const Procedure> docFindProcedures()
{
    return procs_docfind::kProcedures;
}

} // namespace zdb
