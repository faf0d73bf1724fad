/*
 * Searches documents by up to three condition rows and lists the matches, in one dialog that
 * switches between a conditions and a results layout. The field chosen in a row decides its
 * comparisons, its value entry and the check OnFind makes. OnFind turns the rows into criteria for
 * a CListingFinder, which hands found rows to AddRow while the search runs. m_extraRows and
 * m_results hold the layout and are set before the controls follow. OnGoTo leads from a result to
 * its folder and its row, in the opener's window or the main one.
 */
#include "program/documents/finddocdialog.h"

#include "base/controls/flatbars.h"
#include "base/foundation/datetext.h"
#include "base/foundation/elementtype.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "data/access/tree.h"
#include "data/journal/docfinder.h"
#include "data/operations/store.h"
#include "data/reference/accounts.h"
#include "data/session/datasource.h"
#include "data/templates/elementfinder.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/documents/docfields.h"
#include "program/documents/doclistctrl.h"
#include "program/documents/docprops.h"
#include "program/documents/selector.h"
#include "program/opedit/documenticons.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/shell/defaultview.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/workview/comtreeview.h"
#include "program/workview/complistctrl.h"
#include "program/workview/tabview.h"
#include "program/workview/workpage.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The order is that of the texts AddRow puts into an item, and the alignment by column number in
// OnInitDialog and AddRow depends on it too.
constexpr UINT kColumnCaptions[5] = {IDS_COL_DATE, IDS_FIND_COLUMN_NUMBER, IDS_COL_SUM, IDS_COL_NAME,
                                     IDS_FIND_COLUMN_MEMO};
// Only fills in the number of the "more than" status. The finder itself decides when there are too
// many, so this value has to agree with its limit.
constexpr int kMaxListed = 100;
constexpr int kIdRole = Qt::UserRole;

// The dialog's heights and the place of its button row, by the rows shown (dialog units).
constexpr int kHeights[3] = {61, 98, 135};
// The results keep the button row 19 units above the bottom edge, as showRows does for the
// conditions: 180 - 19 = 161.
constexpr int kResultHeight = 180;
constexpr int kResultButtons = 161;

class CListingFinder : public CDocFinder {
public:
    explicit CListingFinder(CFindDocDialog* dlg) : m_dlg(dlg) {}
    void Next(const SHORT_OPERATION_INFO& row) override { m_dlg->AddRow(row); }

private:
    CFindDocDialog* m_dlg;
};

// An account's text in the value edit: its code, a blank and its name.
QString elementText(long kind, long id)
{
    if (!id)
        return QString();
    CNode* node = CElementRegistry::GetNode(id, kind);
    if (!node)
        return QString();
    if (kind == etAccount)
        return NodeCode(node).trimmed() + QLatin1Char(' ') + node->m_name;
    return node->m_name;
}

// The account of a typed code, in the default chart when it has one.
long accountByCode(const QString& code)
{
    // The first row with the code wins: once id is set, later rows with the same code are passed
    // over. Both sides are trimmed, so padding around a stored code does not prevent a match.
    struct Rows : DBC_ACCOUNT_QUERY {
        QString code;
        long id = 0;
        void OnRow(SHORT_ACCOUNT_INFO& row) override
        {
            if (!id && QString(row.Code).trimmed() == code)
                id = row.ID;
        }
    } rows;
    rows.code = code.trimmed();
    const long plan = extGetIDataSource()->SysParams.DefaultPlan;
    rows.QueryHash(plan);
    // The second query runs only if the default chart lacks the code. With no default chart the
    // first query already used 0, and repeating it would find nothing new.
    if (!rows.id && plan)
        rows.QueryHash(0);
    return rows.id;
}

// The one element of the kind whose name is the typed text; 0 when none or several are.
long elementByName(long kind, const QString& text)
{
    CElementFinder finder;
    finder.Kind = kind;
    CElementFinder::FindCriteria c;
    c.Comparison = 1;
    c.Field = 0;
    c.Value = text.trimmed();
    finder.Criteria.push_back(c);
    if (finder.Find() != CElementFinder::Found || finder.Results.size() != 1)
        return 0;
    return finder.Results.front().ID;
}

// Null when there is no main frame, or when its active view or that view's page is of another
// type; OnGoTo reports this as a failure.
CWorkViewPage* workPage()
{
    CMainFrame* frame = extGetMainFrame();
    auto* view = frame ? dynamic_cast<CDefaultView*>(frame->GetActiveView()) : nullptr;
    return view ? dynamic_cast<CWorkViewPage*>(view->WorkPage()) : nullptr;
}

} // namespace

void ShowFindDocuments(CWnd* source)
{
    CFindDocDialog dlg(source);
    dlg.DoModal();
}

// The notifications carry no row number, so each row has its own small handlers, which pass 0, 1
// or 2 on to onFieldChanged, onDots and onTyped.
BEGIN_MESSAGE_MAP(CFindDocDialog, CHCDialog)
ON_BN_CLICKED(IDC_FIND_MORE, OnMoreRows)
ON_BN_CLICKED(IDC_FIND_FEWER, OnOneRow)
ON_BN_CLICKED(IDC_FIND_RUN, OnFind)
ON_BN_CLICKED(IDC_FIND_NEW, OnNewSearch)
ON_BN_CLICKED(IDC_FIND_GOTO, OnGoTo)
ON_CONTROL(CBN_SELENDOK, IDC_FIND_FIELD_1, OnField1)
ON_CONTROL(CBN_SELENDOK, IDC_FIND_FIELD_2, OnField2)
ON_CONTROL(CBN_SELENDOK, IDC_FIND_FIELD_3, OnField3)
ON_CONTROL(EN_DOTS_BUTTON, IDC_FIND_VALUE_1, OnDots1)
ON_CONTROL(EN_DOTS_BUTTON, IDC_FIND_VALUE_2, OnDots2)
ON_CONTROL(EN_DOTS_BUTTON, IDC_FIND_VALUE_3, OnDots3)
ON_CONTROL(EN_DOTS_TAKE, IDC_FIND_VALUE_1, OnTake1)
ON_CONTROL(EN_DOTS_TAKE, IDC_FIND_VALUE_2, OnTake2)
ON_CONTROL(EN_DOTS_TAKE, IDC_FIND_VALUE_3, OnTake3)
ON_COMMAND(ID_LIKE_TABLE_VIEW, OnReportView)
ON_COMMAND(ID_PROPERTIES, OnProperties)
ON_UPDATE_COMMAND_UI(ID_LIKE_TABLE_VIEW, OnUpdateReportView)
ON_UPDATE_COMMAND_UI(ID_PROPERTIES, OnUpdateProperties)
END_MESSAGE_MAP()

CFindDocDialog::CFindDocDialog(CWnd* source)
    : CHCDialog(IDD_FIND_DOCUMENTS), m_source(source), m_bar(std::make_unique<CButtonsCtrl>(IDR_FIND_DOCUMENTS_BAR))
{
    EnableSnap(QStringLiteral("FindDocDialog"), QSize(250, 60));
}

CFindDocDialog::~CFindDocDialog() = default;

void CFindDocDialog::OnAddSnapControls()
{
    for (int r = 0; r < 3; ++r)
        for (int id : {kFindLabelIds[r], kFindValueIds[r]})
            AddSnap(UINT(id), SNAP_LEFT | SNAP_RIGHT);
    AddSnap(IDC_FIND_STATUS, SNAP_LEFT | SNAP_RIGHT);
    AddSnap(IDC_FIND_LIST, SNAP_LEFT | SNAP_RIGHT);
    for (UINT id : {UINT(IDC_FIND_RUN), UINT(IDCANCEL), UINT(IDC_FIND_GOTO), UINT(IDC_FIND_NEW)})
        AddSnap(id, SNAP_RIGHT);
}

QString CFindDocDialog::Status() const
{
    return m_bar->Caption();
}

long CFindDocDialog::selectedDocument() const
{
    // Qt can keep a current item that is no longer selected, so both are asked for. The result is
    // 0 when no document is selected.
    const QTreeWidgetItem* item = list()->currentItem();
    return item && item->isSelected() ? long(item->data(0, kIdRole).toLongLong()) : 0;
}

void CFindDocDialog::OnReportView()
{
    // The results are always a table here; the command shows its header again if hidden.
    list()->setHeaderHidden(false);
    m_bar->OnUpdateCommandUI(this);
}

void CFindDocDialog::OnUpdateReportView(CCmdUI* ui)
{
    ui->SetCheck(!list()->isHeaderHidden());
}

void CFindDocDialog::OnUpdateProperties(CCmdUI* ui)
{
    ui->Enable(m_results && selectedDocument() != 0);
}

void CFindDocDialog::OnProperties()
{
    if (const long id = selectedDocument())
        ShowDocumentProperties(id);
}

QTreeWidget* CFindDocDialog::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_FIND_LIST));
}

QComboBox* CFindDocDialog::fieldCombo(int row) const
{
    return qobject_cast<QComboBox*>(GetDlgItemWidget(kFindFieldIds[row]));
}

QComboBox* CFindDocDialog::operatorCombo(int row) const
{
    return qobject_cast<QComboBox*>(GetDlgItemWidget(kFindOperatorIds[row]));
}

BOOL CFindDocDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    m_bar->SubclassDlgItem(IDC_FIND_STATUS, this);
    // The value edit is attached before onFieldChanged is called, because that method clears the
    // edit and switches its dots button.
    for (int r = 0; r < 3; ++r) {
        m_values[size_t(r)].SubclassDlgItem(kFindValueIds[r], this);
        m_values[size_t(r)].DisableDot();
        QComboBox* fields = fieldCombo(r);
        // The empty entry with data -1 stands for no condition and comes first, which puts field
        // code n at index n + 1. Hence the 1 + fDocNo below, which starts the first row on the
        // document number while the other two start empty.
        fields->addItem(QString(), -1);
        for (int code = 0; code < kDialogDocFields; ++code)
            fields->addItem(AfxLoadString(DocFieldAt(code).captionId), code);
        fields->setCurrentIndex(r == 0 ? 1 + CDocFinder::fDocNo : 0);
        onFieldChanged(r);
    }
    QTreeWidget* l = list();
    l->setColumnCount(5);
    QStringList captions;
    for (UINT id : kColumnCaptions)
        captions << AfxLoadString(UINT(id));
    l->setHeaderLabels(captions);
    l->setRootIsDecorated(false);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setFont(extGetAppData()->GetUIFont());
    for (int c : {0, 1})
        l->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    l->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // The list is also the context object of both connections, so Qt drops them when the list is
    // destroyed.
    QObject::connect(l, &QTreeWidget::itemDoubleClicked, l, [this] { OnGoTo(); });
    QObject::connect(l, &QTreeWidget::itemSelectionChanged, l, [this] { updateButtons(); });
    // showResults(false) leaves the height alone; showRows(0) after it sets the height for a
    // single row.
    showResults(false);
    showRows(0);
    GetDlgItemWidget(kFindValueIds[0])->setFocus();
    // FALSE tells the dialog that the focus has been placed already, so it stays in the first
    // value edit.
    return FALSE;
}

int CFindDocDialog::fieldOf(int row) const
{
    QComboBox* c = fieldCombo(row);
    return c && c->currentIndex() >= 0 ? c->currentData().toInt() : -1;
}

void CFindDocDialog::onFieldChanged(int row)
{
    QComboBox* ops = operatorCombo(row);
    ops->clear();
    const int code = fieldOf(row);
    CEditWithDots& value = m_values[size_t(row)];
    // A row without a field is left with no comparisons. Its old value can stay, since OnFind
    // stops at such a row and choosing a field again clears the value below.
    if (code < 0)
        return;
    // The entries keep the order of the operator list, because OnFind passes the chosen index to
    // DocComparisonOfEntry together with the field code.
    ops->addItems(DocOperatorList(code).split(QLatin1Char('|')));
    ops->setCurrentIndex(0);
    value.edit()->clear();
    value.edit()->setModified(false);
    // The id belonged to the element kind of the previous field and would mean something else
    // under the new one.
    m_elements[size_t(row)] = 0;
    if (DocFieldAt(code).kind == DocValueKind::Element)
        value.EnableDot();
    else
        value.DisableDot();
    // OnInitDialog calls this for all three rows before the dialog is visible; the focus moves
    // only when the user changes a field later.
    if (dialogWidget() && dialogWidget()->isVisible())
        value.edit()->setFocus();
}

void CFindDocDialog::SetElement(int row, long id)
{
    const int code = fieldOf(row);
    // The id is what the search compares; the text only shows it. Clearing the modified flag marks
    // the text as the element's own and not as typing. An id of 0 leaves the edit empty.
    m_elements[size_t(row)] = id;
    QLineEdit* edit = m_values[size_t(row)].edit();
    edit->setText(code >= 0 ? elementText(DocFieldAt(code).elementType, id) : QString());
    edit->setModified(false);
    edit->selectAll();
    edit->setFocus();
}

void CFindDocDialog::onDots(int row)
{
    const int code = fieldOf(row);
    if (code < 0 || DocFieldAt(code).kind != DocValueKind::Element)
        return;
    const long kind = DocFieldAt(code).elementType;
    SELECTOR_PARAMS request;
    // SelectedID goes in as the row's present element and comes back as the chosen one. If the
    // selection is cancelled, the row is not touched.
    request.SelectedID = m_elements[size_t(row)];
    if (kind == etAccount) {
        request.Flags = 2;
        if (const long plan = extGetIDataSource()->SysParams.DefaultPlan) {
            request.Flags |= 4;
            request.RootID = plan;
        }
    }
    if (SelectElement(request, kind))
        SetElement(row, request.SelectedID);
}

void CFindDocDialog::onTyped(int row)
{
    const int code = fieldOf(row);
    if (code < 0 || DocFieldAt(code).kind != DocValueKind::Element)
        return;
    const QString text = m_values[size_t(row)].edit()->text().trimmed();
    // Emptying the edit is a valid entry: it drops the element, and OnFind will then ask for one.
    if (text.isEmpty()) {
        SetElement(row, 0);
        return;
    }
    const long kind = DocFieldAt(code).elementType;
    // An account is looked up by its code alone, other kinds by their whole name, and a name
    // shared by several elements counts as not found.
    const long id = kind == etAccount ? accountByCode(text) : elementByName(kind, text);
    if (!id) {
        if (kind == etAccount)
            AfxMessageBox(IDS_ACCOUNT_NOT_FOUND, MB_OK | MB_ICONWARNING);
        return;
    }
    SetElement(row, id);
}

void SetFindDialogHeight(CHCDialog& dialog, int dlu, int buttonsAt)
{
    QWidget* w = dialog.dialogWidget();
    // MapDialogRect converts a whole rectangle, so a single measure travels as the height here and
    // as the top edge below. The width and the buttons' horizontal places stay in pixels as they
    // are.
    QRect size(0, 0, 0, dlu);
    dialog.MapDialogRect(size);
    w->setFixedSize(w->width(), size.height());
    QRect at(0, buttonsAt, 0, 0);
    dialog.MapDialogRect(at);
    for (int id :
         {int(IDC_FIND_MORE), int(IDC_FIND_FEWER), int(IDC_FIND_RUN), IDCANCEL, int(IDC_FIND_GOTO), int(IDC_FIND_NEW)})
        if (QWidget* b = dialog.GetDlgItemWidget(id))
            b->move(b->x(), at.y());
}

void CFindDocDialog::showRows(int extra)
{
    // Set first, because updateButtons reads it. With extra = 1 the rows 0 and 1 show, the height
    // is 98 units and the buttons stand at 98 - 19 = 79.
    m_extraRows = extra;
    for (int r = 1; r < 3; ++r)
        for (int id : {kFindLabelIds[r], kFindFieldIds[r], kFindOperatorIds[r], kFindValueIds[r]})
            GetDlgItemWidget(id)->setVisible(r <= extra);
    SetFindDialogHeight(*this, kHeights[extra], kHeights[extra] - 19);
    updateButtons();
}

void CFindDocDialog::OnMoreRows()
{
    // kHeights and the control id arrays have three entries, so 2 is the highest number of extra
    // rows.
    if (m_extraRows < 2)
        showRows(m_extraRows + 1);
}

void CFindDocDialog::OnOneRow()
{
    // The hidden rows keep their fields and values, but OnFind reads just the shown rows, so they
    // take no part in the search.
    showRows(0);
    GetDlgItemWidget(kFindValueIds[0])->setFocus();
}

void CFindDocDialog::updateButtons()
{
    // The two layouts have different buttons to maintain: in the results Go To and the bar follow
    // the selection, in the conditions More and Fewer follow the number of rows.
    if (m_results) {
        const bool any = !list()->selectedItems().isEmpty();
        GetDlgItem(IDC_FIND_GOTO)->EnableWindow(any);
        m_bar->OnUpdateCommandUI(this);
        return;
    }
    GetDlgItem(IDC_FIND_FEWER)->EnableWindow(m_extraRows > 0);
    GetDlgItem(IDC_FIND_MORE)->EnableWindow(m_extraRows < 2);
}

void CFindDocDialog::refuse(int row, UINT message)
{
    AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    m_values[size_t(row)].edit()->setFocus();
}

void CFindDocDialog::OnFind()
{
    CListingFinder finder(this);
    for (int r = 0; r < ShownRows(); ++r) {
        const int code = fieldOf(r);
        // Conditions are read from the top and end at the first row without a field; a filled row
        // below an empty one is not used.
        if (code < 0)
            break;
        const QString text = m_values[size_t(r)].edit()->text();
        CDocFinder::CCriteria c;
        c.Field = code;
        c.Comparison = DocComparisonOfEntry(code, operatorCombo(r)->currentIndex());
        switch (DocFieldAt(code).kind) {
        case DocValueKind::Date: {
            COleDateTime date;
            if (!date.ParseDateTime(text.trimmed()))
                return refuse(r, IDS_ENTER_DATE);
            c.Value = COleVariant(date);
            break;
        }
        case DocValueKind::Sum: {
            // Either decimal mark is read, so that "150,5" typed in the user's locale is 150.5.
            const COleCurrency sum = CCrcPattern::ParseCurrency(text);
            // Empty text is tested separately, so the refusal does not depend on what the parser
            // makes of it.
            if (text.trimmed().isEmpty() || sum.GetStatus() != COleCurrency::valid)
                return refuse(r, IDS_ENTER_SUM);
            c.Value = COleVariant(sum);
            break;
        }
        case DocValueKind::Element:
            // The search uses the id kept for the row and not the text in the edit; 0 means that
            // no element has been chosen.
            if (!m_elements[size_t(r)])
                return refuse(r, IDS_CHOOSE_ELEMENT);
            c.Value = COleVariant(LONG(m_elements[size_t(r)]));
            break;
        case DocValueKind::Text:
            // Text is neither trimmed here nor in the criterion, so blanks at its ends are part of
            // what is searched for.
            if (text.isEmpty())
                return refuse(r, IDS_ENTER_TEXT);
            c.Value = COleVariant(text);
            break;
        }
        finder.m_Criteria.push_back(c);
    }
    // Find adds rows through AddRow while it runs, so the rows of an earlier search must be gone
    // before it starts.
    list()->clear();
    const CDocFinder::RetCode result = finder.Find();
    // The three outcomes that return leave the conditions on screen for another try. After a
    // database error the list is cleared again, as some rows may have arrived before the failure.
    switch (result) {
    case CDocFinder::NoCriteria: AfxMessageBox(IDS_NO_CONDITIONS, MB_OK | MB_ICONINFORMATION); return;
    case CDocFinder::NothingFound: AfxMessageBox(IDS_NOTHING_FOUND, MB_OK | MB_ICONINFORMATION); return;
    case CDocFinder::DbError: list()->clear(); return;
    default: break;
    }
    QTreeWidget* l = list();
    for (int c = 0; c < 5; ++c)
        l->resizeColumnToContents(c);
    showResults(true);
    QString status;
    // Too many matches is still a usable result: the rows listed so far stay, and the status names
    // the limit instead of a count.
    if (result == CDocFinder::TooMany) {
        AfxMessageBox(IDS_TOO_MANY_FOUND, MB_OK | MB_ICONINFORMATION);
        status = QLatin1Char(' ') + CResources::LoadString(IDS_FIND_FOUND_MORE).arg(kMaxListed);
    } else {
        status = QLatin1Char(' ') + CResources::LoadString(IDS_FIND_FOUND).arg(finder.m_FoundIds.size());
    }
    m_bar->SetWindowText2(status);
    l->setFocus();
    // Making the first row current also selects it, so updateButtons finds a selection and enables
    // Go To at once.
    l->setCurrentItem(l->topLevelItem(0));
    updateButtons();
}

void CFindDocDialog::AddRow(const SHORT_OPERATION_INFO& row)
{
    const COleDateTime date(static_cast<const VARIANT&>(row.Date));
    const COleCurrency sum(static_cast<const VARIANT&>(row.Sum));
    auto* item = new QTreeWidgetItem(list(), QStringList{extFormatDateTime(date), row.DocNo.toQString(),
                                                         extGetAppPattern(AppPatternKind::Sum).Format(sum),
                                                         row.Name.toQString(), row.Memo.toQString()});
    // The id in column 0 is the link from the row back to its document; selectedDocument and
    // OnGoTo both read it from there.
    item->setData(0, kIdRole, qlonglong(row.ID));
    // A document with a form draws as one; the state shows whether it is done or marked.
    const int image = row.FormID ? 1 : 3;
    // DoneState 2 gives state 0, values from 100 up give 3, and the rest give 2, for instance 0 or
    // 1.
    const int state = row.DoneState == 2 ? 0 : row.DoneState >= 100 ? 3 : 2;
    item->setData(0, kImageRole, image);
    item->setData(0, kStateRole, state);
    item->setIcon(0, DocumentIcon(image, state));
    for (int c : {0, 1})
        item->setTextAlignment(c, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}

void CFindDocDialog::showResults(bool on)
{
    m_results = on;
    for (int r = 0; r < 3; ++r)
        for (int id : {kFindLabelIds[r], kFindFieldIds[r], kFindOperatorIds[r], kFindValueIds[r]})
            GetDlgItemWidget(id)->setVisible(!on && r <= m_extraRows);
    // All three buttons are enabled alike here; updateButtons at the end then disables More or
    // Fewer where the number of rows calls for it.
    for (int id : {int(IDC_FIND_MORE), int(IDC_FIND_FEWER), int(IDC_FIND_RUN)}) {
        GetDlgItemWidget(id)->setVisible(!on);
        GetDlgItem(id)->EnableWindow(!on);
    }
    for (int id : {int(IDC_FIND_GOTO), int(IDC_FIND_NEW), int(IDC_FIND_LIST), int(IDC_FIND_STATUS)})
        GetDlgItemWidget(id)->setVisible(on);
    // The default button changes with the layout, so Enter runs the search from the conditions and
    // goes to the document from the results.
    if (auto* run = qobject_cast<QPushButton*>(GetDlgItemWidget(IDC_FIND_RUN)))
        run->setDefault(!on);
    if (auto* go = qobject_cast<QPushButton*>(GetDlgItemWidget(IDC_FIND_GOTO)))
        go->setDefault(on);
    // Only the results height is set here. On the way back to the conditions the caller must call
    // showRows, which knows the height for its rows.
    if (on)
        SetFindDialogHeight(*this, kResultHeight, kResultButtons);
    updateButtons();
}

void CFindDocDialog::OnNewSearch()
{
    list()->clear();
    showResults(false);
    showRows(0);
    GetDlgItemWidget(kFindValueIds[0])->setFocus();
}

// Shows the document in the folder tree and the document list of the window it was opened from,
// or of the main window.
void CFindDocDialog::OnGoTo()
{
    QTreeWidgetItem* current = list()->currentItem();
    const long id = current ? long(current->data(0, kIdRole).toLongLong()) : 0;
    if (!id)
        return;
    const auto fail = [] { AfxMessageBox(IDS_CANNOT_GO_TO_DOCUMENT, MB_OK | MB_ICONWARNING); };
    if (m_source) {
        // The folder view is requested first, so that the path sent next meets the folder tree.
        m_source->SendMessage(WM_COMMAND, ID_VIEW_FOLDERS);
        const long folder = DB_Operation_GetFolder(id);
        CTreePath path;
        // A document without a folder is no failure: its folder is 0 and the path stays empty.
        // Only a folder whose path cannot be collected ends the go-to.
        if (folder && !iDBCollectPath(folder, etFolder, path))
            return fail();
        // SendMessage returns after the window has handled the message, so the pointer to the
        // local path stays valid for that long, and goToInSource searches after the path was
        // handled.
        m_source->SendMessage(WM_ZEM_SELECTPATH, kSelectPathMark, reinterpret_cast<LPARAM>(&path));
        return goToInSource(id);
    }
    CMainFrame* frame = extGetMainFrame();
    CWorkViewPage* page = workPage();
    if (!frame || !page)
        return fail();
    frame->SendMessage(WM_COMMAND, ID_VIEW_FOLDERS);
    const UINT view = frame->GetCurrentView();
    CComTreeView* tree = page->Tree();
    // The view is tested as a range of command ids, so it relies on the numeric order of the
    // ID_VIEW_ values from the trash to the folders.
    if (!tree || !tree->currentItem() || view < ID_VIEW_TRASH || view > ID_VIEW_FOLDERS)
        return fail();
    const long folder = DB_Operation_GetFolder(id);
    CTreePath path;
    if (folder && !iDBCollectPath(folder, etFolder, path))
        return fail();
    tree->SelectPath(path);
    tree->AnnounceNow();
    // Confirms that the tree really arrived at the document's folder; otherwise the rows searched
    // below would belong to another one. For a document without a folder the current item must
    // have id 0.
    if (tree->ItemId(tree->currentItem()) != folder)
        return fail();
    CTabView74* tabs = page->Tabs();
    CComListCtrl* documents = tabs ? tabs->DocumentList() : nullptr;
    if (!documents)
        return fail();
    tabs->SelectTab(CTabView74::TabDocuments);
    CListModel* model = documents->Model();
    for (int row = 0; row < model->RowCount(); ++row)
        if (model->RowAt(row).key == quint32(id)) {
            // The earlier selection is dropped first, so the found document ends up as the only
            // selected row. The dialog itself stays open after a go-to.
            documents->DeselectAllItems();
            documents->SelectRow(row);
            return;
        }
    fail();
}

// The source's first list of documents: the row of the document is selected there.
void CFindDocDialog::goToInSource(long id)
{
    QWidget* window = m_source->widget();
    QTreeWidget* documents = nullptr;
    // The list is recognised by its zemClass property, compared without regard to case, and the
    // first match is taken. Without a window the loop has nothing to visit and the message at the
    // end appears.
    for (QTreeWidget* candidate : window ? window->findChildren<QTreeWidget*>() : QList<QTreeWidget*>())
        if (candidate->property("zemClass").toString().compare(QLatin1String("SysListView32"), Qt::CaseInsensitive) == 0) {
            documents = candidate;
            break;
        }
    if (documents)
        for (int row = 0; row < documents->topLevelItemCount(); ++row)
            if (QTreeWidgetItem* item = documents->topLevelItem(row);
                item->data(0, Qt::UserRole).toLongLong() == qlonglong(id)) {
                // The current item and the selection are set separately, and scrolling brings the
                // row into view when the list is long.
                documents->clearSelection();
                documents->setCurrentItem(item);
                item->setSelected(true);
                documents->scrollToItem(item);
                return;
            }
    AfxMessageBox(IDS_CANNOT_GO_TO_DOCUMENT, MB_OK | MB_ICONWARNING);
}
