/*
 * Edits the access entries of one element, or of all elements of a kind when the id is 0. Each row
 * of the holder list carries its access word as item data; selecting a row spreads the word over
 * the check boxes, and a tick gathers the boxes into a new word that goes to the database first
 * and to the row after it. Adding a holder only puts a row on the screen, while removing one
 * deletes its entry at once. The two functions at the end put such pages into sheets.
 */
#include "program/admin/aclpage.h"

#include "base/addins/addinsmanager.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/session/datasource.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/admin/aclchooser.h"
#include "program/admin/aclexplore.h"
#include "program/admin/rightstables.h"
#include "program/admin/usersdlg.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {

enum : UINT {
    IDS_ALL_ELEMENTS_ACCESS = 49255,
    IDS_ALL_ELEMENTS = 49256,
    IDS_COMMON_RIGHTS = 49257,
    IDS_COMMON_RIGHTS_GENERAL = 49258,
    IDS_COMMON_RIGHTS_MODES = 49259,
    IDS_COMMON_RIGHTS_SERVICE = 49260,
    IDS_COMMON_RIGHTS_REPORTS = 49261,
    IDS_COMMON_RIGHTS_TABS = 28209,
};

class UsersOfElement : public DBC_QUERY_ACLINFO {
public:
    // Must be set before the query runs, since calling an empty std::function throws.
    std::function<void(const QString&, bool, DWORD)> row;
    void OnRow(const QString& name, bool isGroup, DWORD flags, DWORD) override { row(name, isGroup, flags); }
};

} // namespace

BEGIN_MESSAGE_MAP(CAclPropertyPage, CHCPropertyPage)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_ACL_USERS, OnUsersChanged)
ON_NOTIFY(CLN_CHANGED, IDC_ACL_RIGHTS, OnRightsChanged)
ON_BN_CLICKED(IDC_ACL_ADD, OnAdd)
ON_BN_CLICKED(IDC_ACL_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_ACL_EXPLORE, OnExplore)
END_MESSAGE_MAP()

CAclPropertyPage::CAclPropertyPage(long kind, long id, UINT nIDCaption)
    : CHCPropertyPage(IDD_ACL_PAGE, nIDCaption), m_kind(kind), m_id(id)
{}

QTreeWidget* CAclPropertyPage::users() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_ACL_USERS));
}

BOOL CAclPropertyPage::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_ACL_NAME, m_strName);
    QTreeWidget* list = users();
    list->setColumnCount(2);
    list->setHeaderLabels(AfxLoadString(IDS_ACL_USER_COLUMNS).split(QLatin1Char('|')));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setMouseTracking(true);

    UsersOfElement query;
    query.row = [this](const QString& name, bool group, DWORD word) { appendRow(name, group, word); };
    query.QueryForElement(ElementType(m_kind), m_id);
    // Without any entry the page offers the group of every user; nothing is stored for it until
    // a right is ticked.
    if (list->topLevelItemCount() == 0)
        appendRow(QStringLiteral("Users"), true, 0);
    // At least one row exists here, thanks to the row added above for an empty list.
    list->setCurrentItem(list->topLevelItem(0));
    sizeUserColumns();

    m_rights.SubclassDlgItem(IDC_ACL_RIGHTS, this);
    for (const RIGHT_DESCR& r : GetRightsTable(m_id, m_kind, m_id == 0)) {
        const int row = m_rights.AddRow(RightText(r), r.bit);
        // "2" in both columns is the state that RefreshChecks also writes when no holder is
        // selected. The call below replaces it with the states of the selected row, which was
        // chosen before the rights had any rows.
        m_rights.SetState(row, 1, QStringLiteral("2"));
        m_rights.SetState(row, 2, QStringLiteral("2"));
    }
    // The check-box columns as wide as their captions; the rights' texts take the rest.
    QTreeWidget* rl = m_rights.list();
    const QFontMetrics fm(rl->font());
    const QStringList captions = AfxLoadString(IDS_CHECKED_LIST_COLUMNS).split(QLatin1Char('|'));
    // Caption 0 belongs to the rights' texts, so the captions' indexes match the columns. value()
    // yields an empty string for a missing caption, which leaves a width of 16.
    for (int c = 1; c <= 2; ++c)
        rl->setColumnWidth(c, fm.horizontalAdvance(captions.value(c)) + 16);
    rl->header()->setStretchLastSection(false);
    rl->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    RefreshChecks();

    // Only an administrator changes access lists (the database refuses anyone else, too).
    const bool admin = extIsAdminMode();
    GetDlgItem(IDC_ACL_ADD)->EnableWindow(admin);
    rl->setEnabled(admin);
    // The analysis has no entries for kinds 10 to 13 in its kind list and would fall back to its
    // first kind. The common rights use kinds 10 and 11.
    GetDlgItem(IDC_ACL_EXPLORE)->EnableWindow(m_kind < 10 || m_kind > 13);
    GetDlgItem(IDC_ACL_REMOVE)->EnableWindow(admin && SelectedUser() >= 0);
    return TRUE;
}

void CAclPropertyPage::appendRow(const QString& name, bool group, DWORD word)
{
    AppendAclHolderRow(users(), name, group, word);
}

void CAclPropertyPage::sizeUserColumns()
{
    // The type column as wide as its texts (at least 40 pixels); the names take the rest.
    QTreeWidget* list = users();
    list->resizeColumnToContents(1);
    // Texts 50 pixels wide give a column of 58, and texts of 20 give the minimum of 40.
    list->setColumnWidth(1, std::max(40, list->columnWidth(1) + 8));
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
}

int CAclPropertyPage::SelectedUser() const
{
    QTreeWidget* list = users();
    const QList<QTreeWidgetItem*> sel = list->selectedItems();
    return sel.isEmpty() ? -1 : list->indexOfTopLevelItem(sel.front());
}

void CAclPropertyPage::RefreshChecks()
{
    // Every path that changes the selection or the stored word ends here, so the boxes and the
    // Remove button follow the row's item data and not an earlier state of the boxes.
    const int row = SelectedUser();
    const DWORD word = row < 0 ? 0 : users()->topLevelItem(row)->data(0, Qt::UserRole).value<quint32>();
    for (int r = 0; r < m_rights.GetRowCount(); ++r) {
        const DWORD bit = m_rights.GetRowData(r);
        m_rights.SetState(r, 1,
                          row < 0                     ? QStringLiteral("2")
                          : IsRightAllowed(word, bit) ? QStringLiteral("1")
                                                      : QStringLiteral("0"));
        m_rights.SetState(r, 2,
                          row < 0                    ? QStringLiteral("2")
                          : IsRightDenied(word, bit) ? QStringLiteral("1")
                                                     : QStringLiteral("0"));
    }
    if (CWnd* remove = GetDlgItem(IDC_ACL_REMOVE))
        remove->EnableWindow(extIsAdminMode() && row >= 0);
}

void CAclPropertyPage::OnRightsChanged()
{
    const int row = SelectedUser();
    if (row < 0)
        return;
    QTreeWidgetItem* item = users()->topLevelItem(row);
    const QString name = item->text(0);
    if (name.isEmpty())
        return;
    // The word is built anew from all rows, not only from the one just ticked. With the bits 1 and
    // 4 ticked as allowed and 2 as denied, allow becomes 5 and deny 2.
    DWORD allow = 0, deny = 0;
    for (int r = 0; r < m_rights.GetRowCount(); ++r) {
        if (m_rights.GetState(r, 1) == QLatin1String("1"))
            allow |= m_rights.GetRowData(r);
        if (m_rights.GetState(r, 2) == QLatin1String("1"))
            deny |= m_rights.GetRowData(r);
    }
    const DWORD word = MakeAccessWord(allow, deny);
    // The row takes the new word only after the database has accepted it. On failure the item
    // still holds the old word, and RefreshChecks restores the boxes from it.
    if (ACL_INFO::SetFlags(name, ElementType(m_kind), m_id, word, 0)) {
        item->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(word));
        // The change is already stored and Cancel could not take it back.
        cancelToClose();
    } else {
        // The failure was reported; the screen goes back to what the database holds.
        RefreshChecks();
    }
}

bool CAclPropertyPage::AddUserOrGroup(const QString& answer)
{
    // "Sales|group" splits into the name "Sales" and a type starting with 'g', so a group is
    // added. An answer without a bar is taken whole as the name of a user.
    const int bar = answer.indexOf(QLatin1Char('|'));
    const QString name = bar < 0 ? answer : answer.left(bar);
    if (name.isEmpty())
        return false;
    QTreeWidget* list = users();
    // Names are compared exactly and without regard to type, so a group and a user of the same
    // name count as one holder and the second is refused.
    for (int k = 0; k < list->topLevelItemCount(); ++k)
        if (list->topLevelItem(k)->text(0) == name)
            return false;
    const bool group = bar >= 0 && answer.mid(bar + 1).startsWith(QLatin1Char('g'));
    // The zero word exists on the screen only; OnRightsChanged writes the first entry once a right
    // is ticked.
    appendRow(name, group, 0);
    list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
    sizeUserColumns();
    RefreshChecks();
    return true;
}

void CAclPropertyPage::OnAdd()
{
    if (!extIsAdminMode())
        return;
    COleVariant out;
    // Three outcomes: 0 opens the book's own chooser, 2 with a string in out gives the add-in's
    // choice, and anything else leaves the text empty so that nothing is added.
    const LONG answer = CAddInsManager::DoCommand2(ADDIN_CMD_CHOOSE_USER, COleVariant(), out);
    QString text;
    if (answer == 0) {
        // No add-in offers a chooser: the book's own lists its groups and users.
        CAclChooserDialog chooser(this);
        if (chooser.DoModal() != IDOK)
            return;
        text = chooser.m_strChoice;
    } else if (answer == 2 && out.vt == VT_BSTR) {
        text = out.ToString();
    }
    if (!text.isEmpty())
        AddUserOrGroup(text);
}

void CAclPropertyPage::OnRemove()
{
    const int row = SelectedUser();
    if (row < 0 || !extIsAdminMode())
        return;
    if (AfxMessageBox(AfxLoadString(IDS_ACL_REMOVE_ASK), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    QTreeWidget* list = users();
    // The entry goes from the database first; if that fails, the row stays and the list still
    // shows the holder.
    if (!ACL_INFO::DeleteForUser(list->topLevelItem(row)->text(0), ElementType(m_kind), m_id))
        return;
    // takeTopLevelItem only detaches the item and hands it to the caller, hence the delete.
    delete list->takeTopLevelItem(row);
    const int count = list->topLevelItemCount();
    // The selection moves to the row that took the removed one's place, or to the new last one:
    // removing row 2 of three leaves two rows and selects min(2, 1) = 1. When the list is empty,
    // RefreshChecks finds no selection and disables Remove.
    if (count > 0)
        list->setCurrentItem(list->topLevelItem(std::min(row, count - 1)));
    RefreshChecks();
    cancelToClose();
}

void CAclPropertyPage::OnExplore()
{
    // The analysis starts from this page's kind, element and selected name. What is chosen in it
    // afterwards does not come back to the page.
    CACLExploreDialog dlg;
    dlg.m_kind = m_kind;
    dlg.m_id = m_id;
    const int row = SelectedUser();
    if (row >= 0)
        dlg.m_strUser = users()->topLevelItem(row)->text(0);
    dlg.DoModal();
}

void CAclPropertyPage::cancelToClose()
{
    // The pointer is checked because a page can exist without a sheet.
    if (m_pSheet)
        m_pSheet->CancelToClose();
}

bool ShowAllElementsAccess(long kind)
{
    // -1 stands for no kind, and no sheet is opened for it.
    if (kind == -1)
        return false;
    CHCPropertySheet sheet(AfxLoadString(IDS_ALL_ELEMENTS_ACCESS));
    // Ticks are written as they are made, so an Apply button would have nothing to do.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    CAclPropertyPage page(kind, 0);
    page.m_strName = AfxLoadString(IDS_ALL_ELEMENTS);
    sheet.AddPage(&page);
    return sheet.DoModal() == IDOK;
}

void ShowCommonRights()
{
    struct PageDef {
        long kind, id;
        UINT caption;
        UINT name;
    };
    // The order here is the order of the tabs. The first four pages share kind 11 and differ by
    // id, which runs 4, 1, 3, 2; the reports page is kind 10 with id 0, that is, all elements of
    // that kind.
    static constexpr PageDef defs[] = {{11, 4, 28210, IDS_COMMON_RIGHTS_GENERAL},
                                       {11, 1, 28208, IDS_COMMON_RIGHTS_MODES},
                                       {11, 3, 28209, IDS_COMMON_RIGHTS_TABS},
                                       {11, 2, 28211, IDS_COMMON_RIGHTS_SERVICE},
                                       {10, 0, 28212, IDS_COMMON_RIGHTS_REPORTS}};
    CHCPropertySheet sheet(AfxLoadString(IDS_COMMON_RIGHTS));
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    // The sheet is given plain pointers to the pages. Held through unique_ptr, the pages keep
    // their addresses while the vector grows, and they live until DoModal has returned.
    std::vector<std::unique_ptr<CAclPropertyPage>> pages;
    for (const PageDef& d : defs) {
        pages.push_back(std::make_unique<CAclPropertyPage>(d.kind, d.id, d.caption));
        pages.back()->m_strName = AfxLoadString(d.name);
        sheet.AddPage(pages.back().get());
    }
    // The result is ignored: the pages have already written their changes, whichever button closes
    // the sheet.
    sheet.DoModal();
}
