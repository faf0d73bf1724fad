/*
 * Publishes the open book's tax report definitions to scripts through automation objects. Rows
 * travel from the database query through CacheFill into one cache per book, and GetTaxReport
 * resolves an id there, reading the book first if needed. A script's property changes stay in the
 * cached object and mark it modified until Save writes them. The collection holds only ids and
 * looks each one up when it is used, so an id that has left the cache gives null. Adding a
 * definition drops the whole cache, and the next lookup rebuilds it.
 */
#include "program/templates/taxreports.h"

#include "base/foundation/optionalargs.h"
#include "data/journal/taxes.h"
#include "data/session/bookcaches.h"
#include "platform/ui/resources.h"
#include "program/shell/automationerrors.h"
#include "program/shell/commandhooks.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/shell/workareamembers.h"
#include "program/templates/taxreportsdialog.h"

#include <map>
#include <utility>

namespace taxreports {

// The descriptions of the report and of the collection in the type information.
enum : UINT { IDS_TAX_REPORT_DOC = 49423, IDS_TAX_REPORTS_DOC = 49424 };

// {BA4F037F-30EE-4B3B-B0C6-9AE35F3171FB}
constexpr GUID IID_ITaxReport{0xba4f037f, 0x30ee, 0x4b3b, {0xb0, 0xc6, 0x9a, 0xe3, 0x5f, 0x31, 0x71, 0xfb}};
// {A6B14448-F984-470F-B828-815595FD2A8D}
constexpr GUID IID_ITaxReports{0xa6b14448, 0xf984, 0x470f, {0xb8, 0x28, 0x81, 0x55, 0x95, 0xfd, 0x2a, 0x8d}};

// The definitions of the open book, each holding one reference of the cache, in the order the
// book lists them.
struct TaxReportCache {
    std::map<long, CTaxReport*> reports;
    std::vector<long> order;
    bool loaded = false;
    ~TaxReportCache()
    {
        // The map is emptied before the releases start, so code reached from a release would find
        // no entry that is already given back.
        for (auto& [id, report] : std::exchange(reports, {}))
            report->ExternalRelease();
    }
};

TaxReportCache& cache()
{
    return extBookState<TaxReportCache>();
}

// Turns each query row into a cached object. The creation's reference becomes the cache's own,
// which is the one ReleaseTaxReports and the cache's destructor give back.
class CacheFill final : public DBC_TAX_REP_QUERY {
public:
    void OnRow(const TAX_REP_INFO& row) override
    {
        TaxReportCache& c = cache();
        // Looking up an unknown id inserts a null pointer, and the reference lets the code below
        // fill that slot. An id met again finds its object, so it enters the order only once and
        // just has its fields overwritten.
        CTaxReport*& report = c.reports[row.ID];
        if (!report) {
            report = new CTaxReport(row.ID);
            c.order.push_back(row.ID);
        }
        report->m_strName = row.Name;
        report->m_strTag = row.Tag;
        report->m_strMemo = row.Memo;
        report->m_strFileName = row.FileName;
        report->m_nData = row.Data;
    }
};

void loadCache()
{
    TaxReportCache& c = cache();
    if (c.loaded)
        return;
    // A failed read is reported by the data library; what was read stays usable and the next use
    // reads again (a row read twice keeps its object).
    CacheFill fill;
    c.loaded = fill.QueryAll();
}

// Passing true adds a reference for the caller, so a script's release leaves the cache's own
// reference in place. A null report becomes a null result.
IDispatch* dispatchOf(CTaxReport* report)
{
    return report ? report->GetIDispatch(true) : nullptr;
}

// The file's own name and extension, whichever separator the path was written with.
QString filePart(const QString& path)
{
    // Without a separator both searches give -1, so the cut starts at 0 and the whole text is
    // kept. For "C:\books/vat.xls" the last separator is at 8, and the text from 9 on is
    // "vat.xls".
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace taxreports

// ---- the cache ------------------------------------------------------------------------------

CTaxReport* GetTaxReport(long id)
{
    taxreports::loadCache();
    const auto& reports = taxreports::cache().reports;
    const auto it = reports.find(id);
    return it == reports.end() ? nullptr : it->second;
}

void GetAllTaxReportIDs(std::vector<LONG>& ids)
{
    ids.clear();
    taxreports::loadCache();
    for (long id : taxreports::cache().order)
        ids.push_back(LONG(id));
}

void ReleaseTaxReports()
{
    taxreports::TaxReportCache& c = taxreports::cache();
    // Scripts that still hold a report keep a detached object of their own.
    for (auto& [id, report] : c.reports)
        report->ExternalRelease();
    // The pointers must go with the references, since the cache no longer keeps these objects
    // alive. Clearing the loaded mark makes the next lookup query the book.
    c.reports.clear();
    c.order.clear();
    c.loaded = false;
}

// ---- CTaxReport -----------------------------------------------------------------------------

CTaxReport::CTaxReport(long id) : m_nID(id)
{
    EnableAutomation();
}

// The map is built once, on the first call, and shared by every report object. The numbers are the
// dispatch ids by which callers reach the members, so a changed number breaks a caller that has
// stored it.
const DispatchMap& CTaxReport::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ITaxReport"), taxreports::IID_ITaxReport);
        m.setDocumentation(CResources::LoadString(taxreports::IDS_TAX_REPORT_DOC));
        using T = CTaxReport;
        DispatchMapBuilder<T>(m)
            .readOnly(u"ID", 1, &T::GetID)
            .property(u"Name", 2, &T::GetName, &T::SetName)
            .property(u"Memo", 3, &T::GetMemo, &T::SetMemo)
            .property(u"Tag", 4, &T::GetTag, &T::SetTag)
            .property(u"FileName", 5, &T::GetFileName, &T::SetFileName)
            .readOnly(u"Modified", 6, &T::GetModified)
            .method(u"Save", 7, &T::Save);
        return m;
    }();
    return map;
}

void CTaxReport::change(QString& field, const QString& value)
{
    // The comparison is with the current value, not the stored one: setting "A" to "B" and back to
    // "A" still leaves the report modified.
    if (field == value)
        return;
    field = value;
    m_bModified = true;
}

bool CTaxReport::Save()
{
    if (!m_bModified)
        return true;
    TAX_REP_INFO record;
    record.ID = m_nID;
    record.Name = m_strName; // each field keeps as many characters as the book stores
    record.Memo = m_strMemo;
    record.Tag = m_strTag;
    record.FileName = m_strFileName;
    record.Data = m_nData;
    // A refused save leaves the modified mark set, so a later Save tries again instead of
    // returning early.
    if (!record.DB_Save())
        return false;
    m_bModified = false;
    return true;
}

// ---- CTaxReports ----------------------------------------------------------------------------

IDispatch* CEnumTaxReports::GetElementDispatch(LONG id)
{
    return id ? taxreports::dispatchOf(GetTaxReport(id)) : nullptr;
}

CTaxReports::CTaxReports()
{
    EnableAutomation();
}

const DispatchMap& CTaxReports::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ITaxReports"), taxreports::IID_ITaxReports);
        m.setDocumentation(CResources::LoadString(taxreports::IDS_TAX_REPORTS_DOC));
        using T = CTaxReports;
        // DISPID_NEWENUM is the standard id by which a script's For Each asks for the enumerator.
        // Flags is the one optional argument of FindFile, which takes it as 0 when omitted.
        DispatchMapBuilder<T>(m)
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &T::NewEnum)
            .readOnly(u"Count", 1, &T::GetCount)
            .readOnly(u"Item", 2, &T::GetItem, {u"Index"})
            .readOnly(u"TypeName", 3, &T::GetTypeName)
            .method(u"FindFile", 4, &T::FindFile, {u"FileName", u"Flags"})
            .optional(1)
            .method(u"Create", 5, &T::Create, {u"Name"});
        return m;
    }();
    return map;
}

void CTaxReports::FillIds()
{
    if (m_bFilled)
        return;
    GetAllTaxReportIDs(m_ids);
    m_bFilled = true;
}

// Works on a copy of the ids, so the enumerator does not depend on the collection's life. It does
// not fill the list itself: RegisterTaxReportObjects calls FillIds before a script gets the
// collection.
IUnknown* CTaxReports::NewEnum()
{
    auto* e = new CEnumTaxReports;
    e->m_ids = m_ids;
    return e->GetEnumVARIANT(false);
}

LONG CTaxReports::GetCount()
{
    FillIds();
    return LONG(m_ids.size());
}

IDispatch* CTaxReports::GetItem(LONG index)
{
    FillIds();
    // Scripts count from 1. With three ids, index 3 reads element 2, while 0 and 4 raise the
    // invalid argument error.
    if (index < 1 || index > LONG(m_ids.size()))
        ThrowInvalidArgument();
    return taxreports::dispatchOf(GetTaxReport(m_ids[size_t(index - 1)]));
}

IDispatch* CTaxReports::FindFile(const QString& fileName, const COleVariant& flags)
{
    FillIds();
    // Bit 0 of the flags compares names without folders, so "old/vat.xls" finds a report stored as
    // "C:\books\VAT.XLS". Without it the whole texts must agree, apart from case. The first match
    // in the list's order wins.
    const bool byFilePart = (iCheckOptionalDWord(flags, 0) & 0x1) != 0;
    const QString wanted = byFilePart ? taxreports::filePart(fileName) : fileName;
    for (LONG id : m_ids) {
        CTaxReport* report = GetTaxReport(id);
        if (!report)
            continue; // no longer in the cache
        const QString own = byFilePart ? taxreports::filePart(report->m_strFileName) : report->m_strFileName;
        if (own.compare(wanted, Qt::CaseInsensitive) == 0)
            return taxreports::dispatchOf(report);
    }
    return nullptr;
}

IDispatch* CTaxReports::Create(const QString& name)
{
    TAX_REP_INFO record;
    record.Name = name;
    // The save puts the new definition's id into the record, and the lookup below depends on it,
    // so an id of 0 counts as a failure.
    if (!record.DB_Save() || record.ID == 0)
        return nullptr;
    // The cache is read again, so the new definition stands in the book's order.
    ReleaseTaxReports();
    return taxreports::dispatchOf(GetTaxReport(record.ID));
}

// ---- the work area's members ----------------------------------------------------------------

void RegisterTaxReportObjects()
{
    // A repeated call stops here, so the members, the release hook and the command are added only
    // once.
    if (!FirstRegistration(&RegisterTaxReportObjects))
        return;
    extWorkAreaMembers()
        .readOnly(u"TaxReport", 84, [](LONG id) { return taxreports::dispatchOf(GetTaxReport(id)); }, {u"ID"})
        .readOnly(u"TaxReports", 85, [] {
            auto* reports = new CTaxReports; // the creation's reference goes to the script
            reports->FillIds();
            // False adds no further reference, unlike in dispatchOf: no cache holds the
            // collection, so the script's release ends it.
            return reports->GetIDispatch(false);
        });
    extAreaEvents().releaseCaches.push_back(ReleaseTaxReports);
    constexpr DWORD kTaxReportsRight = 0x40; // of the service menu's rights
    extRegisterShellCommand(ID_TAX_REPORTS, ServiceMenuCommand(kTaxReportsRight, ShowTaxReportsDialog));
}
