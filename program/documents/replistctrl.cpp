/*
 * Lists the reports of the element selected in the tree, or those of a favorites folder, and
 * carries out the commands on them. Reload builds two sorts of rows: standard reports and add-in
 * rows, which carry no report id and are found again by their text, and stored reports, whose key
 * is the id of a CReportElem in the work area's report map. Commands look the element up by that
 * key and pass over rows that have none. A change goes to the database first, and the map and the
 * row follow once it has succeeded.
 */
#include "program/documents/replistctrl.h"

#include "base/addins/addinsmanager.h"
#include "base/foundation/commandids.h"
#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "base/ui/inputdialog.h"
#include "data/documents/favorites.h"
#include "data/reference/accounts.h"
#include "data/reports/reportdefs.h"
#include "data/session/datasource.h"
#include "data/session/sysparams.h"
#include "outside/reports/reportmanager.h"
#include "platform/core/context.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/documents/doclistload.h"
#include "program/documents/externalpage.h"
#include "program/documents/favoritesdialog.h"
#include "program/shell/columns.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/repelems.h"
#include "program/shell/workarea.h"
#include "program/workview/updatehint.h"
#include "program/documents/doclistctrl.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QMenu>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTreeView>

namespace {

enum Column { ColIcon, ColName, ColMemo };
// Added to a report's type when it is offered for all elements of a kind and not for one: type 3
// becomes 103. Comparing with 100 therefore tells the two apart throughout the list.
constexpr short kForAll = 100;
constexpr long kCommonArea = 4;

// The standard reports an element kind offers: (name string, kind code).
struct StdRow {
    UINT name;
    long code;
    // Index of the row's picture among the report images; the chart rows name their own, the other
    // rows keep 3.
    int image = 3;
};
constexpr StdRow kFolderRows[] = {{IDS_STD_REPORT_DOCLIST, 10}, {IDS_STD_REPORT_SUBLIST, 3}};
constexpr StdRow kBinderRows[] = {{IDS_STD_REPORT_DOCLIST, 10}};
constexpr StdRow kChartRows[] = {{IDS_STD_REPORT_BALANCE, 0, 1}, {IDS_STD_REPORT_CHESS, 1, 2}};
// The register of documents is left out for an account: the report library lists the documents
// of a folder or a template only, and would list every document under an account's name.
// Every report of the library that is built for one account is offered, its card among them.
constexpr StdRow kAccountRows[] = {{IDS_STD_REPORT_CARD, 108},    {IDS_STD_REPORT_ANALYSIS, 2},
                                   {IDS_STD_REPORT_TURNOVER, 11}, {IDS_STD_REPORT_SUBLIST, 3},
                                   {IDS_STD_REPORT_CROSS, 105},   {IDS_STD_REPORT_LEDGER, 4}};
constexpr StdRow kBankRow{IDS_STD_REPORT_BANK, 8};
constexpr StdRow kCashRow{IDS_STD_REPORT_CASH, 9};

// The standard reports shown for an element, and the element they are built for: the accounts'
// root stands for the default chart.
struct StdOffer {
    long element = 0;
    std::vector<StdRow> rows;
};

// Picks the standard reports for a kind and element. An empty row list means that nothing is
// offered. The element in the answer can differ from the one passed in, so a report must be opened
// for the answer's element.
StdOffer standardOffer(long kind, long element)
{
    StdOffer offer{element, {}};
    const auto take = [&](std::span<const StdRow> rows) { offer.rows.assign(rows.begin(), rows.end()); };
    switch (kind) {
    case etFolder: take(kFolderRows); break;
    case etEntity:
    case etMisc:
        // At the root of these kinds the id is 0 and there is nothing to report on. Folders above
        // offer their rows even there.
        if (element)
            take(kFolderRows);
        break;
    case etBinder:
    case etTemplate:
        if (element)
            take(kBinderRows);
        break;
    case etAccount: {
        const CDBSysParams* sys = extGetSysParams();
        // Both are set: element drives the tests below, and offer.element is what the report will
        // be opened for. If no default chart is set, both stay 0 and nothing is offered.
        if (!element && sys)
            offer.element = element = sys->DefaultPlan;
        if (!element)
            break;
        // The default chart is recognised by its id without loading a card. For another id the
        // card decides, with Type -1 marking a chart, and a card that fails to load leaves the
        // offer empty.
        bool chart = sys && element == sys->DefaultPlan;
        if (!chart) {
            FULL_ACCOUNT_INFO card;
            card.ID = element;
            if (card.DB_Load() != LoadResultLoaded)
                break;
            chart = card.Type == -1;
        }
        if (chart) {
            take(kChartRows);
            break;
        }
        take(kAccountRows);
        // The two extra rows are independent of each other: an account that is both bank and cash
        // gets 6 + 1 + 1 = 8 rows.
        if (sys && sys->IsAccountBank(element))
            offer.rows.push_back(kBankRow);
        if (sys && sys->IsAccountCash(element))
            offer.rows.push_back(kCashRow);
        break;
    }
    default: break;
    }
    return offer;
}

// Tests a right on common area 4 as a whole, not on a single report. It guards adding report files
// (0x10) and editing file reports (0x2).
bool commonRight(DWORD flag)
{
    return extAclIsItemFlagSimple(etDatabase, kCommonArea, ACL_COMMON_FLAGS(flag));
}

// The reports' pictures, loaded once in the context.
struct ReportImages {
    CImageList images;
};

QIcon reportIcon(int image, bool forAll)
{
    CImageList& images = zemState<ReportImages>().images;
    if (!images.IsCreated())
        images.Create(IDB_REPORT_IMAGES, 16, 0, CLR_DEFAULT);
    const QIcon icon = images.ExtractIcon(image);
    // Offered for every element of the kind: the shortcut's mark over the report's picture.
    return forAll ? CElemListCtrl::WithSharedMark(icon) : icon;
}

// The kind of a report file by its extension.
short kindOfFile(const QString& ending)
{
    // The ending comes with its dot and is compared in lower case, so ".ZSH" gives 12. An ending
    // that is not listed, ".html" among them, falls through to 15.
    const QString e = ending.toLower();
    if (e == QLatin1String(".zsh") || e == QLatin1String(".zsc"))
        return 12;
    if (e == QLatin1String(".zvb") || e == QLatin1String(".zvc"))
        return 13;
    if (e == QLatin1String(".zdg") || e == QLatin1String(".zdc"))
        return 18;
    if (e == QLatin1String(".zfm") || e == QLatin1String(".zfc"))
        return 19;
    if (e == QLatin1String(".htm"))
        return 23;
    return 15;
}

} // namespace

// Most kinds have two neighbouring pictures, the second for reports offered to all elements:
// rtFile gives 17, or 18 from type 100 up. The wizard's two are apart, 4 and 8, and cross, journal
// and chess share 19 and 20. An unknown kind gets picture 0.
int ReportImage(short kind, short type)
{
    const int second = type >= kForAll ? 1 : 0;
    switch (kind) {
    case rtWizard: return second ? 8 : 4;
    case rtSheet: return 11 + second;
    case rtModule: return 9 + second;
    case rtFile: return 17 + second;
    case rtCross:
    case rtJournal:
    case rtChess: return 19 + second;
    case rtDialog: return 15 + second;
    case rtForm: return 13 + second;
    case rtPage: return 21 + second;
    default: return 0;
    }
}

// Finds a standard report's code from the text shown in its row, as such rows have no id. The text
// must match the resource string exactly. A miss gives -1 and not 0, because 0 is the code of the
// balance report.
long StdReportKindOf(long elementKind, long elementId, const QString& text)
{
    for (const StdRow& row : standardOffer(elementKind, elementId).rows)
        if (CResources::LoadString(row.name) == text)
            return row.code;
    return -1;
}

// ---- the list ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRepListCtrl, CElemListCtrl)
ON_COMMAND(ID_REP_OPEN, OnOpen)
ON_COMMAND(ID_REP_NEW, OnNewReport)
ON_COMMAND(ID_REP_NEW_DEFINED, OnNewReport)
ON_COMMAND(ID_REP_NEW_CHESS, OnNewChess)
ON_COMMAND(ID_REP_NEW_CROSS, OnNewCross)
ON_COMMAND(ID_REP_NEW_JOURNAL, OnNewJournal)
ON_COMMAND(ID_REP_ADD_FILES, OnAddFiles)
ON_COMMAND(ID_REP_EDIT, OnEdit)
ON_COMMAND(ID_REP_FOR_ALL, OnForAll)
ON_COMMAND(ID_EDIT_CLEAR, OnDelete)
ON_COMMAND(ID_REP_DELETE, OnDelete)
ON_COMMAND(ID_REFRESH, OnReload)
ON_COMMAND(ID_PROPERTIES, OnProperties)
ON_COMMAND(ID_EDIT_CUT, OnCut)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
ON_COMMAND(ID_EDIT_PASTE, OnPaste)
ON_COMMAND(ID_DOC_TO_FAVORITES, OnAddToFavorites)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateReports)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateReports)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
ON_UPDATE_COMMAND_UI(ID_DOC_TO_FAVORITES, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_REP_OPEN, OnUpdateOne)
ON_UPDATE_COMMAND_UI(ID_REP_NEW, OnUpdateNewReport)
ON_UPDATE_COMMAND_UI(ID_REP_NEW_DEFINED, OnUpdateNewDefined)
ON_UPDATE_COMMAND_UI(ID_REP_NEW_CHESS, OnUpdateNewDefined)
ON_UPDATE_COMMAND_UI(ID_REP_NEW_CROSS, OnUpdateNewDefined)
ON_UPDATE_COMMAND_UI(ID_REP_NEW_JOURNAL, OnUpdateNewDefined)
ON_UPDATE_COMMAND_UI(ID_REP_ADD_FILES, OnUpdateAddFiles)
ON_UPDATE_COMMAND_UI(ID_REP_EDIT, OnUpdateEdit)
ON_UPDATE_COMMAND_UI(ID_REP_FOR_ALL, OnUpdateForAll)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateReports)
ON_UPDATE_COMMAND_UI(ID_REP_DELETE, OnUpdateReports)
ON_UPDATE_COMMAND_UI(ID_PROPERTIES, OnUpdateReports)
ON_UPDATE_COMMAND_UI(ID_REFRESH, OnUpdateAlways)
END_MESSAGE_MAP()

CRepListCtrl::CRepListCtrl(QWidget* parent)
    : CElemListCtrl(parent,
                    {ReportListColumns(), QStringLiteral("RepColWidths"), QStringLiteral("RepListOrder"),
                     QColor(240, 255, 255)},
                    0)
{
    // Reports are dragged onto other elements of the tree.
    Model()->dragMime = QStringLiteral("application/x-zemvik-reports");
    ReportView()->setDragEnabled(true);
    // Asked with the row at hand, so the mark follows the element's present type. A row with key 0
    // has no element and gets the plain picture.
    Model()->decorationOf = [this](const CListModel::Row& row) {
        const CReportElem* elem = row.key ? Elem(long(row.key)) : nullptr;
        return reportIcon(row.image, elem && elem->type >= kForAll);
    };
}

// The map belongs to the work area and not to this list, so changes made through its elements are
// seen by other readers of the map. Null without a work area.
CReportHash* CRepListCtrl::reports()
{
    CWorkArea* area = extGetWorkArea();
    return area ? &area->m_reportHash : nullptr;
}

CReportElem* CRepListCtrl::findElem(long id) const
{
    CReportHash* map = reports();
    return map ? map->Find(id) : nullptr;
}

const CReportElem* CRepListCtrl::Elem(long id) const
{
    return findElem(id);
}

// The texts follow the Column enum: an empty one for the icon, then name at 1 and memo at 2.
// OpenItemWithoutData and CompareElems count on these positions.
CListModel::Row CRepListCtrl::makeRow(const CReportElem& elem) const
{
    CListModel::Row row;
    row.key = quint32(elem.id);
    row.image = ReportImage(elem.kind, elem.type);
    row.texts = {QString(), elem.name, elem.memo};
    return row;
}

// Keeps the path to the selected element, without its zero ids, for the rights checks in
// addStandardRows and mayDefineReports. It has to be up to date before Reload runs.
void CRepListCtrl::OnSelect(const CUpdateHint& hint)
{
    m_path.RemoveAll();
    for (qsizetype i = 0; i < hint.path.GetSize(); ++i)
        if (hint.path.GetAt(i))
            m_path.Add(hint.path.GetAt(i));
}

void CRepListCtrl::OnViewNotify(long code, const CUpdateHint* hint)
{
    // The fill notice is handled here alone and does not reach the base class: it drops the cut
    // marks and the id list, so that a pending cut does not outlive it.
    if (code != HINT_FILL_LIST) {
        CElemListCtrl::OnViewNotify(code, hint);
        return;
    }
    ClearCutMarks();
    ClearIdList();
}

void CRepListCtrl::addStandardRows(std::vector<CListModel::Row>& rows)
{
    const long kind = Kind();
    const StdOffer offer = standardOffer(kind, m_element);
    // The right is tested on the offer's element, which at the accounts' root is the default chart
    // and not 0. Without it none of the standard rows is listed.
    if (offer.rows.empty() || !extAclIsItemFlagTree(ElementType(kind), offer.element, m_path, acl0080))
        return;
    for (const StdRow& std : offer.rows) {
        // No key is set, as there is no report id; OpenItemWithoutData later finds the report by
        // the name put here.
        CListModel::Row row;
        row.image = std.image;
        row.texts = {QString(), CResources::LoadString(std.name), CResources::LoadString(IDS_STD_REPORT_MEMO)};
        rows.push_back(std::move(row));
    }
}

void CRepListCtrl::loadElementReports(std::vector<CListModel::Row>& rows)
{
    // Receives the query's records through OnRow. It borrows the list and the row vector by
    // pointer, which holds because the query object does not outlive this call.
    struct Rows : DBC_REPORT_QUERY {
        CRepListCtrl* self = nullptr;
        long kind = 0;
        std::vector<CListModel::Row>* rows = nullptr;
        void OnRow(const SHORT_REPORT_INFO& row) override
        {
            // At a kind's root only its own reports are listed, except for folders and favorites.
            if (self->m_element == 0 && kind != etFolder && kind != etFavorites && row.RepX >= kForAll)
                return;
            CReportElem elem;
            elem.SetFromInfo(row);
            if (!elem.rights.IsEnabled(aclVisible, false))
                return; // a definition the user may not read is not listed
            // The row is made first, because the next step moves the element's texts into the map.
            // An entry already there under this id is replaced by the fresh record.
            rows->push_back(self->makeRow(elem));
            if (CReportHash* map = reports())
                map->GetReportElem(elem.id) = std::move(elem);
        }
    } query;
    query.self = this;
    // In the favorites view m_element is a favorites folder, so the query must go by etFavorites
    // whatever Kind() says.
    query.kind = m_view == ID_VIEW_FAVORITES ? long(etFavorites) : Kind();
    query.rows = &rows;
    // The add-ins hear of the list first and may add rows of their own, which open through them
    // by their names. The subtype is the type of the element's card where the kind has one.
    const CNode* node = m_element ? CElementRegistry::FindNode(query.kind, m_element) : nullptr;
    CAddInsManager::OnElementReports(m_element, SHORT(query.kind), node ? node->m_type : 0,
                                     [&rows](const QString& name, const QString& memo) {
                                         CListModel::Row row;
                                         row.image = StdRow{}.image; // a table, as the standard rows
                                         row.texts = {QString(), name, memo};
                                         rows.push_back(std::move(row));
                                     });
    query.Query(ElementType(query.kind), m_element, 0);
}

void CRepListCtrl::Reload()
{
    // Emptied before the checks, so that a closed database or an unsuitable kind leaves an empty
    // list and not the rows of the element shown before.
    Model()->SetRows({});
    CWorkArea* area = extGetWorkArea();
    const long kind = Kind();
    const bool favorites = m_view == ID_VIEW_FAVORITES;
    // The kinds that can have reports are tested as a range, here and in the commands below, so
    // the order of the element type enum matters: a kind placed between etFolder and etTemplate is
    // accepted.
    if (!area || !area->IsDatabaseOpen() || (!favorites && (kind < etFolder || kind > etTemplate)))
        return;
    CWaitCursor wait;
    std::vector<CListModel::Row> rows;
    if (!favorites)
        addStandardRows(rows);
    loadElementReports(rows);
    // Handed over in one go after both loaders have run. By then the report map is filled, which
    // the model's decoration and the sorting read from.
    Model()->SetRows(std::move(rows));
    SortItems();
}

// Gives no answer when either row lacks a stored report. Any column other than the memo is
// compared by name, the icon column included.
std::optional<int> CRepListCtrl::CompareElems(quint32 x, quint32 y, int column, const QCollator& collator) const
{
    const CReportElem* a = Elem(long(x));
    const CReportElem* b = Elem(long(y));
    if (!a || !b)
        return std::nullopt;
    return column == ColMemo ? collator.compare(a->memo, b->memo) : collator.compare(a->name, b->name);
}

void CRepListCtrl::OpenItem(quint32 key)
{
    const CReportElem* elem = Elem(long(key));
    if (!elem)
        return;
    const long kind = Kind();
    // A kind outside the tree's range is passed as -1, while the element and the report's own kind
    // go along unchanged.
    RunReportElement(kind >= etFolder && kind <= etTemplate ? kind : -1, elem->id, m_element, elem->kind);
}

void CRepListCtrl::OpenItemWithoutData(int row)
{
    const long kind = Kind();
    const StdOffer offer = standardOffer(kind, m_element);
    const QString text = Model()->RowAt(row).texts[ColName];
    // Add-ins are asked before the standard rows, so one that answers to a standard report's name
    // takes its place.
    if (CAddInsManager::OnOpenElementReport(text))
        return; // an add-in opened it
    for (const StdRow& std : offer.rows)
        if (CResources::LoadString(std.name) == text) {
            // The offer's element is passed instead of m_element: at the accounts' root the report
            // is built for the default chart, not for id 0.
            OpenStandardElementReport(std.code, kind, offer.element);
            return;
        }
}

// Null unless exactly one id is selected and the map knows it, so the commands for a single report
// need no further test of the selection.
CReportElem* CRepListCtrl::selectedReport()
{
    const std::vector<long> ids = SelectedIds();
    if (ids.size() != 1)
        return nullptr;
    return findElem(ids[0]);
}

bool CRepListCtrl::RenameItem(quint32 key, const QString& text)
{
    if (!DB_Report_Rename(long(key), text))
        return false;
    // The cached name is trimmed and then cut to 255 characters, so a 300-character name is shown
    // by its first 255.
    if (CReportElem* elem = findElem(long(key)))
        elem->name = text.trimmed().left(255);
    return true;
}

void CRepListCtrl::RenameItemByDialog(int row)
{
    const long id = long(Model()->RowAt(row).key);
    const CReportElem* elem = Elem(id);
    if (!elem)
        return;
    QString text = elem->name;
    // The row is rebuilt from the map's element, which RenameItem has just changed, and so shows
    // the trimmed name instead of the text as typed.
    if (extInputDialog(23118, 23119, text) && RenameItem(quint32(id), text))
        Model()->UpdateRow(row, makeRow(*Elem(id)));
}

// The right to define reports on the selected element, judged along its path in the tree. It
// enables the commands and is tested again before a report is made. Kinds outside the range are
// refused before the rights are asked.
bool CRepListCtrl::mayDefineReports() const
{
    const long kind = Kind();
    return kind >= etFolder && kind <= etTemplate && extAclIsItemFlagTree(ElementType(kind), m_element, m_path, acl8000);
}

void CRepListCtrl::addCreated(const SHORT_REPORT_INFO& record, bool select)
{
    // Whoever adds a report may use it, whatever the reports' common rights say.
    if (!extIsAdminMode()) {
        // The flags are set under the user's name and then enabled in the rights in use as well.
        // Both come before SetFromInfo, so that the element is built with the new rights in place.
        // The value 15 covers the four lowest bits.
        ACL_INFO::SetFlags(extGetIDataSource()->UserName, etReport, record.ID, 15, 0);
        extGetAcl().EnableElement(etReport, record.ID, 15);
    }
    CReportElem elem;
    elem.SetFromInfo(record);
    // The row is made while the element still holds its texts; the next step moves it into the
    // map.
    Model()->AppendRows({makeRow(elem)});
    if (CReportHash* map = reports())
        map->GetReportElem(elem.id) = std::move(elem);
    // AddFiles passes false, so that adding a batch of files does not move the selection and the
    // focus with each one.
    if (!select)
        return;
    DeselectAllItems();
    SelectRow(FindRow(quint32(record.ID)));
    ReportView()->setFocus();
}

void CRepListCtrl::defineReport(short kind)
{
    const long elementKind = Kind();
    const short code = SHORT_REPORT_INFO::ElementType2RepX(ElementType(elementKind));
    // A negative code means that the element kind has no counterpart among the report records, so
    // no report can be tied to it.
    if (code < 0 || !mayDefineReports())
        return;
    SHORT_REPORT_INFO record;
    record.Type = kind;
    record.RepX = code;
    record.KindID = m_element;
    record.Flag = 1;
    CReportManager* reports = extGetReportManager();
    bool made = false;
    switch (kind) {
    case rtWizard:
        // The flag stays 1 for the other kinds; for the wizard it depends on the right 0x100 on
        // reports in general, not on one report.
        record.Flag = extAclIsItemFlagSimple(etReport, 0, ACL_COMMON_FLAGS(0x100)) ? 1 : 0;
        made = reports->WizardReport(record);
        break;
    case rtCross: made = reports->RepCross(record); break;
    case rtJournal: made = reports->RepJournal(record); break;
    case rtChess: made = reports->RepChess(record); break;
    default: break;
    }
    // A row is added when the manager reports success and has also filled in an id, since the id
    // becomes the row's key.
    if (made && record.ID)
        addCreated(record, true);
}

void CRepListCtrl::OnNewReport()
{
    const long kind = Kind();
    if (kind < etFolder || kind > etTemplate)
        return;
    // Folders and templates, a kind's root and a user who may not define reports here get
    // report files instead.
    if (kind == etFolder || kind == etTemplate || m_element == 0 || !mayDefineReports()) {
        OnAddFiles();
        return;
    }
    defineReport(rtWizard);
}

void CRepListCtrl::AddFiles(const QStringList& files, bool fullPaths, bool forAll)
{
    const long kind = Kind();
    const short code = SHORT_REPORT_INFO::ElementType2RepX(ElementType(kind));
    if (code < 0)
        return;
    // Files are handled one by one: one whose record cannot be created is passed over and the rest
    // still go in.
    for (const QString& file : StorableFiles(files, fullPaths)) {
        const QFileInfo info(file);
        SHORT_REPORT_INFO record;
        // The name loses its last extension alone: "plan.v2.zsh" is stored as "plan.v2".
        record.Name = info.completeBaseName().left(255);
        const QString stored = fullPaths ? info.absoluteFilePath() : info.fileName();
        // The extension: the last four characters of a full path, else the name's own.
        record.Type = kindOfFile(fullPaths ? stored.right(4) : QLatin1Char('.') + info.suffix());
        // The kind's code, raised by 100 when the files are meant for all elements: a code of 2 is
        // stored as 102.
        record.RepX = short(code + (forAll ? kForAll : 0));
        record.KindID = m_element;
        record.Flag = 1;
        if (record.DB_CreateNewExternal(stored) && record.ID)
            addCreated(record, false);
    }
}

void CRepListCtrl::OnAddFiles()
{
    // Tested here too, because OnNewReport calls this method directly and the menu's state for
    // adding files does not cover that way in.
    if (!commonRight(0x10) || Kind() < etFolder || Kind() > etTemplate)
        return;
    FileChoice choice;
    if (ChooseFiles(this, IDS_REPORT_FILES_FILTER, true, true, choice))
        AddFiles(choice.files, choice.fullPaths, choice.forAll);
}

void CRepListCtrl::OnDelete()
{
    std::vector<long> ids;
    // Rows that are not in the map, the standard ones among them, are left out. The ids are
    // gathered beforehand, since deleting rows changes the selection.
    for (long id : SelectedIds())
        if (Elem(id))
            ids.push_back(id);
    if (ids.empty())
        return;
    if (m_view == ID_VIEW_FAVORITES) {
        if (AfxMessageBox(IDS_CONFIRM_FROM_FAVORITES, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        // This removes the reports from the favorites folder, whose id is m_element, and not from
        // the database.
        for (long id : ids)
            if (FAVORITES_INFO::DB_DeleteFrom(id, m_element, 1))
                DeleteItemByData(quint32(id)); // the report itself stays in the work area's map
        return;
    }
    if (AfxMessageBox(IDS_CONFIRM_DELETE_REPORTS, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    for (long id : ids) {
        CReportHash* map = reports();
        // The right is tested as the run goes on, and a refusal ends it. With three reports and
        // the second refused, the first is already deleted and the third is not tried. A report
        // the database fails to delete keeps its row, and the run continues.
        if (!map || !map->GetReportElem(id).rights.IsEnabled(acl0008, true))
            return;
        if (DB_Report_Delete(id)) {
            DeleteItemByData(quint32(id));
            map->Remove(id);
        }
    }
}

void CRepListCtrl::OnCut()
{
    Cut();
    // The cut marks are looked up by key, so the order of the selection is kept beside them and
    // OnPaste moves the reports in that order.
    m_cutOrder = SelectedIds();
}

void CRepListCtrl::OnCopy()
{
    Copy();
    m_cutOrder.clear();
}

namespace replistctrl {

// The report's own rights (a report of another element is not in the list's cache).
bool reportGrants(long id, DWORD flag, bool showMessage)
{
    CAclCheckRights rights;
    rights.Type = etReport;
    rights.ID = id;
    return rights.IsEnabled(ACL_COMMON_FLAGS(flag), showMessage);
}

} // namespace replistctrl

void CRepListCtrl::OnPaste()
{
    // An open label edit takes the paste itself.
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        edit && edit->isVisible() && ReportView()->isAncestorOf(edit)) {
        edit->paste();
        return;
    }
    const long kind = Kind();
    if (extIsReadOnly() || m_view == ID_VIEW_FAVORITES || kind < etFolder || kind > etTemplate)
        return;
    // Cut marks decide the mode: while there are some the paste is a move, and the copy marks are
    // not looked at.
    const bool cut = !CutMarks().empty();
    std::vector<long> ids;
    if (cut) {
        // The remembered order is filtered by the marks still set, so a report that has lost its
        // mark since the cut is not moved.
        for (long id : m_cutOrder)
            if (CutMarks().count(quint32(id)))
                ids.push_back(id);
    } else {
        for (quint32 key : CopyMarks())
            ids.push_back(long(key));
    }
    if (ids.empty())
        return;
    QString question = CResources::LoadString(cut ? UINT(IDS_CONFIRM_MOVE_REPORTS) : UINT(IDS_CONFIRM_COPY_REPORTS));
    // The resource text holds a printf-style "%d", replaced here by the count: three reports put
    // "3" in the question.
    question.replace(QLatin1String("%d"), QString::number(ids.size()));
    if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    {
        // The null label leaves Qt's progress dialog without a cancel button. The enclosing block
        // destroys the meter before the list is reloaded.
        QProgressDialog meter(CResources::LoadString(cut ? UINT(IDS_MOVING) : UINT(IDS_COPYING)), QString(), 0,
                              int(ids.size()), this);
        meter.setWindowModality(Qt::WindowModal);
        for (size_t k = 0; k < ids.size(); ++k) {
            meter.setValue(int(k));
            // Asked by id from the report's own rights, because a cut report can come from an
            // element whose reports are not listed now.
            if (cut && !replistctrl::reportGrants(ids[k], acl0040, true))
                break; // the reports before it have moved
            if (!(cut ? DB_Report_Move(ids[k], m_element) : DB_Report_Copy(ids[k], m_element)))
                break;
        }
    }
    // The marks are dropped even if the loop stopped early, so a second paste does not repeat a
    // partly done run. The reload then shows what the database holds.
    if (cut) {
        ClearCutMarks();
        m_cutOrder.clear();
    } else {
        ClearIdList();
    }
    Reload();
}

void CRepListCtrl::OnUpdatePaste(CCmdUI* ui)
{
    ui->Enable(!CutMarks().empty() || !CopyMarks().empty());
}

void CRepListCtrl::OnAddToFavorites()
{
    const CReportElem* elem = selectedReport();
    if (!elem || extIsReadOnly())
        return;
    CAddToFavoritesDocDialog dlg(1);
    if (dlg.DoModal() == IDOK)
        FAVORITES_INFO::DB_AddTo(elem->id, dlg.m_folder, 1);
}

// Deselects what must not be dragged: rows without a stored report, reports offered for all
// elements, and reports lacking the right acl0040. No message is shown, so a mixed selection is
// simply reduced to the reports that may go.
void CRepListCtrl::FilterDragSelection()
{
    for (int row : SelectedRows()) {
        const CReportElem* elem = Elem(long(Model()->RowAt(row).key));
        if (!elem || elem->type >= kForAll || !replistctrl::reportGrants(elem->id, acl0040, false))
            ReportView()->selectionModel()->select(Model()->index(row, 0),
                                                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
}

// The target must be of the list's own kind and a real element other than the present one: a root,
// with id 0, is refused, and so is dropping a report where it already is.
bool CRepListCtrl::CanDropOnElement(long kind, long element)
{
    return !extIsReadOnly() && m_view != ID_VIEW_FAVORITES && kind == Kind() && kind >= etFolder && kind <= etTemplate
           && element && element != m_element && !SelectedIds().empty();
}

bool CRepListCtrl::DropOnElement(long kind, long element, bool copy)
{
    if (!CanDropOnElement(kind, element))
        return false;
    FilterDragSelection();
    CWaitCursor wait;
    return copy ? OnDropCopy(element) : OnDropMove(element);
}

// Copies or moves the selected reports to another element, stopping with false at the first that
// cannot go. Those handled before it stay handled, and an empty selection answers true.
bool CRepListCtrl::dropSelected(long element, bool copy)
{
    for (long id : SelectedIds()) {
        const CReportElem* elem = Elem(id);
        if (!elem || elem->type >= kForAll)
            return false;
        if (!(copy ? DB_Report_Copy(id, element) : DB_Report_Move(id, element)))
            return false; // those not yet handled stay where they are
        // A moved report now belongs to the other element, so its row and map entry go; a copy
        // leaves both in place.
        if (!copy) {
            DeleteItemByData(quint32(id));
            if (CReportHash* map = reports())
                map->Remove(id);
        }
    }
    return true;
}

void CRepListCtrl::OnForAll()
{
    CReportElem* elem = selectedReport();
    if (!elem || elem->type >= kForAll || !elem->rights.IsEnabled(ACL_COMMON_FLAGS(0x100), true))
        return;
    if (!SHORT_REPORT_INFO::DB_MultForAll(elem->id))
        return;
    // Brings the cached type in line with the database, for example 4 to 104. The test for 100
    // above keeps a second call from adding it again. Redrawing the row then gives it the second
    // picture and the shared mark.
    elem->type = short(elem->type + kForAll);
    Model()->UpdateRow(FindRow(quint32(elem->id)), makeRow(*elem));
}

void CRepListCtrl::OnEdit()
{
    CReportElem* elem = selectedReport();
    if (!elem)
        return;
    // With an id filled in, the record stands for an existing report, whereas defineReport passes
    // one without an id.
    SHORT_REPORT_INFO record;
    record.ID = elem->id;
    CReportManager* reports = extGetReportManager();
    bool edited = false;
    switch (elem->kind) {
    // The report's right is tested first, with a message on refusal, and the wizard opens just
    // when it is granted.
    case 11: edited = elem->rights.IsEnabled(acl0002, true) && reports->WizardReport(record); break;
    case 16: edited = reports->RepCross(record); break;
    case 17: edited = elem->rights.IsEnabled(acl0002, true) && reports->RepJournal(record); break;
    case 20: edited = elem->rights.IsEnabled(acl0002, true) && reports->RepChess(record); break;
    case 12:
    case 13:
    case 18:
    case 19:
        // File reports need both the report's own right and the common one. This way out skips the
        // update below, because the record is not filled in here.
        if (elem->rights.IsEnabled(acl0002, true) && commonRight(0x2))
            EditReportElement(elem->id);
        return;
    default: return;
    }
    if (!edited)
        return;
    // The manager has left the edited name and memo in the record. They go into the shared element
    // first, as the row is rebuilt from it.
    elem->name = record.Name.toQString();
    elem->memo = record.Memo.toQString();
    Model()->UpdateRow(FindRow(quint32(elem->id)), makeRow(*elem));
}

void CRepListCtrl::OnProperties()
{
    CReportElem* elem = selectedReport();
    if (!elem)
        return;
    // The dialog works on copies, so the shared element keeps its texts unless the change is
    // confirmed.
    QString name = elem->name, memo = elem->memo;
    if (ShowReportProperties(elem->id, name, memo)) {
        elem->name = name;
        elem->memo = memo;
        Model()->UpdateRow(FindRow(quint32(elem->id)), makeRow(*elem));
    }
}

// Chooses the state for the list's context menu. Without a selection it is 5 where OnNewReport
// turns to report files because of the kind or the root, and 0 elsewhere. Several rows give 2, a
// row without a stored report 4, a report of an editable kind 3 and another report 1.
int CRepListCtrl::GetContextMenuState() const
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        const long kind = Kind();
        if (kind == etFolder || kind == etTemplate || m_element == 0)
            return 5;
        return 0;
    }
    if (rows.size() > 1)
        return 2;
    const CReportElem* elem = Elem(long(Model()->RowAt(rows[0]).key));
    if (!elem)
        return 4;
    // The two ranges, 11 to 13 and 16 to 20, are the kinds OnEdit has cases for; a kind added
    // there has to be added here and in OnUpdateEdit too.
    const bool edited = (elem->kind >= 11 && elem->kind <= 13) || (elem->kind >= 16 && elem->kind <= 20);
    return edited ? 3 : 1;
}

void CRepListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    RunContextMenu(this, IDR_REPORT_LIST_MENU, GetContextMenuState(), event->globalPos());
}

std::vector<std::pair<int, QString>> CRepListCtrl::SearchedTexts(quint32 key) const
{
    const CReportElem* elem = Elem(long(key));
    // Rows without a stored report offer no texts to the search.
    if (!elem)
        return {};
    return {{ColName, elem->name}, {ColMemo, elem->memo}};
}

void CRepListCtrl::OnUpdateOne(CCmdUI* ui)
{
    // Counts rows and not report ids, so that a standard report or an add-in's row can be opened
    // as well.
    ui->Enable(SelectedRows().size() == 1);
}

void CRepListCtrl::OnUpdateReports(CCmdUI* ui)
{
    bool any = false;
    // One stored report in the selection is enough; OnDelete leaves the other rows out by itself.
    for (long id : SelectedIds())
        any = any || Elem(id);
    ui->Enable(any);
}

void CRepListCtrl::OnUpdateForAll(CCmdUI* ui)
{
    CReportElem* elem = selectedReport();
    // The same conditions as in OnForAll, but asked without a message, since this runs whenever
    // the menu is updated.
    ui->Enable(elem && elem->type < kForAll && elem->rights.IsEnabled(ACL_COMMON_FLAGS(0x100), false));
}

void CRepListCtrl::OnUpdateAddFiles(CCmdUI* ui)
{
    ui->Enable(Kind() >= etFolder && Kind() <= etTemplate && commonRight(0x10));
}

void CRepListCtrl::OnUpdateNewReport(CCmdUI* ui)
{
    const long kind = Kind();
    // Mirrors the choice in OnNewReport: an element of another kind enables the command outright,
    // while a folder, a template or a root leads to adding files and so needs the right 0x10.
    const bool element = m_element && kind != etFolder && kind != etTemplate;
    ui->Enable(kind >= etFolder && kind <= etTemplate && (element || commonRight(0x10)));
}

void CRepListCtrl::OnUpdateNewDefined(CCmdUI* ui)
{
    ui->Enable(mayDefineReports());
}

void CRepListCtrl::OnUpdateEdit(CCmdUI* ui)
{
    const CReportElem* elem = selectedReport();
    bool enable = false;
    if (elem) {
        // Groups the kinds as OnEdit does. For the kinds other than 16, the report's own right is
        // tested in OnEdit, where a refusal can be told to the user.
        switch (elem->kind) {
        case 16: enable = true; break;
        case 11:
        case 17:
        case 20: enable = mayDefineReports(); break;
        case 12:
        case 13:
        case 18:
        case 19: enable = commonRight(0x2); break;
        default: break; // nothing edits the other kinds
        }
    }
    ui->Enable(enable);
}
