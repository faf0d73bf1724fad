/*
 * Shows how one right of one user comes about. The chosen kind, element and user determine a table
 * whose columns are the user and the user's groups and whose rows run from all elements down the
 * path to the element. ComputeCells queries the entries of each row, reduces them to letters for
 * the chosen right, lets AclDecide mark the deciding ones and then writes letters and result to
 * the screen. A change of kind, element or user rebuilds the table, which ends in ComputeCells; a
 * change of right needs ComputeCells alone.
 */
#include "program/admin/aclexplore.h"

#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/access/users.h"
#include "data/session/datasource.h"
#include "platform/ui/resources.h"
#include "program/admin/checkedlist.h"
#include "program/admin/rightstables.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

// One line of the kind list: the string resource of its caption, the kind number used in queries,
// and the picture of the table's first row in the tree image list.
struct KindEntry {
    UINT text;
    long kind;
    int rootImage;
};
enum : UINT {
    IDS_EXPLORE_ALLOWED = 49249,
    IDS_EXPLORE_DENIED = 49250,
    IDS_EXPLORE_ALL = 49251,
    IDS_EXPLORE_ELEMENT_COLUMN = 49252,
    IDS_EXPLORE_ALL_ELEMENTS = 49253,
};

// The order here is the order in the combo box. Kind and picture are separate numbers: kind 5 has
// picture 6 and kind 6 has picture 5, while kind 9 shares picture 0 with kind 0, whose tree it
// also uses for paths.
constexpr KindEntry kKinds[] = {{23189, 0, 0}, {23163, 1, 1}, {23164, 2, 2}, {23149, 3, 3},
                                {23194, 4, 4}, {23191, 5, 6}, {23192, 6, 5}, {22213, 9, 0}};

// The users and administrators of the database, from the groups and their members.
class UsersAndAdmins : public DBC_USERS {
public:
    QStringList users;
    QSet<QString> admins;
    void OnGroup(const QString& name) override
    {
        // Holds for the OnRow calls that follow, so it relies on each group being reported before
        // its members.
        m_admins = name.compare(QLatin1String("Admins"), Qt::CaseInsensitive) == 0;
    }
    void OnRow(const QString& name) override
    {
        // One membership in Admins is enough to put a user in this set, whatever other groups name
        // the same user.
        if (m_admins)
            admins.insert(name);
        if (!users.contains(name))
            users << name;
    }

private:
    bool m_admins = false;
};

// The access words of one element, looked up by the holder's name alone. A later row with the same
// name replaces the earlier one.
class EntriesByName : public DBC_QUERY_ACLINFO {
public:
    QHash<QString, DWORD> words;
    void OnRow(const QString& name, bool, DWORD flags, DWORD) override { words.insert(name, flags); }
};

// The letters of the cells drawn as the pictures of the states; odd rows on a grey ground.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Every row is a top-level item, so row() gives the stripe directly. The ground is filled
        // first because the base class then draws the icon and text over it.
        if (index.column() == 0) {
            if (index.row() % 2 == 1)
                painter->fillRect(option.rect, QColor(0xF0F0F0));
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The letter 'A' has no picture, so a cell without an entry stays blank. The base class is
        // not called for these columns, which keeps the letters themselves off the screen.
        static const QHash<QString, int> images = {{QStringLiteral("E"), 1},
                                                   {QStringLiteral("D"), 3},
                                                   {QStringLiteral("Y"), 5},
                                                   {QStringLiteral("X"), 6}};
        const auto it = images.find(index.data().toString());
        if (it != images.end())
            DrawRightStateImage(*painter, option.rect, *it);
    }
};

} // namespace

// Walks from the last row, the element, up to row 0 and stops at the first row with an entry. For
// the rows "DAA", "EDE", "AAA" the last has none, the middle one holds a 'D' and becomes "EXE",
// and the answer is denied; row 0 is not touched. Every matching letter of the deciding row is
// marked, not just the first.
bool AclDecide(std::vector<QString>& rows)
{
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // The order of these two tuples is what makes a deny win: 'D' is looked for in the whole
        // row before 'E' is tried.
        for (const auto& [from, to, allowed] : {std::tuple{u'D', u'X', false}, std::tuple{u'E', u'Y', true}}) {
            if (!row->contains(QChar(from)))
                continue;
            row->replace(QChar(from), QChar(to));
            return allowed;
        }
    }
    return false;
}

BEGIN_MESSAGE_MAP(CACLExploreDialog, CHCDialog)
ON_CBN_SELCHANGE(IDC_EXPLORE_KIND, OnKind)
ON_CBN_SELCHANGE(IDC_EXPLORE_USER, OnUser)
ON_CBN_SELCHANGE(IDC_EXPLORE_RIGHT, OnRight)
ON_BN_CLICKED(IDC_EXPLORE_CLEAR, OnClear)
ON_BN_CLICKED(IDC_EXPLORE_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CACLExploreDialog::CACLExploreDialog() : CHCDialog(IDD_ACL_EXPLORE)
{
    EnableSnap(QStringLiteral("AclExploreDialog"), QSize(250, 200));
}

QComboBox* CACLExploreDialog::combo(int id) const
{
    return qobject_cast<QComboBox*>(GetDlgItemWidget(id));
}

QTreeWidget* CACLExploreDialog::table() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_EXPLORE_TABLE));
}

void CACLExploreDialog::OnAddSnapControls()
{
    for (UINT id : {IDC_EXPLORE_KIND, IDC_EXPLORE_ELEMENT, IDC_EXPLORE_USER, IDC_EXPLORE_RIGHT, IDC_EXPLORE_RESULT})
        AddSnap(id, 5);
    AddSnap(IDC_EXPLORE_BROWSE, 4);
    AddSnap(IDC_EXPLORE_CLEAR, 4);
    AddSnap(IDC_EXPLORE_TABLE, 15);
    AddSnap(IDCANCEL, 12);
}

BOOL CACLExploreDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    SetDlgItemText(IDC_EXPLORE_RESULT, AfxLoadString(IDS_EXPLORE_DENIED));
    QTreeWidget* t = table();
    // The view does not take ownership of a delegate; passing the table as its parent gets it
    // deleted with the table.
    t->setItemDelegate(new CellDelegate(t));
    t->setRootIsDecorated(false);
    t->setIndentation(0);

    QString name = AfxLoadString(IDS_EXPLORE_ALL);
    if (m_id != 0)
        if (CNode* node = CElementRegistry::GetNode(m_id, pathKind()))
            name = node->m_name;
    SetDlgItemText(IDC_EXPLORE_ELEMENT, name);

    QComboBox* kinds = combo(IDC_EXPLORE_KIND);
    int selected = 0;
    for (const KindEntry& k : kKinds) {
        if (k.kind == m_kind)
            selected = kinds->count();
        kinds->addItem(AfxLoadString(k.text), QVariant::fromValue<qint32>(k.kind));
    }
    kinds->setCurrentIndex(selected);
    // Read back because the kind set by the caller may not be in kKinds. For kind 7, selected
    // stays 0 and m_kind becomes 0, so the rights and the table match what the combo box shows.
    // This must come before fillRights.
    m_kind = kinds->currentData().toInt();
    fillRights();
    fillUsers();
    // A program without the element selector offers no choice but all elements.
    GetDlgItem(IDC_EXPLORE_BROWSE)->EnableWindow(extAreaHook(&CDocumentFactories::selectElement) != nullptr);
    RebuildTable();
    return TRUE;
}

void CACLExploreDialog::fillRights()
{
    QComboBox* rights = combo(IDC_EXPLORE_RIGHT);
    rights->clear();
    for (const RIGHT_DESCR& r : GetRightsTable(m_id, m_kind, m_id == 0))
        rights->addItem(RightText(r), QVariant::fromValue<quint32>(r.bit));
    // With no rights the index is -1 and the combo box has no current data, so ComputeCells gets
    // bit 0 and shows the right as denied.
    rights->setCurrentIndex(rights->count() ? 0 : -1);
}

void CACLExploreDialog::fillUsers()
{
    UsersAndAdmins query;
    query.LoadUsersAndGroups();
    QComboBox* users = combo(IDC_EXPLORE_USER);
    users->clear();
    // Administrators hold every right: there is nothing to analyse for them.
    for (const QString& u : query.users)
        if (!query.admins.contains(u))
            users->addItem(u);
    // The name may be missing from the list: the access page passes its selected row, which can be
    // a group, and administrators are left out above. The first user is then taken.
    const int index = users->findText(m_strUser, Qt::MatchExactly | Qt::MatchCaseSensitive);
    users->setCurrentIndex(index >= 0 ? index : (users->count() ? 0 : -1));
}

void CACLExploreDialog::RebuildTable()
{
    QTreeWidget* t = table();
    t->clear();
    const QString user = combo(IDC_EXPLORE_USER)->currentText();
    m_columns.clear();
    // Without a user there are neither holder columns nor rows, and ComputeCells ends with denied.
    if (!user.isEmpty()) {
        m_columns << user;
        QStringList groups;
        // The database keeps the application's own users under a name with a leading "_".
        extGetIDataSource()->GetUserGroups(groups, u'_' + user);
        m_columns << groups;
    }
    t->setColumnCount(1 + int(m_columns.size()));
    t->setHeaderLabels(QStringList{AfxLoadString(IDS_EXPLORE_ELEMENT_COLUMN)} + m_columns);
    t->setColumnWidth(0, 100);
    const QFontMetrics fm(t->font());
    int others = 0;
    // Column 0 is the element, so holder k of m_columns stands in table column k + 1.
    for (int c = 1; c <= m_columns.size(); ++c) {
        t->setColumnWidth(c, fm.horizontalAdvance(m_columns[c - 1]) + 20);
        others += t->columnWidth(c);
    }
    if (!user.isEmpty()) {
        CImageList& images = extGetAppData()->GetTreeImageList();
        int rootImage = 0;
        for (const KindEntry& k : kKinds)
            if (k.kind == m_kind)
                rootImage = k.rootImage;
        auto* root = new QTreeWidgetItem(t, QStringList{AfxLoadString(IDS_EXPLORE_ALL_ELEMENTS)});
        root->setIcon(0, images.ExtractIcon(rootImage));
        // Id 0 stands for all elements of the kind. This row has to come first, since AclDecide
        // treats row 0 as the outermost level.
        root->setData(0, Qt::UserRole, 0);
        CTreePath path;
        // If no path can be collected, only the row of all elements is left and decides alone.
        if (m_id != 0 && iDBCollectPath(m_id, ElementType(pathKind()), path)) {
            // The path runs from the element up; the table shows it from the outermost ancestor.
            std::vector<long> ids;
            // Zero ids are skipped because the first row already stands for them. A path of 30,
            // 12, 0 gives the ids 12, 30.
            for (qsizetype k = path.GetSize() - 1; k >= 0; --k)
                if (path.GetAt(k) != 0)
                    ids.push_back(long(path.GetAt(k)));
            int level = 1;
            for (auto it = ids.begin(); it != ids.end(); ++it, ++level) {
                CNode* node = CElementRegistry::GetNode(*it, pathKind());
                // The depth is shown by leading spaces, two at level 1 and four at level 2, and
                // not by nesting: ComputeCells reaches the rows by their top-level index. An
                // element without a node shows its number.
                auto* item = new QTreeWidgetItem(t, QStringList{QString(level * 2, QLatin1Char(' '))
                                                                + (node ? node->m_name : QString::number(*it))});
                if (node)
                    item->setIcon(0, images.ExtractIcon(node->GetImage()));
                item->setData(0, Qt::UserRole, qint32(*it));
            }
        }
    }
    // The element column takes what the others leave.
    t->header()->setStretchLastSection(false);
    t->header()->setMinimumSectionSize(40);
    t->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ComputeCells();
}

void CACLExploreDialog::ComputeCells()
{
    QTreeWidget* t = table();
    const DWORD bit = combo(IDC_EXPLORE_RIGHT)->currentData().value<quint32>();
    m_cells.clear();
    for (int r = 0; r < t->topLevelItemCount(); ++r) {
        EntriesByName entries;
        // The query uses m_kind itself, not pathKind(): kind 9 borrows the tree of kind 0 but has
        // entries of its own.
        entries.QueryForElement(ElementType(m_kind), t->topLevelItem(r)->data(0, Qt::UserRole).toInt());
        QString row;
        for (const QString& name : m_columns) {
            const auto it = entries.words.constFind(name);
            QChar cell = u'A';
            if (it != entries.words.cend() && bit) {
                // Deny is tested first, so it wins if both tests hold for a word. An entry that
                // says nothing about this right leaves 'A', just like a missing entry.
                if (IsRightDenied(*it, bit))
                    cell = u'D';
                else if (IsRightAllowed(*it, bit))
                    cell = u'E';
            }
            row += cell;
        }
        m_cells.push_back(row);
    }
    // AclDecide rewrites letters in m_cells, so the cell texts can be set only after it. With no
    // right chosen it is skipped and the result is denied.
    const bool allowed = bit != 0 && AclDecide(m_cells);
    for (int r = 0; r < t->topLevelItemCount(); ++r)
        for (int c = 0; c < m_columns.size(); ++c)
            t->topLevelItem(r)->setText(c + 1, m_cells[size_t(r)].mid(c, 1));
    SetDlgItemText(IDC_EXPLORE_RESULT, AfxLoadString(allowed ? IDS_EXPLORE_ALLOWED : IDS_EXPLORE_DENIED));
}

QString CACLExploreDialog::ResultText() const
{
    return GetDlgItemText(IDC_EXPLORE_RESULT);
}

void CACLExploreDialog::OnKind()
{
    m_kind = combo(IDC_EXPLORE_KIND)->currentData().toInt();
    // An id belongs to its kind, so the choice falls back to all elements. The rights are refilled
    // before the rebuild, because RebuildTable ends in ComputeCells, which reads the chosen right.
    m_id = 0;
    SetDlgItemText(IDC_EXPLORE_ELEMENT, AfxLoadString(IDS_EXPLORE_ALL));
    fillRights();
    RebuildTable();
}

void CACLExploreDialog::OnBrowse()
{
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    // The button is disabled without a selector, but the handler checks again before calling the
    // hook.
    if (!select)
        return;
    SELECTOR_PARAMS request;
    request.SelectedID = m_id;
    if (!select(request, pathKind()))
        return;
    // The selector gets the current element in the request and returns the new one in the same
    // field; 0 means all elements.
    m_id = request.SelectedID;
    CNode* node = m_id ? CElementRegistry::GetNode(m_id, pathKind()) : nullptr;
    SetDlgItemText(IDC_EXPLORE_ELEMENT, node ? node->m_name : AfxLoadString(IDS_EXPLORE_ALL));
    // Brings the dialog's window back to the front once the selector has closed.
    if (QWidget* self = GetDlgItemWidget(IDC_EXPLORE_BROWSE))
        self->window()->activateWindow();
    RebuildTable();
}

void CACLExploreDialog::OnClear()
{
    // Only the element is dropped; kind, user and right stay as chosen, and the table shrinks to
    // its first row.
    m_id = 0;
    SetDlgItemText(IDC_EXPLORE_ELEMENT, AfxLoadString(IDS_EXPLORE_ALL));
    RebuildTable();
}
