/*
 * Gives scripts an ordered collection of operations that holds only ids; the operations themselves
 * are looked up in COperationHash when they are needed, so a script works on the same objects as
 * the lists and the journal. LoadDocIds collects ids for the work area's period and puts the row
 * headers into the cache on the way, and CreateOperations wraps a list of ids in a collection
 * object. Searching, sorting and the HTML rows read what the cached objects hold at that moment
 * and load no operation, so the headers must be in the cache beforehand. SaveAll saves the changed
 * operations one by one.
 */
#include "program/operations/operations.h"

#include "base/automation/enumlongarray.h"
#include "base/foundation/optionalargs.h"
#include "base/ui/appdata.h"
#include "data/access/rights.h"
#include "data/journal/doclist.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/operations/foldervisibility.h"
#include "program/operations/formitems.h"
#include "program/operations/htmltable.h"
#include "program/operations/htmlvalues.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/states.h"
#include "program/shell/automationerrors.h"
#include "program/shell/mainapp.h"
#include "program/shell/workarea.h"

#include <functional>

namespace {

// {D96E919F-05AE-11D4-A1BB-0080480180F7}
constexpr GUID IID_IOperations{0xd96e919f, 0x05ae, 0x11d4, {0xa1, 0xbb, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

class CEnumOperations : public CEnumLongArray {
public:
    // An id of 0 yields null instead of asking the cache, which would otherwise create an entry
    // for 0. The dispatch returned carries a reference for the caller.
    IDispatch* GetElementDispatch(LONG id) override { return id ? COperationHash::GetDispatch(id) : nullptr; }
    CEnumLongArray* NewEnumerator() override { return new CEnumOperations; }
};

// An optional long of Find, FindAll, Sort and SaveAll (default 0).
long optionalLong(const COleVariant& v)
{
    return iCheckOptionalLong(v, 0);
}

// The ids sorted in place: the first id of a range is the pivot, the smaller part is sorted by
// recursion and the larger one by iteration. `less` need not be a strict order (an invalid date
// is never less): the scan stops at the range's ends.
void quickSort(std::vector<long>& ids, long lo, long hi, const std::function<bool(long, long)>& less)
{
    // Both bounds are inclusive, and a range of one or no element is already sorted. Equal
    // elements may change places: with two equal ids, i runs past the end, j stays on the second,
    // and the final swap exchanges them.
    while (lo < hi) {
        const long pivot = ids[size_t(lo)];
        long i = lo + 1, j = hi;
        for (;;) {
            // Elements equal to the pivot are passed here and stop the scan from the right, so
            // after the swap below both scans move on by at least one and the loop must end.
            while (i <= hi && !less(pivot, ids[size_t(i)]))
                ++i;
            while (j > lo && less(pivot, ids[size_t(j)]))
                --j;
            if (i >= j)
                break;
            std::swap(ids[size_t(i)], ids[size_t(j)]);
        }
        // j now stands on the last element that is not greater than the pivot, so this swap puts
        // the pivot in its final place. Keys 3, 1, 2 become 2, 1, 3 with j = 2, and only 2, 1 is
        // left to sort.
        std::swap(ids[size_t(lo)], ids[size_t(j)]);
        // Recursing into the smaller part keeps the depth near the binary logarithm of the count,
        // even for a list that is already sorted, where each pivot splits off an empty part.
        if (j - lo < hi - j) {
            quickSort(ids, lo, j - 1, less);
            lo = j + 1;
        } else {
            quickSort(ids, j + 1, hi, less);
            hi = j - 1;
        }
    }
}

// The leading digits of a document number as a number; 0 without digits.
long leadingNumber(const QString& text)
{
    // Reading stops at the first character that is not a digit: "12/3" gives 12, while "A-7" and a
    // text with a leading space give 0.
    long value = 0;
    for (QChar c : text) {
        if (!c.isDigit())
            break;
        value = value * 10 + c.digitValue();
    }
    return value;
}

// The collection holds no references to its operations. An id that has left the cache comes back
// from GetOperation as a new unloaded object, so pointers are fetched anew for each use and not
// stored. The order of m_ids is the order of Item, of enumeration and of the HTML rows.
class COperations : public CCmdTarget {
public:
    explicit COperations(std::vector<long> ids) : m_ids(std::move(ids)) { EnableAutomation(); }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        // Built on the first call and shared by all collections. It is static so that
        // OperationsDispatchMap can hand it out without creating one.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IOperations"), IID_IOperations);
            m.setDocumentation(CResources::LoadString(IDS_OPERATIONS_DOC));
            using C = COperations;
            // The numbers are the dispatch ids callers may have bound to, so a new member needs a
            // new number and an old one must keep its own. The count given to optional is that of
            // the trailing arguments that may be left out: Find requires What, but not Mode or
            // Like. DISPID_NEWENUM serves For Each, and the DISPID_VALUE alias makes Item the
            // default member.
            DispatchMapBuilder<C>(m)
                .readOnly(u"_NewEnum", DISPID_NEWENUM, &C::NewEnum)
                .readOnly(u"Count", 1, &C::GetCount)
                .readOnly(u"IsEmpty", 2, &C::GetIsEmpty)
                .readOnly(u"TypeName", 3, &C::GetTypeName)
                .readOnly(u"Application", 4, &C::GetApplication)
                .method(u"Find", 5, &C::Find, {u"What", u"Mode", u"Like"})
                .optional(2)
                .method(u"FindAll", 6, &C::FindAll, {u"What", u"Mode", u"Like"})
                .optional(2)
                .method(u"Sort", 7, &C::Sort, {u"Field", u"Flags"})
                .optional(1)
                .readOnly(u"Item", 8, &C::GetItem, {u"Index"})
                .alias(u"_Item", DISPID_VALUE, 8)
                .method(u"GetContentsAsHTML", 9, &C::GetContentsAsHTML, {u"Args"})
                .optional(1)
                .method(u"InsertContentsIntoHTMLTable", 10, &C::InsertContentsIntoHTMLTable, {u"HTMLTable", u"Args"})
                .optional(1)
                .method(u"GetHTMLValue", 11, &C::GetHTMLValue, {u"Kind", u"Args"})
                .method(u"SetHTMLValue", 12, &C::SetHTMLValue, {u"Kind", u"Args", u"Value"})
                .method(u"SaveAll", 13, &C::SaveAll, {u"Flags"})
                .optional(1);
            return m;
        }();
        return map;
    }

private:
    IUnknown* NewEnum()
    {
        auto* e = new CEnumOperations;
        // The enumerator gets its own copy of the ids, so a Sort during a For Each does not
        // disturb the running loop.
        e->m_ids.assign(m_ids.begin(), m_ids.end());
        return e->GetEnumVARIANT(false);
    }
    LONG GetCount() { return LONG(m_ids.size()); }
    bool GetIsEmpty() { return m_ids.empty(); }
    QString GetTypeName() { return QStringLiteral("Operations"); }
    IDispatch* GetApplication()
    {
        // The application object lives on after this call, so the caller is given an added
        // reference; without a main application the result is null.
        CMainApp* app = extGetMainApp();
        return app ? app->GetIDispatch(true) : nullptr;
    }
    IDispatch* GetItem(LONG index)
    {
        // Indexes start at 1 as scripts expect: in a collection of three, 1 reads m_ids[0], 3
        // reads m_ids[2], and 0 or 4 raises the invalid argument error.
        if (index < 1 || size_t(index) > m_ids.size())
            ThrowInvalidArgument();
        return COperationHash::GetDispatch(m_ids[size_t(index - 1)]);
    }

    std::vector<long> matching(const COleVariant& what, const COleVariant& modeArg, const COleVariant& likeArg,
                               bool first);
    LONG Find(const COleVariant& what, const COleVariant& mode, const COleVariant& like)
    {
        // The result is the id of the first match in the collection's present order, not its
        // index; 0 means that nothing matched.
        const std::vector<long> found = matching(what, mode, like, true);
        return found.empty() ? 0 : found.front();
    }
    IDispatch* FindAll(const COleVariant& what, const COleVariant& mode, const COleVariant& like)
    {
        // The matches form a new collection in the same order, independent of this one; without a
        // match it is empty, not null.
        return CreateOperations(matching(what, mode, like, false));
    }
    void Sort(SHORT field, const COleVariant& flags);
    QString GetContentsAsHTML(const COleVariant& args);
    bool InsertContentsIntoHTMLTable(IDispatch* table, const COleVariant& args);
    COleVariant GetHTMLValue(const QString& kind, const QString& args) { return m_values.Get(m_ids, kind, args); }
    void SetHTMLValue(const QString& kind, const QString& args, const COleVariant& value)
    {
        // Set is not given the ids, so Prepare has to hand them to m_values first.
        m_values.Prepare(m_ids);
        m_values.Set(kind, args, value);
    }
    void SaveAll(const COleVariant& flags);

    std::vector<long> m_ids;
    CHtmlValues m_values;
};

std::vector<long> COperations::matching(const COleVariant& what, const COleVariant& modeArg, const COleVariant& likeArg,
                                        bool first)
{
    // Mode picks the field: 0 name, 1 document number, 2 date, 3 sum, 4 tag, 5 memo. For dates and
    // sums, like 0 means equal, 1 greater and 2 less, and another value matches nothing. For
    // texts, 1 means starts with, 2 the whole text, and another value means contains. Text is
    // compared without regard to case.
    const long mode = optionalLong(modeArg);
    const long like = optionalLong(likeArg);
    if (mode < 0 || mode > 5)
        ThrowInvalidArgument();
    // A value that does not convert searches for the empty text, a zero sum or the zero date.
    QString text;
    COleCurrency sum;
    COleDateTime date(0.0);
    try {
        // ChangeType converts in place, so it works on a copy and the caller's value stays as it
        // was.
        COleVariant v(what);
        if (mode == 2) {
            v.ChangeType(VT_DATE);
            date = COleDateTime(v.date);
        } else if (mode == 3) {
            v.ChangeType(VT_CY);
            sum = COleCurrency(v.cyVal);
        } else if (v.vt != VT_ERROR && v.vt != VT_EMPTY && v.vt != VT_NULL) {
            v.ChangeType(VT_BSTR);
            text = BstrToQString(v.bstrVal).toUpper();
        }
    } catch (...) {
    }
    std::vector<long> found;
    for (long id : m_ids) {
        const COperation* op = COperationHash::GetOperation(id);
        bool hit = false;
        switch (mode) {
        case 2:
            // An operation without a valid date matches no date search. The time of day counts,
            // being the fraction of the DATE: a search for 45000.0 does not equal an operation at
            // 45000.5, but "greater" finds it.
            hit = op->m_date.GetStatus() == COleDateTime::valid
                  && (like == 0   ? DATE(op->m_date) == DATE(date)
                      : like == 1 ? DATE(op->m_date) > DATE(date)
                                  : like == 2 && DATE(op->m_date) < DATE(date));
            break;
        case 3: hit = like == 0 ? op->m_sum == sum : like == 1 ? op->m_sum > sum : like == 2 && op->m_sum < sum; break;
        default: {
            const QString& raw = mode == 0 ? op->m_name : mode == 1 ? op->m_docNo : mode == 4 ? op->m_tag : op->m_memo;
            const QString field = raw.toUpper();
            // An empty search text is contained in every field, so with like 0 it matches the
            // whole collection, while like 2 then finds just the operations whose field is empty.
            hit = like == 1 ? field.startsWith(text) : like == 2 ? field == text : field.contains(text);
        }
        }
        if (hit) {
            found.push_back(id);
            if (first)
                break;
        }
    }
    return found;
}

void COperations::Sort(SHORT field, const COleVariant& flagsArg)
{
    // The fields are 1 name, 2 tag, 3 date, 4 sum, 5 document number and 6 the id, always
    // ascending. Flag 1 ignores case in texts; flag 2 applies to document numbers alone.
    if (field < 1 || field > 6)
        ThrowInvalidArgument();
    const long flags = optionalLong(flagsArg);
    auto text = [&](const QString& s) { return flags & 1 ? s.toUpper() : s; };
    auto less = [&](long a, long b) {
        const COperation* x = COperationHash::GetOperation(a);
        const COperation* y = COperationHash::GetOperation(b);
        switch (field) {
        case 1: return text(x->m_name) < text(y->m_name);
        case 2: return text(x->m_tag) < text(y->m_tag);
        case 3: return x->m_date.GetStatus() == COleDateTime::valid && DATE(x->m_date) < DATE(y->m_date);
        case 4: return x->m_sum < y->m_sum;
        case 5:
            // As text "10" comes before "9"; by leading number 9 comes before 10. Numbers such as
            // "12/1" and "12/2" both count as 12 here, so their order among themselves is not
            // defined.
            if (flags & 2)
                return leadingNumber(x->m_docNo) < leadingNumber(y->m_docNo);
            return text(x->m_docNo) < text(y->m_docNo);
        default: return a < b;
        }
    };
    // std::sort demands a strict weak order, which less does not promise for invalid dates, hence
    // the own sort. The size is made a long before the subtraction, so an empty collection gives
    // -1 as the upper bound and nothing runs.
    quickSort(m_ids, 0, long(m_ids.size()) - 1, less);
}

// The rows of an HTML table, one per operation. The texts are the users' own: they are escaped,
// so a name cannot put markup or script into the page that shows them.
QString COperations::GetContentsAsHTML(const COleVariant&)
{
    QString html;
    html.reserve(16384);
    bool odd = true;
    for (long id : m_ids) {
        const COperation* op = COperationHash::GetOperation(id);
        // Declared anew for each row, so that a form name from the row before cannot carry over.
        CFormItemInfo form;
        FindFormItem(op->m_formId, form);
        html += odd ? QStringLiteral("<tr id=\"%1\">").arg(id)
                    : QStringLiteral("<tr id=\"%1\" style=\"background-color:lightcyan\">").arg(id);
        odd = !odd;
        // The page that takes the rows must define docheckrow; the row's id attribute tells it
        // which operation was ticked.
        html += QStringLiteral("<td width=\"1\"><input type=checkbox onclick=\"docheckrow(this)\"></td>"
                               "<td width=\"1\"><IMG src=\"art\\doc.gif\"></td><td>");
        html += op->m_dateText.toHtmlEscaped() + QStringLiteral("</td><td>") + form.shortName.toHtmlEscaped()
                + QStringLiteral(" № ") + op->m_docNo.toHtmlEscaped() + QStringLiteral("</td>");
        html += op->m_sum < COleCurrency() ? QStringLiteral("<td align=\"right\" nowrap style=\"color:red\">")
                                           : QStringLiteral("<td align=\"right\" nowrap>");
        html += op->m_sumText.toHtmlEscaped() + QStringLiteral("&nbsp;</td><td>") + op->m_name.toHtmlEscaped()
                + QStringLiteral("</td><td>") + op->m_string[0].toHtmlEscaped() + QStringLiteral("</td></tr>");
    }
    return html;
}

// The same rows as GetContentsAsHTML, added to the table through the document's object model.
bool COperations::InsertContentsIntoHTMLTable(IDispatch* table, const COleVariant&)
{
    bool odd = true;
    for (long id : m_ids) {
        const COperation* op = COperationHash::GetOperation(id);
        CFormItemInfo form;
        FindFormItem(op->m_formId, form);
        HtmlTableRow row;
        row.id = QString::number(id);
        if (!odd)
            row.background = QStringLiteral("lightcyan");
        odd = !odd;
        const QString string1 = op->m_string[0].toHtmlEscaped();
        const auto cell = [](const QString& html, long width = 0) {
            HtmlTableCell c;
            c.html = html;
            c.width = width;
            return c;
        };
        // Escaping comes first, since the other order would turn the inserted &nbsp; into visible
        // text. A sum text of "1 250" becomes "1&nbsp;250&nbsp;" and cannot wrap.
        HtmlTableCell sum = cell(op->m_sumText.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"))
                                 + QStringLiteral("&nbsp;"));
        sum.right = true;
        if (op->m_sum < COleCurrency())
            sum.color = QStringLiteral("red");
        row.cells = {
            cell(QStringLiteral("<input type=checkbox onclick=\"docheckrow(this)\">"), 1),
            cell(QStringLiteral("<img src='/art/doc.gif'>"), 1),
            cell(op->m_dateText.toHtmlEscaped()),
            cell(form.shortName.toHtmlEscaped() + QStringLiteral(" № ") + op->m_docNo.toHtmlEscaped()),
            sum,
            cell(op->m_name.toHtmlEscaped()),
            cell(string1.isEmpty() ? QStringLiteral("&nbsp;") : string1),
        };
        // The first row that cannot be added ends the work; the rows appended before it are not
        // taken back.
        if (!AppendHtmlTableRow(table, row))
            return false;
    }
    return true;
}

void COperations::SaveAll(const COleVariant& flagsArg)
{
    const long flags = optionalLong(flagsArg);
    for (long id : m_ids) {
        // Find is used because an operation the cache does not hold has no edits to save here, and
        // creating an entry would serve nothing. An entry marked stale is let go by Find and so is
        // skipped as well.
        COperation* op = COperationHash::Find(id);
        if (!op || !op->IsModified())
            continue;
        // The state is checked before the folder right, and a refusal skips just this operation:
        // with three changed ones and the second refused, the first and third are still tried.
        if (!extIsStateFlagSet(op->m_stateId, sfEdit)) {
            ShowStateRefusal(sfEdit, op->m_stateId);
            continue;
        }
        if (!op->IsFolderRightEnabled(kRightEditDocs, false))
            continue;
        try {
            // Only dispatch exceptions are absorbed below; another kind of exception leaves the
            // loop, and the operations after this one stay unsaved.
            op->Save(flags);
        } catch (const COleDispatchException&) {
            // One operation that cannot be saved (no date) does not stop the others.
        }
    }
}

} // namespace

bool LoadDocIds(long kind, long id, std::vector<long>& ids)
{
    // The period comes from the work area, so without one there is nothing to query and the result
    // is false with ids untouched.
    CWorkArea* area = extGetWorkArea();
    if (!area)
        return false;
    OPERATION_QUERY_INFO query;
    query.DateFrom = area->m_period.GetStartOf();
    query.DateTo = area->m_period.GetEndOf();
    query.Kind = kind;
    query.ID = id;
    query.AllDocs = true;
    struct Rows : DBC_OPERATIONS {
        std::vector<long>* ids = nullptr;
        CFolderVisibility folders; // the documents of folders the user may not view stay out
        void OnRow(SHORT_OPERATION_INFO row) override
        {
            // Tested before the cache is asked, so a hidden document neither appears in the result
            // nor gets a cache entry.
            if (!folders.Allows(row.FolderID))
                return;
            // A loaded operation holds all the row has, and a changed one the user's edits: only
            // the others take the list's header.
            COperation* op = COperationHash::GetOperation(row.ID);
            if (!op->IsLoaded() && !op->IsModified())
                op->FromInfo(row);
            // Added whether or not the header was taken, since an operation that keeps its own
            // data still belongs to the list. Ids are appended to what the caller's vector already
            // holds.
            ids->push_back(row.ID);
        }
    } rows;
    // Must be set before Query runs, because OnRow writes through this pointer.
    rows.ids = &ids;
    CWaitCursor wait;
    return rows.Query(query);
}

const DispatchMap& OperationsDispatchMap()
{
    return COperations::dispatchMap();
}

IDispatch* CreateOperations(std::vector<long> ids)
{
    // The new object's first reference passes to the caller, so none is added; the caller's
    // release ends the collection.
    return (new COperations(std::move(ids)))->GetIDispatch(false);
}
