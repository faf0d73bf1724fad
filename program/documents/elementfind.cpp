/*
 * Searches the elements of one kind by up to three text conditions and lists what is found, in one
 * dialog that switches between a conditions state and a results state. The finder object holds the
 * criteria and the results: OnFind rebuilds the criteria from the visible rows, runs the search
 * and passes the results to the list, and a new search returns to the same conditions. m_results
 * and m_extraRows decide which controls show and how high the dialog is. Going to a result calls
 * the function given at construction with the element's path, so the dialog knows nothing of its
 * target.
 */
#include "program/documents/elementfind.h"

#include "base/foundation/elementtype.h"
#include "base/foundation/messages.h"
#include "base/controls/flatbars.h"
#include "base/foundation/commandids.h"
#include "base/ui/appdata.h"
#include "data/access/tree.h"
#include "platform/core/contexthook.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/documents/finddocdialog.h"
#include "program/documents/selector.h"
#include "program/shell/node.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

BEGIN_MESSAGE_MAP(CFindDialog, CHCDialog)
ON_BN_CLICKED(IDC_FIND_MORE, OnMoreRows)
ON_BN_CLICKED(IDC_FIND_FEWER, OnOneRow)
ON_BN_CLICKED(IDC_FIND_RUN, OnFind)
ON_BN_CLICKED(IDC_FIND_NEW, OnNewSearch)
ON_BN_CLICKED(IDC_FIND_GOTO, OnGoTo)
ON_COMMAND(ID_LIKE_LIST_VIEW, OnListView)
ON_COMMAND(ID_LIKE_TABLE_VIEW, OnReportView)
ON_COMMAND(ID_PROPERTIES, OnProperties)
ON_UPDATE_COMMAND_UI(ID_LIKE_LIST_VIEW, OnUpdateListView)
ON_UPDATE_COMMAND_UI(ID_LIKE_TABLE_VIEW, OnUpdateReportView)
ON_UPDATE_COMMAND_UI(ID_PROPERTIES, OnUpdateProperties)
END_MESSAGE_MAP()

CFindDialog::CFindDialog(long kind, GoTo goTo, long analyticNo)
    : CHCDialog(IDD_FIND_ELEMENTS), m_goTo(std::move(goTo)), m_bar(std::make_unique<CButtonsCtrl>(IDR_FIND_ELEMENTS_BAR))
{
    m_finder.Kind = kind;
    m_finder.AnalyticNo = analyticNo;
}

CFindDialog::~CFindDialog() = default;

// The returned function keeps the bare pointer, so the window must outlive the dialog's use of it.
// SendMessage returns only after the window has handled the path, so passing the address of the
// caller's path is enough.
CFindDialog::GoTo CFindDialog::ToWindow(CWnd* owner)
{
    return [owner](const CTreePath& path) {
        owner->SendMessage(WM_ZEM_SELECTPATH, kSelectPathMark, reinterpret_cast<LPARAM>(&path));
    };
}

namespace {

// The texts a kind's elements are found by, separated by "|"; the comparisons of a condition.
enum : UINT {
    IDS_FIND_FIELDS_ACCOUNTS = 49445,
    IDS_FIND_FIELDS_AGENTS = 49446,
    IDS_FIND_FIELDS_ENTITIES = 49447,
    IDS_FIND_FIELDS_MISC = 49448,
    IDS_FIND_FIELDS_OTHER = 49449,
    IDS_FIND_COMPARISONS = 49450,
};

// The heights (dialog units) of the condition rows shown (one to three) and of the results; the
// button row stands 19 units above the bottom.
constexpr int kRowsHeights[3] = {61, 98, 135};
constexpr int kResultsHeight = 150;
// Gives the button row's position from the height: 61 - 19 = 42 with one condition row, 150 - 19 =
// 131 with the results.
constexpr int kButtonsFromBottom = 19;

// The order the results were last sorted in, kept while the program runs: the column's text,
// case-sensitive, rising unless the user clicked the same column again.
struct FindSortState {
    // Shared by every find dialog of the run, whatever its kind; listResults applies it to each
    // new set of results.
    int column = 0;
    bool descending = false;
};

} // namespace

// The position of a caption is also the Field number of a condition and the index into a result's
// Texts. Folders, binders and templates take the default captions.
QStringList CFindDialog::FieldCaptions(long kind)
{
    switch (kind) {
    case etAccount: return CResources::LoadString(IDS_FIND_FIELDS_ACCOUNTS).split(QLatin1Char('|'));
    case etAgent: return CResources::LoadString(IDS_FIND_FIELDS_AGENTS).split(QLatin1Char('|'));
    case etEntity: return CResources::LoadString(IDS_FIND_FIELDS_ENTITIES).split(QLatin1Char('|'));
    case etMisc: return CResources::LoadString(IDS_FIND_FIELDS_MISC).split(QLatin1Char('|'));
    default: return CResources::LoadString(IDS_FIND_FIELDS_OTHER).split(QLatin1Char('|'));
    }
}

QTreeWidget* CFindDialog::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_FIND_LIST));
}

// The row is 0 to 2; it indexes the table of control ids without a check.
QComboBox* CFindDialog::fieldCombo(int row) const
{
    return qobject_cast<QComboBox*>(GetDlgItemWidget(kFindFieldIds[row]));
}

QComboBox* CFindDialog::operatorCombo(int row) const
{
    return qobject_cast<QComboBox*>(GetDlgItemWidget(kFindOperatorIds[row]));
}

BOOL CFindDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    m_bar->SubclassDlgItem(IDC_FIND_STATUS, this);
    const QStringList fields = FieldCaptions(m_finder.Kind);
    // The titles are numbered in the order of the kinds: kind 2 takes IDS_FIND_TITLES + 2 in place
    // of the caption's %1.
    SetWindowText(
        GetWindowText().replace(QStringLiteral("%1"), CResources::LoadString(IDS_FIND_TITLES + UINT(m_finder.Kind))));
    for (int r = 0; r < 3; ++r) {
        fieldCombo(r)->addItems(fields);
        // Row r starts on field r, so that several conditions begin on different fields. With only
        // two fields the third row starts on field 0.
        fieldCombo(r)->setCurrentIndex(r < fields.size() ? r : 0);
        operatorCombo(r)->addItems(CResources::LoadString(IDS_FIND_COMPARISONS).split(QLatin1Char('|')));
        operatorCombo(r)->setCurrentIndex(0);
    }
    QTreeWidget* l = list();
    l->setRootIsDecorated(false);
    // The dialog sorts itself (sortResults): Qt's own sorting would start falling.
    l->setSortingEnabled(false);
    l->header()->setSortIndicatorShown(true);
    l->header()->setSectionsClickable(true);
    QObject::connect(l->header(), &QHeaderView::sectionClicked, l, [this](int column) { SortBy(column); });
    l->setFont(extGetAppData()->GetUIFont());
    QObject::connect(l, &QTreeWidget::itemDoubleClicked, l, [this] { OnGoTo(); });
    QObject::connect(l, &QTreeWidget::itemSelectionChanged, l, [this] { updateButtons(); });
    // The conditions state is set up first; the lines below may open more rows for earlier
    // criteria and switch to the results.
    showResults(false);
    showRows(0);
    // A finder's earlier state (ElementFinder.Browse): its conditions in the rows, its results listed.
    const int rows = int(std::min<size_t>(m_finder.Criteria.size(), 3));
    // Criteria beyond the third have no row and are not shown. One with a field or comparison out
    // of range is passed over, and its row keeps the defaults.
    for (int r = 0; r < rows; ++r) {
        const CElementFinder::FindCriteria& c = m_finder.Criteria[size_t(r)];
        if (c.Field >= 0 && c.Field < fields.size() && c.Comparison >= 0 && c.Comparison < 3)
            SetCondition(r, int(c.Field), int(c.Comparison), c.Value);
    }
    GetDlgItemWidget(kFindValueIds[0])->setFocus();
    if (!m_finder.Results.empty())
        listResults();
    // FALSE tells the dialog code that the focus has been set here and should stay in the first
    // value field.
    return FALSE;
}

// Opens hidden rows as needed: setting row 2 while one row is shown opens all three. Field and
// comparison are combo indexes and are expected to be in range.
void CFindDialog::SetCondition(int row, int field, int comparison, const QString& value)
{
    if (row > m_extraRows)
        showRows(row);
    fieldCombo(row)->setCurrentIndex(field);
    operatorCombo(row)->setCurrentIndex(comparison);
    qobject_cast<QLineEdit*>(GetDlgItemWidget(kFindValueIds[row]))->setText(value);
}

// Takes the number of rows beyond the first, 0 to 2, which also indexes kRowsHeights.
void CFindDialog::showRows(int extra)
{
    m_extraRows = extra;
    // Starts at 1 because the first condition row is not optional.
    for (int r = 1; r < 3; ++r)
        for (int id : {kFindLabelIds[r], kFindFieldIds[r], kFindOperatorIds[r], kFindValueIds[r]})
            GetDlgItemWidget(id)->setVisible(r <= extra);
    // The results have a height of their own, which a change of rows must not disturb. One extra
    // row gives a height of 98 with the buttons at 79.
    if (!m_results)
        SetFindDialogHeight(*this, kRowsHeights[extra], kRowsHeights[extra] - kButtonsFromBottom);
    updateButtons();
}

void CFindDialog::OnMoreRows()
{
    if (m_extraRows < 2)
        showRows(m_extraRows + 1);
}

void CFindDialog::OnOneRow()
{
    showRows(0);
}

// Switches between the two states. Rows are only hidden, so their texts are still there when the
// user comes back to the conditions.
void CFindDialog::showResults(bool on)
{
    m_results = on;
    for (int r = 0; r < 3; ++r)
        for (int id : {kFindLabelIds[r], kFindFieldIds[r], kFindOperatorIds[r], kFindValueIds[r]})
            GetDlgItemWidget(id)->setVisible(!on && r <= m_extraRows);
    for (int id : {int(IDC_FIND_MORE), int(IDC_FIND_FEWER), int(IDC_FIND_RUN)})
        GetDlgItemWidget(id)->setVisible(!on);
    for (int id : {int(IDC_FIND_GOTO), int(IDC_FIND_NEW), int(IDC_FIND_LIST), int(IDC_FIND_STATUS)})
        GetDlgItemWidget(id)->setVisible(on);
    // The default button moves with the state: Enter runs the search over the conditions and goes
    // to the element over the results.
    if (auto* run = qobject_cast<QPushButton*>(GetDlgItemWidget(IDC_FIND_RUN)))
        run->setDefault(!on);
    if (auto* go = qobject_cast<QPushButton*>(GetDlgItemWidget(IDC_FIND_GOTO)))
        go->setDefault(on);
    if (on)
        SetFindDialogHeight(*this, kResultsHeight, kResultsHeight - kButtonsFromBottom);
    else
        SetFindDialogHeight(*this, kRowsHeights[m_extraRows], kRowsHeights[m_extraRows] - kButtonsFromBottom);
    updateButtons();
}

// Each state updates only its own buttons, as the other's are hidden. Without a target function,
// as in BrowseElements, the go-to button stays disabled.
void CFindDialog::updateButtons()
{
    if (m_results) {
        GetDlgItem(IDC_FIND_GOTO)->EnableWindow(SelectedId() != 0 && m_goTo != nullptr);
        m_bar->OnUpdateCommandUI(this);
        return;
    }
    GetDlgItem(IDC_FIND_FEWER)->EnableWindow(m_extraRows > 0);
    GetDlgItem(IDC_FIND_MORE)->EnableWindow(m_extraRows < 2);
}

// Picks the index in the tree image list. What Type and Extra mean depends on the kind, so the
// cases cannot be merged.
int CFindDialog::imageOf(const CElementFinder::FindResult& r) const
{
    const int c = r.Type, a = r.Extra;
    switch (m_finder.Kind) {
    case etFolder: return a ? 12 : 7;
    case etEntity:
        // The entity with id 0 takes a fixed image; the others leave the switch and ask their
        // node.
        if (r.ID == 0)
            return 3;
        break;
    case etMisc: {
        // Brings Extra into 0 to 6 even when it is 0 or negative, where % alone gives a negative
        // remainder: 1 gives 0, 7 gives 6, 8 gives 0 again, and 0 gives -1, then 6.
        const int d = ((a - 1) % 7 + 7) % 7;
        // Each of the three types has a block of seven images: 48 to 54, 62 to 68 and 55 to 61.
        // Other types share image 26.
        return c == 0 ? 48 + d : c == 1 ? 62 + d : c == -1 ? 55 + d : 26;
    }
    case etBinder: return r.ID == 0 ? 6 : c == 0 ? 13 : c == 1 ? 44 : 0;
    default: break;
    }
    // Accounts, counterparties, items and templates draw as their element objects do.
    CNode* node = CElementRegistry::GetNode(r.ID, m_finder.Kind);
    return node ? node->GetImage() : 0;
}

void CFindDialog::OnFind()
{
    // The criteria are rebuilt from the visible rows alone; text left in a hidden row does not
    // count.
    m_finder.Criteria.clear();
    for (int r = 0; r <= m_extraRows; ++r) {
        const QString value = qobject_cast<QLineEdit*>(GetDlgItemWidget(kFindValueIds[r]))->text();
        // An unfilled row is skipped and the others close up: values in the first and third row
        // give two criteria.
        if (value.isEmpty() || fieldCombo(r)->currentIndex() < 0 || operatorCombo(r)->currentIndex() < 0)
            continue;
        CElementFinder::FindCriteria c;
        c.Comparison = operatorCombo(r)->currentIndex();
        c.Field = fieldCombo(r)->currentIndex();
        c.Value = value;
        m_finder.Criteria.push_back(c);
    }
    // Old results go before the search, so a search that fails or finds nothing leaves none
    // behind.
    m_finder.Results.clear();
    // The search runs inside a function of its own so that the wait cursor ends with it, before a
    // message box opens. With no criteria the finder is not called.
    const CElementFinder::RetCode result = m_finder.Criteria.empty() ? CElementFinder::NoCriteria : [&] {
        CWaitCursor wait;
        return m_finder.Find();
    }();
    switch (result) {
    case CElementFinder::NoCriteria: AfxMessageBox(IDS_NO_CONDITIONS, MB_OK | MB_ICONINFORMATION); return;
    case CElementFinder::NotFound: AfxMessageBox(IDS_NOTHING_FOUND, MB_OK | MB_ICONINFORMATION); return;
    // Ends without a message here, and the conditions stay on screen to be tried again.
    case CElementFinder::Failed: return;
    default: break;
    }
    listResults();
    // Too many is no failure: what was fetched is listed first, then the user is told that it is
    // not everything.
    if (result == CElementFinder::TooMany)
        AfxMessageBox(IDS_TOO_MANY_FOUND, MB_OK | MB_ICONINFORMATION);
}

// Fills the list from m_finder.Results and switches to the results state. OnInitDialog uses it as
// well, to show results the finder already had.
void CFindDialog::listResults()
{
    QTreeWidget* l = list();
    l->clear();
    const QStringList captions = FieldCaptions(m_finder.Kind);
    l->setColumnCount(int(captions.size()));
    l->setHeaderLabels(captions);
    const CImageList& images = extGetAppData()->GetTreeImageList();
    for (const CElementFinder::FindResult& r : m_finder.Results) {
        QStringList texts;
        // Each result must carry at least as many texts as the kind has captions; there is no
        // check.
        for (int k = 0; k < captions.size(); ++k)
            texts << r.Texts[size_t(k)];
        auto* item = new QTreeWidgetItem(texts);
        item->setData(0, Qt::UserRole, qlonglong(r.ID));
        item->setIcon(0, images.ExtractIcon(imageOf(r)));
        // Inserting at the top reverses the finder's order, which does not matter as the rows are
        // sorted below. The list owns the item from here on.
        l->insertTopLevelItem(0, item);
    }
    for (int k = 0; k < captions.size(); ++k)
        l->resizeColumnToContents(k);
    setReport(m_report);
    showResults(true);
    // Above the limit the status names the limit and not the row count, since the real number is
    // not known to be complete.
    if (m_finder.Results.size() > size_t(CElementFinder::kMaxResults))
        m_bar->SetWindowText2(CResources::LoadString(IDS_FIND_FOUND_MORE).arg(CElementFinder::kMaxResults));
    else
        m_bar->SetWindowText2(CResources::LoadString(IDS_FIND_FOUND).arg(l->topLevelItemCount()));
    // The current item is chosen before the sort and moves with it; sortResults then scrolls to
    // where it ended up.
    if (l->topLevelItemCount())
        l->setCurrentItem(l->topLevelItem(0));
    const FindSortState& sort = zemState<FindSortState>();
    sortResults(sort.column, sort.descending);
}

void CFindDialog::SortBy(int column)
{
    // A reference, so the change lasts beyond this dialog. The starting state is column 0 rising:
    // a first click on column 0 turns it falling, a click on column 2 then sorts that one rising.
    FindSortState& sort = zemState<FindSortState>();
    sort.descending = sort.column == column ? !sort.descending : false;
    sort.column = column;
    sortResults(column, sort.descending);
}

void CFindDialog::sortResults(int column, bool descending)
{
    QTreeWidget* l = list();
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // Sorting is done by hand because the widget's automatic sorting is off, so the header's arrow
    // has to be set separately.
    l->sortItems(column, order);
    l->header()->setSortIndicator(column, order);
    if (QTreeWidgetItem* item = l->currentItem())
        l->scrollToItem(item);
}

QString CFindDialog::Status() const
{
    return m_bar->Caption();
}

void CFindDialog::setReport(bool report)
{
    // The list view shows the names alone; the report view a column per text.
    m_report = report;
    QTreeWidget* l = list();
    l->setHeaderHidden(!report);
    // Column 0 is left out of the loop because both views show it.
    for (int c = 1; c < l->columnCount(); ++c)
        l->setColumnHidden(c, !report);
    // The two view buttons take their check marks from m_report and have to be asked again after
    // it changed.
    m_bar->OnUpdateCommandUI(this);
}

void CFindDialog::OnListView()
{
    setReport(false);
}

void CFindDialog::OnReportView()
{
    setReport(true);
}

void CFindDialog::OnUpdateListView(CCmdUI* ui)
{
    ui->SetCheck(!m_report);
}

void CFindDialog::OnUpdateReportView(CCmdUI* ui)
{
    ui->SetCheck(m_report);
}

void CFindDialog::OnUpdateProperties(CCmdUI* ui)
{
    ui->Enable(m_results && SelectedId() != 0);
}

void CFindDialog::OnProperties()
{
    const long id = SelectedId();
    CNode* node = id ? CElementRegistry::GetNode(id, m_finder.Kind) : nullptr;
    // The node's name is copied into the row only when ShowProperties reports success; the rest of
    // the row is not read again.
    if (node && node->ShowProperties())
        if (QTreeWidgetItem* item = list()->currentItem())
            item->setText(0, node->m_name);
}

// Returns 0 for no current row and also for a row whose element id is 0, so such a row offers
// neither properties nor go-to.
long CFindDialog::SelectedId() const
{
    const QTreeWidgetItem* item = list()->currentItem();
    return item ? long(item->data(0, Qt::UserRole).toLongLong()) : 0;
}

void CFindDialog::OnNewSearch()
{
    // Emptied in the finder too, because BrowseElements hands it back: closing now returns no
    // results. The criteria are kept.
    m_finder.Results.clear();
    list()->clear();
    showResults(false);
    showRows(m_extraRows);
}

void CFindDialog::OnGoTo()
{
    const long id = SelectedId();
    if (!id || !m_goTo)
        return;
    CTreePath path;
    // An element whose path cannot be collected is passed over silently. Nothing here closes the
    // dialog, so the user can go on to another result.
    if (iDBCollectPath(id, ElementType(m_finder.Kind), path))
        m_goTo(path);
}

// Lets the caller's finder be edited in the dialog. The finder is put in before DoModal, so
// earlier conditions and results are shown, and is copied back however the dialog closes.
void BrowseElements(CElementFinder& finder)
{
    CFindDialog dlg(finder.Kind, nullptr, finder.AnalyticNo);
    dlg.m_finder = finder;
    dlg.DoModal();
    finder = dlg.m_finder;
}
