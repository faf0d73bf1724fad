/*
 * Turns an operation and its transaction lists into the texts and colours of the journal's cells,
 * and keeps the widths of the journal's columns. A row index selects one transaction list; a
 * negative one stands for the operation's own header line. Cells of a row read its first
 * transaction, and where a compared field differs among the transactions a mark takes its place,
 * while base sums are added up. JournalEditText builds on the same cells but replaces texts unfit
 * as a start for typing. The widths live in the context's state between Load and Save.
 */
#include "program/journal/journalcells.h"

#include "base/foundation/datetext.h"
#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "platform/ui/fontscale.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"
#include "program/items/units.h"
#include "program/operations/formitems.h"
#include "program/operations/operation.h"
#include "program/operations/transaction.h"
#include "program/operations/transparts.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QString kDiffers = QStringLiteral("»»»");
const QString kMissing = QStringLiteral("???");

// A negative row, meaning the header, and one past the end both give null, so callers test the
// result and not the index.
CTransactionList* listOf(COperation& op, long row)
{
    return row >= 0 && row < op.ListCount() ? op.m_lists[size_t(row)] : nullptr;
}

// The transactions of a row that the journal looks at: its used ones, at least the first.
template <class F>
bool sameInAll(COperation& op, long row, F&& field)
{
    CTransactionList* list = listOf(op, row);
    if (!list)
        return true;
    // The used count is at least 1 even for a list without slots; taking the smaller number, 0,
    // keeps the loop from indexing m_rows.
    const long used = std::min(list->UsedRowsAtLeastOne(), list->SlotCount());
    CTransaction* first = list->SlotCount() ? list->m_rows[0] : nullptr;
    for (long t = 1; t < used; ++t) {
        CTransaction* other = list->m_rows[size_t(t)];
        if (first && other && !(field(*first) == field(*other)))
            return false;
    }
    return true;
}

} // namespace

QString JournalAccountText(long id)
{
    if (!id)
        return QString();
    CNode* node = CElementRegistry::GetAccountNode(id);
    return node ? node->GetLabel() : QString();
}

JournalCell JournalElementCell(long kind, long id)
{
    CNode* node = id ? CElementRegistry::GetNode(id, kind) : nullptr;
    if (!node)
        return {};
    return {node->GetLabel(), node->m_type == 0 ? kRed : QColor()};
}

QString JournalBaseCurrencyName()
{
    CCurrencyImpl* base = CCurrencyHash::GetCurrency(1);
    return base ? base->m_shortName : kMissing;
}

QString JournalQuantityText(CTransaction& t)
{
    if (!t.m_entity || (t.m_qty == COleCurrency() && t.m_price == COleCurrency()))
        return QString();
    CUnitImpl* unit = FindUnit(t.m_unit);
    // The four texts go in with one arg call, so a percent sign inside a unit's name is not taken
    // for a place marker.
    return CResources::LoadString(IDS_QUANTITY_AT_PRICE)
        .arg(extFormatQuant(t.m_qty, false), unit ? unit->m_shortName : QString(), extFormatPrice(t.m_price, false),
             JournalBaseCurrencyName());
}

bool JournalHasCurrencyPart(CTransaction& t)
{
    // In simple mode the currency id decides, and 0 and the base currency, 1, do not count;
    // otherwise the flag alone decides.
    if (extIsSimpleCurrencyMode())
        return t.m_curId != 0 && t.m_curId != 1;
    return t.m_hasCurrency;
}

// ---- columns -----------------------------------------------------------------------------------

namespace {

// The journal's column widths of the context, and whether the user chose them.
struct JournalColumnWidths {
    std::array<int, CJournalColumns::kCount> widths = CJournalColumns::kDefaults;
    bool chosen = false;
};

} // namespace

// Handed out by reference, so an assignment changes the context's widths at once; Save ignores
// them unless Chosen() is set too.
std::array<int, CJournalColumns::kCount>& CJournalColumns::Widths()
{
    return zemState<JournalColumnWidths>().widths;
}

std::array<int, CJournalColumns::kCount> CJournalColumns::Defaults(const QFont& font)
{
    std::array<int, kCount> widths = kDefaults;
    for (int& w : widths)
        w = AfxScaleToFont(w, font);
    return widths;
}

bool& CJournalColumns::Chosen()
{
    return zemState<JournalColumnWidths>().chosen;
}

std::array<int, CJournalColumns::kCount> CJournalColumns::Fit(const QFont& font, int width)
{
    std::array<int, kCount> widths = Defaults(font);
    const QFontMetrics metrics(font);
    const int pad = 8;
    widths[kJrnColDate] =
        std::max(widths[kJrnColDate],
                 metrics.horizontalAdvance(extFormatDateTime(COleDateTime(2026, 12, 28, 0, 0, 0))) + pad);
    // The sample is 99,999,999.99, as COleCurrency counts its second argument in ten-thousandths;
    // longer sums do not widen the column.
    widths[kJrnColSum] =
        std::max(widths[kJrnColSum], metrics.horizontalAdvance(extFormatSum(COleCurrency(99999999, 9900), false)) + pad);
    int used = 0;
    for (int c : {kJrnColMark, kJrnColLabel, kJrnColDate, kJrnColSum})
        used += widths[size_t(c)];
    // The document column carries the account codes and names, the name column the counterparties:
    // they share what is left with the memo, 2 : 3 : 3.
    const int rest = width - used;
    // With 1000 in all and 353 used, rest is 647 and part 80: if the defaults are smaller, the
    // accounts get 160, the agents 240 and the last column 247, which includes the remainder of
    // the division. The scaled defaults are lower bounds, so in a narrow window the widths
    // together can exceed the total.
    const int part = rest / 8;
    widths[kJrnColAccount] = std::max(widths[kJrnColAccount], 2 * part);
    widths[kJrnColAgent] = std::max(widths[kJrnColAgent], 3 * part);
    widths[kJrnColEntity] = std::max(widths[kJrnColEntity], rest - widths[kJrnColAccount] - widths[kJrnColAgent]);
    return widths;
}

void CJournalColumns::Load(const QFont& font)
{
    const QString text =
        GetUserProfile().GetProfileString(QStringLiteral("Journal"), QStringLiteral("Columns"), QString());
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::array<int, kCount> read{};
    // All or nothing: too few numbers, a part that is no number, or a width of 0 or less discards
    // the whole setting in favour of the defaults. Numbers past kCount are ignored.
    bool whole = parts.size() >= kCount;
    for (int i = 0; whole && i < kCount; ++i) {
        read[size_t(i)] = parts[i].trimmed().toInt(&whole);
        whole = whole && read[size_t(i)] > 0;
    }
    Widths() = whole ? read : Defaults(font);
    Chosen() = whole;
}

void CJournalColumns::Save()
{
    // Default widths are not written, so the next Load computes them anew for the font then in
    // use.
    if (!Chosen())
        return;
    QString text;
    for (int w : Widths())
        text += QStringLiteral("%1,").arg(w);
    GetUserProfile().WriteProfileString(QStringLiteral("Journal"), QStringLiteral("Columns"), text);
}

// ---- rows --------------------------------------------------------------------------------------

CTransaction* JournalFirstTrans(COperation& op, long row)
{
    CTransactionList* list = listOf(op, row);
    return list && list->SlotCount() ? list->m_rows[0] : nullptr;
}

bool JournalIsMultiRow(COperation& op, long row)
{
    CTransactionList* list = listOf(op, row);
    return list && list->UsedRows() > 1;
}

int JournalRowKind(COperation& op, long row)
{
    // The order is the priority: a failed load gives 3 before any transaction is read, and a
    // currency part gives 1 even when the operation has a form, which alone gives 2.
    if (op.m_state & kOpLoadFailed)
        return 3;
    if (CTransaction* t = JournalFirstTrans(op, row); t && JournalHasCurrencyPart(*t))
        return 1;
    return op.m_formId ? 2 : 0;
}

bool JournalRowIncomplete(COperation& op, long row)
{
    CTransactionList* list = listOf(op, row);
    if (!list)
        return false;
    // The first slot is examined even when unused, so a row without entries counts as incomplete
    // if that slot is empty or lacks an account.
    const long used = std::min(list->UsedRowsAtLeastOne(), list->SlotCount());
    for (long t = 0; t < used; ++t) {
        CTransaction* tr = list->m_rows[size_t(t)];
        if (!tr || !tr->m_accDb || !tr->m_accCr)
            return true;
    }
    return false;
}

// The header line reuses the columns: the account column shows the document number and the form's
// short name, the agent column the operation's name, and the entity column its memo.
JournalCell JournalHeaderCell(COperation& op, int column)
{
    switch (column) {
    case kJrnColDate: return {extFormatDateTime(op.m_date), {}};
    case kJrnColAccount: {
        CFormItemInfo form;
        QString text = op.m_docNo;
        if (FindFormItem(op.m_formId, form) && !form.shortName.isEmpty())
            text += QLatin1Char(' ') + form.shortName;
        return {text, {}};
    }
    case kJrnColSum: return {extFormatSum(op.m_sum, false), op.m_sum < COleCurrency() ? kRed : QColor()};
    case kJrnColAgent: return {op.m_name, {}};
    case kJrnColEntity: return {op.m_memo, {}};
    default: return {};
    }
}

// A column has up to two lines, and `second` picks the lower one: debit then credit, base sum then
// currency sum, m_agTo then m_agFrom, entity then quantity. An account id of 0 shows red question
// marks, while an agent or entity of 0 leaves the cell empty.
JournalCell JournalTransCell(COperation& op, long row, int column, bool second)
{
    CTransaction* t = JournalFirstTrans(op, row);
    if (!t)
        return {};
    const auto differs = [](auto field, COperation& o, long r) { return !sameInAll(o, r, field); };
    switch (column) {
    case kJrnColDate:
        if (second)
            return {};
        if (differs([](CTransaction& x) { return x.m_date.m_dt; }, op, row))
            return {kDiffers, kBlue};
        // The usual case, a row dated like its operation, shows a ditto mark.
        if (t->m_date.GetStatus() == op.m_date.GetStatus() && t->m_date.m_dt == op.m_date.m_dt)
            return {QStringLiteral("\u2014\"\u2014"), kBlue};
        return {extFormatDateTime(t->m_date), {}};
    case kJrnColAccount: {
        const bool credit = second;
        if (differs([credit](CTransaction& x) { return credit ? x.m_accCr : x.m_accDb; }, op, row))
            return {kDiffers, kBlue};
        const long id = credit ? t->m_accCr : t->m_accDb;
        return id ? JournalCell{JournalAccountText(id), {}} : JournalCell{kMissing, kRed};
    }
    case kJrnColSum:
        if (second) {
            // The currency sum has its line in simple mode only, and for a currency other than the
            // base one.
            if (!extIsSimpleCurrencyMode() || !t->m_curId || t->m_curId == 1)
                return {};
            if (differs([](CTransaction& x) { return x.m_curSum; }, op, row))
                return {kDiffers, kBlue};
            return {CCurrencyHash::FormatSum(t->m_curId, t->m_curSum, false), {}};
        } else {
            CTransactionList* list = listOf(op, row);
            // Several transactions are added up and not compared: three of 100 show 300, without
            // the mark for differing values.
            const COleCurrency sum = list && list->UsedRows() > 1 ? list->SumTotal() : t->m_sum;
            return {extFormatSum(sum, false), sum < COleCurrency() ? kRed : QColor()};
        }
    case kJrnColAgent: {
        const bool giving = second;
        if (differs([giving](CTransaction& x) { return giving ? x.m_agFrom : x.m_agTo; }, op, row))
            return {kDiffers, kBlue};
        return JournalElementCell(etAgent, giving ? t->m_agFrom : t->m_agTo);
    }
    case kJrnColEntity:
        if (second)
            return {JournalIsMultiRow(op, row) ? QString() : JournalQuantityText(*t), {}};
        if (differs([](CTransaction& x) { return x.m_entity; }, op, row))
            return {kDiffers, kBlue};
        return JournalElementCell(etEntity, t->m_entity);
    default: return {};
    }
}

QString JournalEditText(COperation& op, long row, int column, bool second)
{
    if (row < 0) {
        if (column == kJrnColSum)
            return extFormatSum(op.m_sum, true);
        if (column == kJrnColDate)
            return extFormatDateTime(op.m_date);
        return JournalHeaderCell(op, column).text;
    }
    CTransaction* t = JournalFirstTrans(op, row);
    if (!t)
        return QString();
    if (column == kJrnColSum && !second && !JournalIsMultiRow(op, row))
        return extFormatSum(t->m_sum, true);
    // The date itself is given in place of the ditto mark; several transactions give the mark for
    // differing values even when their dates agree.
    if (column == kJrnColDate && !second)
        return JournalIsMultiRow(op, row) ? kDiffers : extFormatDateTime(t->m_date);
    // The question marks of a missing account become an empty text, so that typing does not start
    // from them; the mark for differing accounts passes through.
    if (column == kJrnColAccount) {
        const JournalCell cell = JournalTransCell(op, row, column, second);
        return cell.text == kMissing ? QString() : cell.text;
    }
    if (column == kJrnColLabel)
        return QString();
    return JournalTransCell(op, row, column, second).text;
}

QString JournalLabel(int column, bool second)
{
    switch (column) {
    case kJrnColAccount: return CResources::LoadString(second ? IDS_LABEL_CREDIT : IDS_LABEL_DEBIT);
    case kJrnColAgent: return CResources::LoadString(second ? IDS_LABEL_FROM : IDS_LABEL_TO);
    case kJrnColEntity: return second ? QString() : CResources::LoadString(IDS_LABEL_ITEM);
    default: return QString();
    }
}

// Labels of 2 and 6 characters give 7 on both lines. A line without a label, such as the second
// one of kJrnColEntity, gives 0.
int JournalLabelChars(int column, bool second)
{
    // Both lines of a column take the room of its longer label and a blank, so that the cells
    // line up whatever the interface's language.
    if (JournalLabel(column, second).isEmpty())
        return 0;
    return int(std::max(JournalLabel(column, false).size(), JournalLabel(column, true).size())) + 1;
}

// ---- row accessors -----------------------------------------------------------------------------

long GetRowAgToID(COperation& op, long row)
{
    // The accessors from here on read the first transaction and do not compare the others, so the
    // mark for differing values does not appear in their texts. A row without transactions gives
    // id 0, for which the text functions return an empty text.
    CTransaction* t = JournalFirstTrans(op, row);
    return t ? t->m_agTo : 0;
}

long GetRowAgFromID(COperation& op, long row)
{
    CTransaction* t = JournalFirstTrans(op, row);
    return t ? t->m_agFrom : 0;
}

QString GetRowAgToText(COperation& op, long row)
{
    return JournalElementCell(etAgent, GetRowAgToID(op, row)).text;
}

QString GetRowAgFromText(COperation& op, long row)
{
    return JournalElementCell(etAgent, GetRowAgFromID(op, row)).text;
}

long GetRowAccDbID(COperation& op, long row)
{
    CTransaction* t = JournalFirstTrans(op, row);
    return t ? t->m_accDb : 0;
}

long GetRowAccCrID(COperation& op, long row)
{
    CTransaction* t = JournalFirstTrans(op, row);
    return t ? t->m_accCr : 0;
}

QString GetRowAccDbText(COperation& op, long row)
{
    return JournalAccountText(GetRowAccDbID(op, row));
}

QString GetRowAccCrText(COperation& op, long row)
{
    return JournalAccountText(GetRowAccCrID(op, row));
}
