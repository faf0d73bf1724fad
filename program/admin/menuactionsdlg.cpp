/*
 * Lets an administrator or designer edit the book's list of menu actions, and lets a user choose
 * the current own company. The action list is flat: nesting is just a level number kept in a row's
 * item data, beside the id and the plain name. A command on a stored entry changes the database
 * first and touches the row only when that succeeds, so the list keeps matching what is stored;
 * the buttons are then set again from the selected row. The company chooser passes the id in and
 * out through m_id, and its caller applies the choice to the book, the session and the windows, in
 * that order.
 */
#include "program/admin/menuactionsdlg.h"

#include "base/controls/bmenu.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/access/menuactions.h"
#include "data/reference/agents.h"
#include "data/session/datasource.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"
#include "program/shell/node.h"
#include "base/foundation/commandids.h"
#include "program/shell/ids.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace {

enum Column { ColName = 0, ColCommand = 1 };
enum : UINT { IDS_MENU_ACTION_FILTER = 49264 };
// The role has two uses: in the name column it holds the entry's id, in the command column the
// name without its indent.
constexpr int kIdRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;

// Four spaces per level, so an entry of level 2 starts after eight. The result is for display;
// read back as a name, it would carry the spaces into the database.
QString indented(const QString& name, long level)
{
    return QString(int(level) * 4, QLatin1Char(' ')) + name;
}

// Rows follow the mouse unless the user turned hover tracking off.
void trackHover(QTreeWidget* list)
{
    list->setMouseTracking(!(extGetAppData()->m_dwOptions & 1));
}

} // namespace

// --- one entry ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMenuActionItemDialog, CHCDialog)
ON_BN_CLICKED(IDC_MENU_ACTION_BROWSE, OnBrowse)
END_MESSAGE_MAP()

BOOL CMenuActionItemDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    // The button shows its picture in place of its dots, when the library has the picture.
    const QIcon icon = CResources::LoadIcon(IDI_MENU_ACTION_BROWSE);
    // The cast gives null when the control is absent or is no push button; the button then keeps
    // its dots.
    auto* browse = qobject_cast<QPushButton*>(GetDlgItemWidget(IDC_MENU_ACTION_BROWSE));
    if (browse && !icon.isNull()) {
        browse->setIcon(icon);
        browse->setIconSize(QSize(16, 16));
        browse->setText(QString());
    }
    return TRUE;
}

// Each length check directly follows the exchange of its own field, because a failed check sends
// the user back to the control exchanged last.
void CMenuActionItemDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_MENU_ACTION_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 50);
    DDX_Text(pDX, IDC_MENU_ACTION_COMMAND, m_strCommand);
    DDV_MaxChars(pDX, m_strCommand, 255);
}

// The typed texts are taken into the members first, because the final UpdateData(FALSE) writes
// both fields back: without the first call, a name typed before browsing would be replaced by the
// older m_strName.
void CMenuActionItemDialog::OnBrowse()
{
    UpdateData(TRUE);
    CFileDialogExWithFullPath dlg(TRUE, QString(), QString(), 0, AfxLoadString(IDS_MENU_ACTION_FILTER), this);
    if (dlg.DoModal() != IDOK)
        return;
    const QString path = dlg.GetPathName();
    // Without the full path, a choice of "/tools/calc.exe" is stored as "calc.exe".
    m_strCommand = dlg.m_bFullPath ? path : QFileInfo(path).fileName();
    UpdateData(FALSE);
}

// --- the list -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMenuActionsDlg, CHCDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnEdit)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
ON_COMMAND_RANGE(ID_LIST_UP, ID_LIST_DOWN, OnMove)
ON_COMMAND_RANGE(ID_ACTION_LEFT, ID_ACTION_RIGHT, OnLevel)
ON_BN_CLICKED(ID_ACTION_CHECK_MENU, OnCheckMenu)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_MENU_ACTIONS_LIST, OnSelection)
END_MESSAGE_MAP()

QTreeWidget* CMenuActionsDlg::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_MENU_ACTIONS_LIST));
}

// Gives -1 when nothing is selected; callers must test for it before they ask for the item. The
// list allows a single selection, so the first selected item is the whole selection.
int CMenuActionsDlg::selected() const
{
    const QList<QTreeWidgetItem*> sel = list()->selectedItems();
    return sel.isEmpty() ? -1 : list()->indexOfTopLevelItem(sel.front());
}

// Rewrites a whole row from its arguments. The row must exist already, so callers add an empty
// item first. Texts are derived here from the level and the plain name, and the item data keeps
// both, so that later commands need not take the indented text apart.
void CMenuActionsDlg::setRow(int row, long id, long level, const QString& name, const QString& command)
{
    QTreeWidgetItem* item = list()->topLevelItem(row);
    item->setText(ColName, indented(name, level));
    item->setText(ColCommand, command);
    item->setData(ColName, kIdRole, qint32(id));
    item->setData(ColName, kLevelRole, qint32(level));
    item->setData(ColCommand, kIdRole, name); // the name without its indent
    item->setIcon(ColName, extGetAppData()->GetSys16ImageList().ExtractIcon(1));
}

BOOL CMenuActionsDlg::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    QTreeWidget* l = list();
    l->setColumnCount(2);
    l->setHeaderLabels(AfxLoadString(IDS_ACTION_COLUMNS).split(QLatin1Char('|')));
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    trackHover(l);
    // The buttons carry the pictures of the dialog's tool bar.
    if (const auto bar = CResources::LoadToolBar(IDR_MENU_ACTIONS_BAR))
        for (UINT cmd : bar->commands)
            if (auto* button = cmd ? qobject_cast<QPushButton*>(GetDlgItemWidget(int(cmd))) : nullptr)
                button->setIcon(CResources::CommandImage(cmd));
    // The query hands over its records through OnRow, which appends an empty item and fills it by
    // its index, the count less one.
    struct Rows : DBC_MENU_ACTIONS {
        CMenuActionsDlg* dlg;
        void OnRow(MENU_ACTION_INFO& a) override
        {
            new QTreeWidgetItem(dlg->list());
            dlg->setRow(dlg->list()->topLevelItemCount() - 1, a.ID, a.Level, a.Caption, a.Action);
        }
    } rows;
    // Must be set before the query runs, since OnRow reaches the list through it.
    rows.dlg = this;
    rows.QueryAll();
    if (l->topLevelItemCount() > 0)
        l->setCurrentItem(l->topLevelItem(0));
    l->header()->setSectionResizeMode(QHeaderView::Stretch); // each column half of the width
    UpdateButtons();
    return TRUE;
}

// Derives the button states from the selected row and the row count alone, so it can be called at
// any time. Commands that add, remove, move or indent a row call it themselves, as the row's
// position or level may change while the same item stays selected.
void CMenuActionsDlg::UpdateButtons()
{
    const int row = selected();
    const int count = list()->topLevelItemCount();
    // No row gives 0, the same as a row without a stored id; Change is disabled for both.
    const auto id = [this](int r) { return r < 0 ? 0 : list()->topLevelItem(r)->data(ColName, kIdRole).toInt(); };
    const long level = row < 0 ? 0 : list()->topLevelItem(row)->data(ColName, kLevelRole).toInt();
    // With three rows and the first selected, Up is off (0 > 0 fails) and Down is on (0 < 2). Left
    // needs a level above 0, while Right has no upper limit.
    const std::pair<UINT, bool> states[] = {{ID_LIST_CHANGE, id(row) != 0},
                                            {ID_LIST_DELETE, row >= 0},
                                            {ID_LIST_UP, row > 0},
                                            {ID_LIST_DOWN, row >= 0 && row < count - 1},
                                            {ID_ACTION_LEFT, row >= 0 && level > 0},
                                            {ID_ACTION_RIGHT, row >= 0}};
    for (auto [cmd, on] : states)
        if (CWnd* b = GetDlgItem(int(cmd)))
            b->EnableWindow(on);
}

// Returns false when the user cancels, and the dialog branch then leaves both strings as they
// were. When editItem is set it replaces the dialog altogether, so the commands can run without a
// window being asked.
bool CMenuActionsDlg::runItem(QString& name, QString& command)
{
    if (editItem)
        return editItem(name, command);
    CMenuActionItemDialog dlg;
    dlg.m_strName = name;
    dlg.m_strCommand = command;
    if (dlg.DoModal() != IDOK)
        return false;
    name = dlg.m_strName;
    command = dlg.m_strCommand;
    return true;
}

// A new entry goes to the end of the list at level 0. The row is added after the database has
// accepted the entry, and its id is read from the record after the update; a refused update leaves
// the list untouched.
void CMenuActionsDlg::OnNew()
{
    QString name, command;
    if (!runItem(name, command))
        return;
    MENU_ACTION_INFO info;
    info.Caption = name;
    info.Action = command;
    if (!info.DB_Update())
        return;
    new QTreeWidgetItem(list());
    const int row = list()->topLevelItemCount() - 1;
    setRow(row, info.ID, 0, name, command);
    list()->setCurrentItem(list()->topLevelItem(row));
    UpdateButtons();
}

void CMenuActionsDlg::OnEdit()
{
    const int row = selected();
    if (row < 0)
        return;
    QTreeWidgetItem* item = list()->topLevelItem(row);
    const long id = item->data(ColName, kIdRole).toInt();
    if (id == 0)
        return;
    // The name comes from the command column's data, not from the visible text: otherwise each
    // edit of a nested entry would add its indent to the stored name.
    QString name = item->data(ColCommand, kIdRole).toString(), command = item->text(ColCommand);
    if (!runItem(name, command))
        return;
    MENU_ACTION_INFO info;
    info.ID = id;
    info.Caption = name;
    info.Action = command;
    // The row keeps its level, which the item dialog does not offer; setRow needs it to restore
    // the indent.
    if (info.DB_Update())
        setRow(row, id, item->data(ColName, kLevelRole).toInt(), name, command);
}

// A stored entry is deleted after a question and only when the database agrees. A row whose id is
// 0 has nothing stored and leaves the list at once, without a question.
void CMenuActionsDlg::OnDelete()
{
    const int row = selected();
    if (row < 0)
        return;
    const long id = list()->topLevelItem(row)->data(ColName, kIdRole).toInt();
    if (id != 0) {
        if (AfxMessageBox(AfxLoadString(IDS_DELETE_ELEMENT), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        if (!MENU_ACTION_INFO::DB_Delete(id))
            return;
    }
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    delete list()->takeTopLevelItem(row);
    const int count = list()->topLevelItemCount();
    list()->clearSelection();
    // The row that moved up into the gap is next; after the last of five rows is deleted, min(4,
    // 3) gives 3, the new last row.
    const int next = std::min(row, count - 1);
    if (next > 0)
        list()->setCurrentItem(list()->topLevelItem(next));
    UpdateButtons();
}

void CMenuActionsDlg::OnMove(UINT id)
{
    const int row = selected();
    const int other = id == ID_LIST_UP ? row - 1 : row + 1;
    QTreeWidget* l = list();
    // The test of row is needed beside that of other: with nothing selected, Down computes -1 + 1
    // = 0, which looks like a valid neighbour.
    if (row < 0 || other < 0 || other >= l->topLevelItemCount())
        return;
    QTreeWidgetItem* a = l->topLevelItem(row);
    QTreeWidgetItem* b = l->topLevelItem(other);
    const long idA = a->data(ColName, kIdRole).toInt(), idB = b->data(ColName, kIdRole).toInt();
    // Both neighbours need a stored id, and the database swaps them before the list does.
    if (idA == 0 || idB == 0 || !MENU_ACTION_INFO::DB_Swap(idA, idB))
        return;
    // The entries change places; the selection moves with the entry.
    const int top = std::min(row, other);
    // Moving the upper item down by one serves both directions. For rows 2 and 3, taking item 2
    // shifts the other to 2, and inserting at 3 completes the swap.
    QTreeWidgetItem* upper = l->takeTopLevelItem(top);
    l->insertTopLevelItem(top + 1, upper);
    l->setCurrentItem(l->topLevelItem(other));
    UpdateButtons();
}

void CMenuActionsDlg::OnLevel(UINT id)
{
    const int row = selected();
    if (row < 0)
        return;
    QTreeWidgetItem* item = list()->topLevelItem(row);
    // The message map sends just the two level buttons here, so what is not Right is Left. Left on
    // level 0 gives -1, which is refused before the database is asked.
    const long level = item->data(ColName, kLevelRole).toInt() + (id == ID_ACTION_RIGHT ? 1 : -1);
    if (level < 0 || !MENU_ACTION_INFO::DB_Level(item->data(ColName, kIdRole).toInt(), level))
        return;
    // The plain name is passed again so that the indent is computed afresh for the new level. Rows
    // below keep their own levels.
    setRow(row, item->data(ColName, kIdRole).toInt(), level, item->data(ColCommand, kIdRole).toString(),
           item->text(ColCommand));
    UpdateButtons();
}

// Levels count from 1 in this text and from 0 in the list. An entry "Reports" with id 3 at level
// 0, followed by "Print" with id 7 at level 1, gives "1:Reports:3|2:Print:7"; an id of 0 is left
// out with its colon.
QString CMenuActionsDlg::MenuText() const
{
    QStringList rows;
    for (int r = 0; r < list()->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list()->topLevelItem(r);
        QString text = QStringLiteral("%1:%2")
                           .arg(item->data(ColName, kLevelRole).toInt() + 1)
                           .arg(item->data(ColCommand, kIdRole).toString());
        if (const int id = item->data(ColName, kIdRole).toInt())
            text += QStringLiteral(":%1").arg(id);
        rows << text;
    }
    return rows.join(QLatin1Char('|'));
}

// Builds a menu from the rows as they stand and opens it one pixel below the button. A
// CBMenu::Error from a text the menu does not accept ends in a message, and the dialog stays open.
void CMenuActionsDlg::OnCheckMenu()
{
    try {
        CBMenu menu(MenuText(), 1000);
        menu.Create();
        QWidget* button = GetDlgItemWidget(ID_ACTION_CHECK_MENU);
        menu.Track(this, button ? button->mapToGlobal(QPoint(0, button->height() + 1)) : QPoint(-1, -1));
    } catch (const CBMenu::Error&) {
        AfxMessageBox(AfxLoadString(IDS_MENU_ERROR), MB_OK | MB_ICONERROR);
    }
}

void CMenuActionsDlg::ShowDialog()
{
    // The menu is the book's, shared by every user: changed by those who set the book up.
    if (!extIsAdminMode() && !extGetAppData()->m_bDesignMode)
        return;
    CMenuActionsDlg dlg;
    dlg.DoModal();
}

// --- own company ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMyCompanyDialog, CHCDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_MY_COMPANY_LIST, OnSelection)
ON_NOTIFY(NM_DBLCLK, IDC_MY_COMPANY_LIST, OnOK)
END_MESSAGE_MAP()

CMyCompanyDialog::CMyCompanyDialog() : CHCDialog(IDD_MY_COMPANY)
{
    EnableSnap(QStringLiteral("BrowseMyCompDialog"), QSize(196, 162));
}

QTreeWidget* CMyCompanyDialog::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_MY_COMPANY_LIST));
}

BOOL CMyCompanyDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    QTreeWidget* l = list();
    l->setColumnCount(1);
    l->setHeaderLabels({AfxLoadString(IDS_MY_COMPANY_COLUMN)});
    l->headerItem()->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    l->header()->setStretchLastSection(true);
    l->setRootIsDecorated(false);
    l->setFont(extGetAppData()->GetUIFont());
    trackHover(l);
    struct Companies : DBC_AGENT_QUERY {
        std::vector<std::pair<long, QString>> rows;
        void OnRow(SHORT_AGENT_INFO& row) override { rows.emplace_back(row.ID, QString(row.Name)); }
    } companies;
    companies.QueryMyCompanies();
    for (const auto& [id, name] : companies.rows) {
        // Only a company the user may see is offered.
        CNode* node = CElementRegistry::GetAgentNode(id);
        // A company without a node in the element registry is skipped like one the user has no
        // right to.
        if (!node || !node->m_rights.IsEnabled(ACL_COMMON_FLAGS(256), false))
            continue;
        auto* item = new QTreeWidgetItem(l, QStringList{name});
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(36));
        item->setData(0, Qt::UserRole, qint32(id));
        if (id == m_id)
            l->setCurrentItem(item);
    }
    // Called directly because a selection change may never come: when the current company is not
    // among the rows, nothing is selected and OK must start disabled.
    OnSelection();
    return TRUE;
}

void CMyCompanyDialog::OnSelection()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!list()->selectedItems().isEmpty());
}

// A double click also arrives here, possibly with nothing selected, hence the test. m_id changes
// nowhere else in the dialog, so Cancel leaves the caller's value alone.
void CMyCompanyDialog::OnOK()
{
    const QList<QTreeWidgetItem*> sel = list()->selectedItems();
    if (sel.isEmpty())
        return;
    m_id = sel.front()->data(0, Qt::UserRole).toInt();
    EndDialog(IDOK);
}

void ChooseMyCompany()
{
    CMyCompanyDialog dlg;
    const long before = extGetMyCompanyID();
    dlg.m_id = before;
    if (dlg.DoModal() != IDOK)
        return;
    // The book keeps an administrator's choice for its next open and for every user; the book
    // lets nobody else change it, and another user's choice holds for this session.
    if (extIsAdminMode() && !extGetIDataSource()->SysParams.SetMyCompany(dlg.m_id))
        return; // refused, and said so
    extGetAppData()->SetMyCompanyID(dlg.m_id);
    if (CMainFrame* frame = extGetMainFrame()) {
        // Posted, not sent: the refresh is handled later, when the new company id is already in
        // place.
        frame->PostMessage(WM_COMMAND, ID_REFRESH); // the tree shows the own company first
        frame->UpdateCompanyLink();
    }
    // Choosing the same company again still refreshes the frame, but the work area is told only of
    // a real change.
    if (CWorkArea* area = extGetWorkArea(); area && dlg.m_id != before)
        area->FireOnMyCompanyChanged();
}
