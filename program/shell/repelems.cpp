/*
 * Exposes report definitions to scripts as elements and collections, and runs or edits a report by
 * its type. A collection is filled from the database for one element (kind, id); its elements,
 * like those loaded singly, start through RunReportElement. That function and
 * OpenStandardElementReport first fire the report-start event and go on only when the call returns
 * false. OpenReportByType then picks the manager, the script runner or the desktop that suits the
 * type. Editing fires no event here. Objects are reference counted: a collection owns one
 * reference on each element and adds another for each one it hands out.
 */
#include "program/shell/repelems.h"

#include "base/script/scriptrunner.h"
#include "base/storage/redirect.h"
#include "data/reports/reportdefs.h"
#include "data/session/conventions.h"
#include "platform/com/errorinfo.h"
#include "platform/core/context.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/resources.h"
#include "program/shell/automationerrors.h"
#include "program/shell/reportstart.h"
#include "base/scripteditor/vbeditmanager.h"

#include "base/web/htmlview.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formmanager.h"
#include "outside/reports/reportmanager.h"
#include "platform/ui/modal.h"
#include "program/shell/workarea.h"
#include "sheets/sheetmanager.h"
#include "program/shell/ids.h"

#include <QDesktopServices>
#include <QUrl>

#include <vector>

namespace {

// {2A07389A-E4A9-4591-AF57-8C9A6B951576}
constexpr GUID IID_IBRepElem{0x2a07389a, 0xe4a9, 0x4591, {0xaf, 0x57, 0x8c, 0x9a, 0x6b, 0x95, 0x15, 0x76}};
// {70EFE706-1C67-4438-A4D8-59EF9BFBFA20}
constexpr GUID IID_IBRepElems{0x70efe706, 0x1c67, 0x4438, {0xa4, 0xd8, 0x59, 0xef, 0x9b, 0xfb, 0xfa, 0x20}};

// Added to a report's RepX code when the report serves all elements of a kind rather than a single
// one.
constexpr short kForAll = 100;
// Create accepts the types between these two, both included, so its check depends on their order
// in the enumeration.
constexpr short kFirstType = rtWizard, kLastType = rtPage;

// Types whose elements carry a file name; for the others, such as wizard or cross reports, SetFrom
// leaves FileName empty.
bool typeHasFile(short type)
{
    switch (type) {
    case rtSheet:
    case rtModule:
    case rtFile:
    case rtDialog:
    case rtForm:
    case rtPage: return true;
    default: return false;
    }
}

// The element kind of a report code; codes that name no tree kind leave `fallback`.
long kindOfCode(short code, long fallback)
{
    const long kind = SHORT_REPORT_INFO::RepX2ElementType(code);
    return kind >= etFolder && kind <= etTemplate ? kind : fallback;
}

class CBRepElem : public CCmdTarget {
public:
    long m_id = 0;
    QString m_name;
    QString m_memo;
    short m_type = 0;
    QString m_fileName;
    bool m_forAll = false;
    // Kept as an ElementType, with -1 for no known kind; GetKind converts it to the numbering that
    // scripts use.
    long m_kind = -1;
    long m_kindId = 0;

    CBRepElem() { EnableAutomation(); }

    // Fills the element from a report row or card seen for the element (kind, id).
    void SetFrom(const SHORT_REPORT_INFO& row, const QString& file, long kind, long id)
    {
        m_kind = kind;
        m_kindId = id;
        m_id = row.ID;
        m_name = row.Name;
        m_memo = row.Memo;
        m_type = row.Type;
        if (typeHasFile(m_type))
            m_fileName = file;
        // A code of 103 sets m_forAll and leaves 3. The offset must be gone before kindOfCode
        // looks the code up; a code below 100 is used as it stands.
        short code = row.RepX;
        if (code >= kForAll) {
            m_forAll = true;
            code -= kForAll;
        }
        // m_kind still holds the caller's kind at this point, and keeps it when the code names no
        // tree kind.
        m_kind = kindOfCode(code, m_kind);
        m_kindId = row.KindID;
    }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        // Built once, at the first call, and shared by all instances.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IBRepElem"), IID_IBRepElem);
            DispatchMapBuilder<CBRepElem>(m)
                .readOnly(u"ID", 1, &CBRepElem::GetID)
                .property(u"Name", 2, &CBRepElem::GetName, &CBRepElem::SetName)
                .property(u"Memo", 3, &CBRepElem::GetMemo, &CBRepElem::SetMemo)
                .readOnly(u"Kind", 4, &CBRepElem::GetKind)
                .readOnly(u"KindID", 5, &CBRepElem::GetKindID)
                .readOnly(u"FileName", 6, &CBRepElem::GetFileName)
                .readOnly(u"Type", 7, &CBRepElem::GetType)
                .method(u"RunReport", 8, &CBRepElem::RunReport);
            return m;
        }();
        return map;
    }

private:
    LONG GetID() { return m_id; }
    QString GetName() { return m_name; }
    // Name and Memo change the object only: a listing shows what the book stores.
    void SetName(const QString& v) { m_name = v; }
    QString GetMemo() { return m_memo; }
    void SetMemo(const QString& v) { m_memo = v; }
    SHORT GetKind() { return SHORT(ElementTypeToAutomation(m_kind)); }
    LONG GetKindID() { return m_kindId; }
    QString GetFileName() { return m_fileName; }
    SHORT GetType() { return m_type; }
    void RunReport();
};

void CBRepElem::RunReport()
{
    RunReportElement(m_kind, m_id, m_kindId, m_type);
}

class CBRepElems : public CCmdTarget {
public:
    std::vector<CBRepElem*> m_elems; // one reference on each
    long m_kind = -1;
    long m_id = 0;

    CBRepElems() { EnableAutomation(); }
    ~CBRepElems() override
    {
        // Gives up the list's own reference only: an element that a script still holds lives on.
        for (CBRepElem* e : m_elems)
            e->ExternalRelease();
    }

    void Fill(long kind, long id);

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        // The alias under DISPID_VALUE makes Item the default member, so a script may write
        // list(1) for list.Item(1). Create's last parameter, FileName, may be omitted.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IBRepElems"), IID_IBRepElems);
            DispatchMapBuilder<CBRepElems>(m)
                .readOnly(u"Count", 1, &CBRepElems::GetCount)
                .readOnly(u"Item", 2, &CBRepElems::GetItem, {u"Index"})
                .alias(u"_Item", DISPID_VALUE, 2)
                .method(u"Create", 3, &CBRepElems::Create, {u"Type", u"Name", u"FileName"})
                .optional(1)
                .method(u"Remove", 4, &CBRepElems::Remove, {u"Index"});
            return m;
        }();
        return map;
    }

private:
    LONG GetCount() { return LONG(m_elems.size()); }
    // Turns a script's 1-based index into a vector position: with three elements 1 to 3 give 0 to
    // 2, while 0 and 4 throw.
    size_t index(LONG i) const
    {
        if (i < 1 || size_t(i) > m_elems.size())
            ThrowInvalidArgument();
        return size_t(i - 1);
    }
    // The added reference is the caller's; the list keeps its own.
    IDispatch* GetItem(LONG i) { return m_elems[index(i)]->GetIDispatch(true); }
    IDispatch* Create(SHORT type, const QString& name, const COleVariant& fileName);
    bool Remove(LONG i);
};

// Appends to what the list already holds and does not clear it, so it suits a newly made
// collection. The kind and id stored here also decide where Create puts a new report.
void CBRepElems::Fill(long kind, long id)
{
    m_kind = kind;
    m_id = id;
    struct Rows : DBC_REPORT_QUERY {
        CBRepElems* self = nullptr;
        void OnRow(const SHORT_REPORT_INFO& row) override
        {
            // At the root of a kind only the reports of the root itself are listed.
            if (self->m_kind != 0 && self->m_id == 0 && row.RepX >= kForAll)
                return;
            auto* e = new CBRepElem;
            // The row's code may replace the kind passed here, so an element's kind can differ
            // from the list's.
            e->SetFrom(row, row.FileName, self->m_kind, self->m_id);
            // The work area runs reports from its map: a listing keeps it up to date.
            if (CWorkArea* area = extGetWorkArea())
                area->m_reportHash.GetReportElem(row.ID).SetFromInfo(row);
            self->m_elems.push_back(e);
        }
    } rows;
    // OnRow works through self, so it must be set before the query starts.
    rows.self = this;
    rows.Query(ElementType(kind), id, 0);
}

IDispatch* CBRepElems::Create(SHORT type, const QString& name, const COleVariant& fileName)
{
    if (type < kFirstType || type > kLastType)
        ThrowInvalidArgument();
    QString file;
    // Automation passes an omitted optional argument as VT_ERROR; that, empty and null all mean no
    // file.
    if (fileName.vt != VT_ERROR && fileName.vt != VT_EMPTY && fileName.vt != VT_NULL) {
        // The conversion works on a copy, leaving the caller's variant as it was.
        COleVariant v(fileName);
        v.ChangeType(VT_BSTR);
        file = QString::fromUtf16(reinterpret_cast<const char16_t*>(v.bstrVal));
    }
    const short code = SHORT_REPORT_INFO::ElementType2RepX(ElementType(m_kind));
    if (code < 0)
        return nullptr; // no element of this kind can hold reports
    SHORT_REPORT_INFO record;
    record.Name = name.left(255);
    record.Type = type;
    // The code goes in without the 100 offset, so the new report belongs to the one element m_id
    // and not to its whole kind.
    record.RepX = code;
    record.KindID = m_id;
    if (!record.DB_CreateNewExternal(file))
        return nullptr;
    // The object is made only after the record is stored, so a failed store leaves the list
    // unchanged. The name is taken from the record and is therefore the one cut to 255 characters.
    auto* e = new CBRepElem;
    e->m_id = record.ID;
    e->m_name = record.Name;
    e->m_type = type;
    e->m_fileName = file;
    e->m_kind = m_kind;
    e->m_kindId = m_id;
    m_elems.push_back(e);
    // The creation's reference stays with the list; the one added here goes to the caller.
    return e->GetIDispatch(true);
}

bool CBRepElems::Remove(LONG i)
{
    const size_t at = index(i);
    // The database comes first: if the deletion fails, the list still shows the report. Later
    // elements move down one index after a removal, so a script removing several should go from
    // the last to the first.
    if (!DB_Report_Delete(m_elems[at]->m_id))
        return false;
    m_elems[at]->ExternalRelease();
    m_elems.erase(m_elems.begin() + long(at));
    return true;
}

// Kept per context, so replacing the opener in one context leaves the others with the desktop
// default.
struct ReportShellOpener {
    std::function<bool(const QString& fullPath)> open = [](const QString& fullPath) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fullPath));
    };
};

} // namespace

// Returns a reference: assigning to it replaces the opener that openFile calls.
std::function<bool(const QString& fullPath)>& ReportShellOpenHook()
{
    return zemState<ReportShellOpener>().open;
}

// Gives the code under which the report-start event announces a report of this type. The codes do
// not follow a simple offset from the type, so a new type needs its own case or it is announced as
// 115.
short ReportRunKind(short type)
{
    switch (type) {
    case rtWizard: return 100;
    case rtChess: return 101;
    case rtJournal: return 102;
    case rtCross: return 103;
    case rtForm: return 112;
    case rtSheet: return 110;
    case rtModule: return 111;
    case rtDialog: return 113;
    case rtPage: return 114;
    default: return 115; // the file opener, which acts on rtFile only
    }
}

namespace {

// The definition's file when it loads and is of the expected type; empty otherwise.
bool loadFile(long reportId, short type, QString& file)
{
    FULL_REPORT_INFO card;
    card.ID = reportId;
    // A definition of another type than the caller expects is refused as well. On failure the file
    // is left untouched, so callers that test it for emptiness must pass in an empty string.
    if (card.DB_Load() != LoadResultLoaded || card.Type != type)
        return false; // the data-access layer has said why
    file = card.FilePath.toQString();
    return true;
}

void openFile(const QString& file)
{
    // Only a file that exists goes to the desktop; the stored text never reaches a shell.
    QString path;
    CRedirect redirect;
    if (!redirect.GetFullName(file, path, true) || path.isEmpty())
        return;
    if (!ReportShellOpenHook()(path))
        AfxMessageBox(CResources::LoadString(IDS_SHELL_NO_APPLICATION).arg(file.right(3)), MB_OK | MB_ICONERROR,
                      IDS_SHELL_NO_APPLICATION);
}

} // namespace

bool OpenReportByType(long reportId, short type, long kindIndex, long elementId)
{
    QString file;
    switch (type) {
    case rtWizard:
    case rtCross:
    case rtJournal:
    case rtChess: {
        StdRepDescriptor descriptor;
        // Without a work area the descriptor keeps its default period.
        if (CWorkArea* area = extGetWorkArea())
            descriptor.Period = area->m_period;
        descriptor.ElementKind = kindIndex;
        descriptor.ElementId = elementId;
        return extGetReportManager()->StartDefinedReport(reportId, descriptor, 1);
    }
    case rtSheet: return loadFile(reportId, type, file) && extGetSheetManager()->OpenSheet(file, 0, 1);
    // For modules, dialogs, forms and files the result tells only that a path was loaded, not how
    // the run ended; sheets and pages return their manager's answer.
    case rtModule:
        if (loadFile(reportId, type, file))
            extRunScriptFile(file);
        return !file.isEmpty();
    case rtDialog:
        if (loadFile(reportId, type, file))
            extGetDialogManager()->RunDialog(file);
        return !file.isEmpty();
    case rtForm:
        if (loadFile(reportId, type, file))
            extGetFormManager()->OpenForm(file, false, true);
        return !file.isEmpty();
    case rtPage: return loadFile(reportId, type, file) && extGetHtmlManager()->Navigate(file, TRUE);
    case rtFile:
        if (loadFile(reportId, type, file))
            openFile(file);
        return !file.isEmpty();
    default: return false; // the file opener opens nothing for other types
    }
}

void RunReportElement(long kindIndex, long reportId, long elementId, short type)
{
    // A true result ends the run before anything opens. The event gets the kind in the scripts'
    // numbering, while OpenReportByType takes it unconverted.
    if (FireReportStartLocked(ElementTypeToAutomation(kindIndex), elementId, ReportRunKind(type), reportId))
        return;
    OpenReportByType(reportId, type, kindIndex, elementId);
}

void OpenStandardElementReport(long code, long kindIndex, long elementId)
{
    // A standard report has no stored definition, so the event gets its code as the run kind and 0
    // as the report id.
    if (FireReportStartLocked(ElementTypeToAutomation(kindIndex), elementId, short(code), 0))
        return;
    StdRepDescriptor descriptor;
    descriptor.ReportKind = code;
    if (CWorkArea* area = extGetWorkArea())
        descriptor.Period = area->m_period;
    descriptor.ElementKind = kindIndex;
    descriptor.ElementId = elementId;
    extGetReportManager()->OpenStandardReport(descriptor, 1, 1);
}

void EditReportElement(long reportId)
{
    FULL_REPORT_INFO card;
    card.ID = reportId;
    if (card.DB_Load() != LoadResultLoaded)
        return;
    const QString file = card.FilePath.toQString();
    // The type comes from the loaded card, so the caller needs only the id. Types without a case
    // here, such as wizard reports, open no editor.
    switch (card.Type) {
    case rtSheet: extGetSheetManager()->OpenSheet(file, 1, 1); break;
    case rtModule:
        // Compiled modules are recognised by their ending in either case, so "main.ZVC" brings the
        // warning instead of the editor.
        if (file.right(3).compare(QLatin1String("zvc"), Qt::CaseInsensitive) == 0)
            AfxMessageBox(IDS_COMPILED_ITEM_READ_ONLY, MB_OK | MB_ICONWARNING);
        else {
            CDocument* editor = nullptr;
            extGetScriptEditManager()->OpenEditor(file, editor, nullptr, nullptr, 1, nullptr);
        }
        break;
    case rtDialog: extGetDialogManager()->OpenDialog(file, true); break;
    case rtForm: extGetFormManager()->OpenForm(file, true, true); break;
    default: break;
    }
}

IDispatch* CreateRepElems(long elementType, long id)
{
    auto* list = new CBRepElems;
    list->Fill(elementType, id);
    return list->GetIDispatch(false); // the creation's reference goes to the caller
}

// Returns null when the card does not load; otherwise the creation's reference passes to the
// caller.
IDispatch* LoadRepElem(long reportId)
{
    FULL_REPORT_INFO card;
    card.ID = reportId;
    if (card.DB_Load() != LoadResultLoaded)
        return nullptr;
    auto* e = new CBRepElem;
    // No listing supplies a kind here, so -1 remains when the card's code names no tree kind.
    e->SetFrom(card, card.FilePath, -1, card.KindID);
    return e->GetIDispatch(false);
}
