/*
 * Runs a modal dialog that narrows documents down by element kind, element and period until the
 * user picks one. The dialog works on its own copy of the request: the kind decides the tree, the
 * tree's current item sets the element, and element and period together decide the list. Code that
 * moves the tree or the combo raises m_building first, so that the change handlers stay quiet, and
 * then fills the list once itself. OK is possible only with a selected document, and the wrapper
 * function copies the outcome back to the caller.
 */
#include "program/documents/docselect.h"

#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "data/access/tree.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/documents/doclistctrl.h"
#include "program/documents/doclistload.h"
#include "program/documents/elementtree.h"
#include "program/documents/finddocdialog.h"
#include "program/documents/selector.h"
#include "program/operations/operationcache.h"
#include "program/shell/ids.h"
#include "program/shell/workarea.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// The kinds of the combo, in order, with the caption of each; binders and templates swap their
// top images.
struct KindRow {
    long kind;
    UINT caption;
    // An index into the application's tree image list, used for the combo entry and for the top
    // item of the tree.
    int topImage;
};
// The position in this table is also the kind's number: SetKind uses the kind as combo index, and
// buildTree and refill use it as index here. A reordered or inserted row would show the wrong
// tree.
constexpr KindRow kKinds[] = {
    {etFolder, IDS_KIND_FOLDERS, 0},     {etAccount, IDS_KIND_ACCOUNTS, 1}, {etAgent, IDS_KIND_AGENTS, 2},
    {etEntity, IDS_KIND_ENTITIES, 3},    {etMisc, IDS_KIND_MISC, 4},        {etBinder, IDS_KIND_BINDERS, 6},
    {etTemplate, IDS_KIND_TEMPLATES, 5},
};
// The columns of the list: the document list's name, date, number and sum.
constexpr int kShownColumns[] = {2, 1, 4, 6};

} // namespace

DOC_SELECT_PARAMS::DOC_SELECT_PARAMS()
{
    if (CWorkArea* area = extGetWorkArea())
        Period = area->m_period;
}

BEGIN_MESSAGE_MAP(CDocSelectDlg, CHCDialog)
ON_MESSAGE(WM_ZEM_SELECTPATH, OnSelectPathMessage)
ON_BN_CLICKED(ID_BROWSE_PERIOD, OnPeriod)
ON_BN_CLICKED(ID_FIND_DOCUMENTS, OnFind)
ON_BN_CLICKED(ID_VIEW_FOLDERS, OnFolders)
ON_CBN_SELCHANGE(IDC_DOCSEL_KIND, OnKindChanged)
END_MESSAGE_MAP()

CDocSelectDlg::CDocSelectDlg(const DOC_SELECT_PARAMS& request) : CHCDialog(IDD_DOC_SELECT), m_request(request)
{
    EnableSnap(QStringLiteral("DocSelector"), QSize(250, 150));
}

CDocSelectDlg::~CDocSelectDlg() = default;

// The list is tied to all four sides and takes up both extra width and height; the tree is tied
// left, top and bottom and grows in height only.
void CDocSelectDlg::OnAddSnapControls()
{
    AddSnap(IDOK, SNAP_RIGHT | SNAP_BOTTOM);
    AddSnap(IDCANCEL, SNAP_RIGHT | SNAP_BOTTOM);
    AddSnap(ID_BROWSE_PERIOD, SNAP_RIGHT | SNAP_TOP);
    AddSnap(ID_FIND_DOCUMENTS, SNAP_RIGHT | SNAP_TOP);
    AddSnap(ID_VIEW_FOLDERS, SNAP_RIGHT | SNAP_TOP);
    AddSnap(IDC_DOCSEL_LIST, SNAP_LEFT | SNAP_TOP | SNAP_RIGHT | SNAP_BOTTOM);
    AddSnap(IDC_DOCSEL_TREE, SNAP_LEFT | SNAP_TOP | SNAP_BOTTOM);
}

QTreeWidget* CDocSelectDlg::tree() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_DOCSEL_TREE));
}

QTreeWidget* CDocSelectDlg::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_DOCSEL_LIST));
}

QComboBox* CDocSelectDlg::kindCombo() const
{
    return qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_DOCSEL_KIND));
}

BOOL CDocSelectDlg::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    CWaitCursor wait;
    QComboBox* kinds = kindCombo();
    for (const KindRow& row : kKinds)
        kinds->addItem(extGetAppData()->GetTreeImageList().ExtractIcon(row.topImage),
                       CResources::LoadString(row.caption));
    QTreeWidget* docs = list();
    docs->setFont(extGetAppData()->GetUIFont());
    docs->setRootIsDecorated(false);
    docs->setAllColumnsShowFocus(true);
    // Four captions for the four entries of kShownColumns; the two have to stay in step, as refill
    // fills the columns by position.
    docs->setHeaderLabels(CResources::LoadString(IDS_DOCUMENT_COLUMNS).split(QLatin1Char('|')).mid(0, 4));
    docs->header()->setDefaultAlignment(Qt::AlignLeft);
    // A click makes the row current before it selects it: OK follows the selection too.
    QObject::connect(docs, &QTreeWidget::currentItemChanged, docs, [this] { updateOk(); });
    QObject::connect(docs, &QTreeWidget::itemSelectionChanged, docs, [this] { updateOk(); });
    QObject::connect(docs, &QTreeWidget::itemDoubleClicked, docs, [this] { OnOK(); });

    // The items object must exist before buildTree, which resets and fills the tree through it.
    m_items = std::make_unique<CElementTreeItems>(tree(), m_request.Kind);
    m_items->Connect();
    // Handles the user's moves only. While m_building is set, the code that moves the tree sets
    // ElementID and refills itself.
    QObject::connect(tree(), &QTreeWidget::currentItemChanged, tree(), [this] {
        if (m_building)
            return;
        m_request.ElementID = CElementTreeItems::ItemId(tree()->currentItem());
        refill();
    });
    showPeriod();
    // The kind is used as an index into kKinds, so a value outside folders to templates falls back
    // to folders before anything reads the table.
    const long kind = m_request.Kind >= etFolder && m_request.Kind <= etTemplate ? m_request.Kind : long(etFolder);
    m_request.Kind = kind;
    // Should the combo's change reach OnKindChanged, SetKind would set ElementID to 0 and lose the
    // element the caller asked for.
    m_building = true;
    kinds->setCurrentIndex(int(kind));
    m_building = false;
    buildTree();
    // Each column as wide as its texts or its caption, the name a little wider.
    for (int c = 0; c < docs->columnCount(); ++c)
        docs->resizeColumnToContents(c);
    // A name column measured at 90 becomes 122; one measured at 50 would be 82 and is raised to
    // 100.
    docs->setColumnWidth(0, std::max(100, docs->columnWidth(0) + 32));
    updateOk();
    return TRUE;
}

void CDocSelectDlg::showPeriod()
{
    SetDlgItemText(IDC_DOCSEL_PERIOD, m_request.Period.GetBarTitle() + QLatin1Char(' '));
}

// Rebuilds the tree for the current kind and tries to return to the requested element. Every way
// through ends in one refill with m_building cleared.
void CDocSelectDlg::buildTree()
{
    // Making the top item current would otherwise run the change handler, which overwrites
    // ElementID before its path is looked up below.
    m_building = true;
    const KindRow& row = kKinds[m_request.Kind];
    QTreeWidgetItem* top = m_items->Reset(row.kind);
    top->setText(0, CResources::LoadString(row.caption));
    top->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(row.topImage));
    m_items->FillLevel(top);
    top->setExpanded(true);
    tree()->setCurrentItem(top);
    CTreePath path;
    // With no element asked for, or one whose path cannot be collected, the top item stays current
    // and ElementID becomes 0, the whole kind.
    if (m_request.ElementID && iDBCollectPath(m_request.ElementID, ElementType(row.kind), path))
        selectPath(path);
    else
        m_request.ElementID = 0;
    m_building = false;
    refill();
}

// Callers set m_building around this and refill afterwards. The path is walked from its end and
// zero steps are dropped: {7, 3, 0} becomes the ids {3, 7}.
void CDocSelectDlg::selectPath(const CTreePath& path)
{
    std::vector<long> ids;
    for (qsizetype i = path.GetSize(); i-- > 0;)
        if (path.GetAt(i))
            ids.push_back(long(path.GetAt(i)));
    // A step that is gone leaves the selection on the deepest element still found.
    m_items->SelectIds(ids, true);
    // Read back from the tree, because the selection may have stopped above the requested element
    // and the list must match what is shown.
    m_request.ElementID = CElementTreeItems::ItemId(tree()->currentItem());
}

void CDocSelectDlg::refill()
{
    QTreeWidget* docs = list();
    docs->clear();
    const long kind = kKinds[m_request.Kind].kind;
    const QPixmap kinds = CResources::LoadBitmap(607);
    // Collecting the ids also refreshes their cached operations, which is why the rows can be made
    // from the cache; an id without one is skipped.
    for (long id : CollectDocumentsForPeriod(m_request.Period, kind, m_request.ElementID)) {
        COperation* op = COperationHash::Find(id);
        if (!op)
            continue;
        const CListModel::Row row = CDocListCtrl::MakeRow(op);
        QStringList texts;
        for (int column : kShownColumns)
            texts << row.texts[size_t(column)];
        auto* item = new QTreeWidgetItem(docs, texts);
        item->setData(0, Qt::UserRole, qlonglong(id));
        // Column 3 is the last of the shown columns, the sum.
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        // The bitmap is a strip of images 16 pixels wide. Image 3 is cut from x = 48 and needs a
        // width of at least 64; a shorter strip leaves the row without an icon.
        if (kinds.width() >= 16 * (row.image + 1))
            item->setIcon(0, QIcon(kinds.copy(16 * row.image, 0, 16, 16)));
    }
    updateOk();
}

// Returns 0 unless the current row is also selected, since a row can be current without being
// highlighted. OK and its button both depend on this.
long CDocSelectDlg::SelectedDocument() const
{
    const QTreeWidgetItem* item = list() ? list()->currentItem() : nullptr;
    return item && item->isSelected() ? long(item->data(0, Qt::UserRole).toLongLong()) : 0;
}

void CDocSelectDlg::updateOk()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(SelectedDocument() != 0);
}

// A kind out of range is ignored, including the -1 of a combo without a choice. The element is
// reset because its id belongs to the kind being left.
void CDocSelectDlg::SetKind(long kind)
{
    if (kind < etFolder || kind > etTemplate)
        return;
    m_building = true;
    kindCombo()->setCurrentIndex(int(kind));
    m_building = false;
    m_request.Kind = kind;
    m_request.ElementID = 0;
    buildTree();
}

void CDocSelectDlg::OnKindChanged()
{
    if (!m_building)
        SetKind(kindCombo()->currentIndex());
}

void CDocSelectDlg::OnFolders()
{
    SetKind(etFolder);
}

void CDocSelectDlg::OnPeriod()
{
    if (!m_request.Period.Browse(widget()))
        return;
    showPeriod();
    // The tree does not depend on the period, so the chosen element stays and only the list is
    // filled again.
    refill();
}

void CDocSelectDlg::OnFind()
{
    ShowFindDocuments(this);
}

// The mark must match before lParam is taken as a path. The path belongs to the sender and is used
// only during the call, so the message has to be sent, not posted. Returns 1 when handled.
LRESULT CDocSelectDlg::OnSelectPathMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kSelectPathMark || !lParam)
        return 0;
    m_building = true;
    selectPath(*reinterpret_cast<const CTreePath*>(lParam));
    m_building = false;
    refill();
    return 1;
}

// A double click arrives here as well as the button, so the selection is tested again; without one
// the dialog stays open.
void CDocSelectDlg::OnOK()
{
    const long id = SelectedDocument();
    if (!id)
        return;
    m_request.DocumentID = id;
    CHCDialog::OnOK();
}

bool SelectDocument(DOC_SELECT_PARAMS& request)
{
    CDocSelectDlg dlg(request);
    const bool ok = dlg.DoModal() == IDOK;
    // The tree, element and period the user left are handed back whichever way the dialog closed.
    request.Kind = dlg.m_request.Kind;
    request.ElementID = dlg.m_request.ElementID;
    request.Reserved = dlg.m_request.Reserved;
    request.Period = dlg.m_request.Period;
    // After a cancel the caller's DocumentID keeps the value it came with.
    if (ok)
        request.DocumentID = dlg.m_request.DocumentID;
    return ok;
}
