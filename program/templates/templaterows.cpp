/*
 * Edits the list of transaction rows behind a template: rows are added, swapped and removed,
 * values and copy texts set, ids collected or cleared. Indexes count from 0, while the numbers
 * inside reference texts count from 1. The SetRow functions reach their row through
 * EnsureTemplateRow, which makes missing rows; typed references must first name another existing
 * row. Levels and Refs are derived, so they need a reset and a rebuild after the rows change.
 */
#include "program/templates/templaterows.h"

#include "data/reference/misc.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"

#include <utility>

// Also serves the copy constructor, so a value field left out here is lost when the row vector
// grows, inserts or erases and when rows are swapped. The target keeps its own Levels and Refs,
// which still describe its former values.
CTTransaction& CTTransaction::operator=(const CTTransaction& other)
{
    if (this == &other)
        return *this;
    AccDb = other.AccDb;
    AccCr = other.AccCr;
    AgTo = other.AgTo;
    AgFrom = other.AgFrom;
    Ent = other.Ent;
    Cur = other.Cur;
    AgToMC = other.AgToMC;
    AgFromMC = other.AgFromMC;
    Miscs = other.Miscs;
    MiscCopies = other.MiscCopies;
    Taxes = other.Taxes;
    SumFormula = other.SumFormula;
    QtyFormula = other.QtyFormula;
    AccDbCopy = other.AccDbCopy;
    AccCrCopy = other.AccCrCopy;
    AgToCopy = other.AgToCopy;
    AgFromCopy = other.AgFromCopy;
    EntCopy = other.EntCopy;
    CurCopy = other.CurCopy;
    return *this;
}

long CTTransaction::GetMisc(long no) const
{
    auto it = Miscs.find(no);
    return it == Miscs.end() ? 0 : it->second;
}

void CTTransaction::SetMisc(long no, long id)
{
    if (id)
        Miscs[no] = id;
    else
        Miscs.erase(no);
}

void CTTransaction::SetMiscCopy(long no, const QString& text)
{
    if (text.isEmpty())
        MiscCopies.erase(no);
    else
        MiscCopies[no] = text;
}

QString CTTransaction::GetMiscText(long no) const
{
    if (auto it = MiscCopies.find(no); it != MiscCopies.end())
        return it->second;
    const long id = GetMisc(no);
    if (!id)
        return {};
    // The slot number goes with the id because a slot may be bound to agents or items, whose ids
    // are not those of misc elements.
    CNode* node = CElementRegistry::GetMiscOrRefNode(id, no);
    return node && !node->IsMissing() ? node->m_name : QString();
}

void CTTransaction::SetTax(long taxId, const QString& text)
{
    if (text.isEmpty())
        Taxes.erase(taxId);
    else
        Taxes[taxId] = text;
}

QString CTTransaction::GetTax(long taxId) const
{
    auto it = Taxes.find(taxId);
    return it == Taxes.end() ? QString() : it->second;
}

CTTransaction& CTOperation::Row(long i)
{
    if (i < 0 || i >= RowCount())
        throw CTException(QStringLiteral("row %1 does not exist").arg(i + 1));
    return Rows[size_t(i)];
}

void InsertTemplateRow(CTOperation& op, long i)
{
    // An index outside the list, such as -1, appends a row and raises nothing.
    if (i < 0 || i >= op.RowCount())
        op.Rows.emplace_back();
    else
        op.Rows.insert(op.Rows.begin() + i, CTTransaction());
}

void SwapTemplateRows(CTOperation& op, long i, long j)
{
    // Both indexes are checked before a row is overwritten, so a bad one leaves the list as it
    // was.
    CTTransaction temp = op.Row(i);
    op.Row(i) = op.Row(j);
    op.Row(j) = temp;
}

void RemoveTemplateRow(CTOperation& op, long i)
{
    // Called for its range check alone; erasing at an invalid position would be undefined
    // behaviour.
    op.Row(i);
    op.Rows.erase(op.Rows.begin() + i);
}

void EnsureTemplateRow(CTOperation& op, long i)
{
    if (i < 0)
        throw CTException(QStringLiteral("row number %1").arg(i + 1));
    if (i >= kMaxTemplateRows)
        throw CTException(QStringLiteral("row number %1 is beyond %2").arg(i + 1).arg(kMaxTemplateRows));
    // Fills the gap with empty rows: with 2 rows and i = 4 the list grows to 5. Growth may move
    // the rows, so a reference taken earlier must not be used afterwards.
    if (i >= op.RowCount())
        op.Rows.resize(size_t(i) + 1);
}

namespace {

CTTransaction& madeRow(CTOperation& op, long i)
{
    EnsureTemplateRow(op, i);
    return op.Rows[size_t(i)];
}

// A referenced row number n must name another row of the template.
bool namesOtherRow(const CTOperation& op, long i, long n)
{
    // With i = 1 the number 2 is the row itself and is refused; -1 (no number) and 0 fail the
    // first test.
    return n > 0 && n != i + 1 && n <= op.RowCount();
}

} // namespace

void SetRowAgent(CTOperation& op, long i, TAgentSide side, long id)
{
    // A fixed id switches off the MC flag of its side. The copy text stays until ClearRowAgentCopy
    // removes it.
    CTTransaction& row = madeRow(op, i);
    if (side == asFrom) {
        row.AgFrom = id;
        row.AgFromMC = false;
    } else {
        row.AgTo = id;
        row.AgToMC = false;
    }
}

void ClearRowAgentCopy(CTOperation& op, long i, TAgentSide side)
{
    CTTransaction& row = madeRow(op, i);
    (side == asFrom ? row.AgFromCopy : row.AgToCopy).clear();
}

void SetRowEntity(CTOperation& op, long i, long id)
{
    madeRow(op, i).Ent = id;
}

void ClearRowEntityCopy(CTOperation& op, long i)
{
    madeRow(op, i).EntCopy.clear();
}

long RefNumberAfter(const QString& text, QStringView code, qsizetype* end)
{
    // In "=AT12&" with the code "AT", the code is found at 1, the digits start at 3, the result is
    // 12 and *end becomes 5.
    const qsizetype at = text.indexOf(code);
    if (at < 0)
        return -1;
    qsizetype pos = at + code.size();
    long n = 0;
    const qsizetype first = pos;
    // isDigit accepts the digits of other scripts too, for which subtracting '0' gives no usable
    // value; the bound leaves the ASCII ones.
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        n = n * 10 + (text[pos].unicode() - '0');
        if (n > kMaxTemplateRows) // no row has such a number; stop before it overflows
            n = kMaxTemplateRows + 1;
        ++pos;
    }
    if (end)
        *end = pos;
    return pos == first ? -1 : n;
}

bool SetRowCurCopy(CTOperation& op, long i, const QString& text)
{
    // i may equal the row count: with 3 rows, i = 3 and "=M2" make a fourth row. An empty text has
    // no M and is refused, and a refused text adds no row.
    if (i < 0 || i > op.RowCount() || !namesOtherRow(op, i, RefNumberAfter(text, u"M")))
        return false;
    madeRow(op, i).CurCopy = text;
    return true;
}

bool SetRowQtyFormula(CTOperation& op, long i, const QString& text)
{
    if (i < 0 || i > op.RowCount())
        return false;
    // Unlike in SetRowCurCopy, an empty text is accepted and clears what was stored.
    if (!text.isEmpty() && !namesOtherRow(op, i, RefNumberAfter(text, u"Q")))
        return false;
    madeRow(op, i).QtyFormula = text;
    return true;
}

bool SetRowEntCopy(CTOperation& op, long i, const QString& text)
{
    if (i < 0 || i > op.RowCount())
        return false;
    if (!text.isEmpty()) {
        const qsizetype e = text.indexOf(QLatin1Char('E'));
        if (e < 0)
            return false;
        // Steps over the series letter: in "=ES3" e is 1 and pos moves from 2 to 3, where the
        // number 3 is read; in "=E3" pos stays 2. Another letter after the E is refused.
        qsizetype pos = e + 1;
        if (pos < text.size() && !text[pos].isDigit()) {
            if (text[pos] != QLatin1Char('S'))
                return false;
            ++pos;
        }
        const long n = RefNumberAfter(text.mid(pos), u"");
        if (!namesOtherRow(op, i, n))
            return false;
    }
    CTTransaction& row = madeRow(op, i);
    row.EntCopy = text;
    // A row holds either a copied or a fixed item. An empty text drops the fixed id as well, while
    // ClearRowEntityCopy keeps it.
    row.Ent = 0;
    return true;
}

void CollectRowAccounts(const CTOperation& op, std::set<long>& ids)
{
    for (const CTTransaction& row : op.Rows)
        for (long id : {row.AccDb, row.AccCr})
            if (id)
                ids.insert(id);
}

void CollectRowAgents(const CTOperation& op, std::set<long>& ids)
{
    for (const CTTransaction& row : op.Rows)
        for (long id : {row.AgTo, row.AgFrom})
            if (id)
                ids.insert(id);
}

void CollectRowEntities(const CTOperation& op, std::set<long>& ids)
{
    for (const CTTransaction& row : op.Rows)
        if (row.Ent)
            ids.insert(row.Ent);
}

void CollectRowCurrencies(const CTOperation& op, std::set<long>& ids)
{
    for (const CTTransaction& row : op.Rows)
        if (row.Cur)
            ids.insert(row.Cur);
}

void CollectRowMiscs(const CTOperation& op, std::set<long>& ids)
{
    for (const CTTransaction& row : op.Rows)
        for (const auto& [no, id] : row.Miscs) {
            // The kind hangs on the slot, not on the id, so it is looked up for each entry.
            const long ref = MiscRefKind(no);
            if (ref == SHORT_MISC_INFO::kRefAgents || ref == SHORT_MISC_INFO::kRefEntities)
                continue;
            if (id)
                ids.insert(id);
        }
}

namespace {

template <typename F>
void forEachRow(CTOperation& op, F f)
{
    for (CTTransaction& row : op.Rows)
        f(row);
}

void clearIf(long& field, long id)
{
    if (field == id)
        field = 0;
}

} // namespace

void ClearRowAccount(CTOperation& op, long id)
{
    forEachRow(op, [id](CTTransaction& r) { clearIf(r.AccDb, id), clearIf(r.AccCr, id); });
}

void ClearRowAgent(CTOperation& op, long id)
{
    forEachRow(op, [id](CTTransaction& r) { clearIf(r.AgTo, id), clearIf(r.AgFrom, id); });
}

void ClearRowEntity(CTOperation& op, long id)
{
    forEachRow(op, [id](CTTransaction& r) { clearIf(r.Ent, id); });
}

void ClearRowCurrency(CTOperation& op, long id)
{
    forEachRow(op, [id](CTTransaction& r) { clearIf(r.Cur, id); });
}

void ClearRowMisc(CTOperation& op, long id)
{
    // The entry is removed, not zeroed, as SetMisc does for 0; copy texts in MiscCopies stay.
    forEachRow(op, [id](CTTransaction& r) { std::erase_if(r.Miscs, [id](const auto& e) { return e.second == id; }); });
}

void ResetTemplateLevels(CTOperation& op)
{
    // Has to run before the lists are built: the builders append, so old references would
    // otherwise be kept and doubled.
    op.SumLevel = -1;
    op.SumRefs.clear();
    for (CTTransaction& row : op.Rows) {
        row.Levels.fill(-1);
        for (auto& refs : row.Refs)
            refs.clear();
    }
}

void ResetSumLevels(CTOperation& op)
{
    op.SumLevel = -1;
    op.SumRefs.clear();
    for (CTTransaction& row : op.Rows) {
        // The other kinds keep their levels and lists, since a check of the sums alone does not
        // rebuild them.
        row.Levels[rkSum] = -1;
        row.Refs[rkSum].clear();
    }
}
