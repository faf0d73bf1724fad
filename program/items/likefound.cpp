/*
 * Shows the elements found by a search, all of one kind, and lets the user choose one.
 * ChooseLikeFound runs the dialog; OnInitDialog builds a row for each id, then restores column
 * widths, sort order and view, and OnOK leaves the chosen id in m_nID. The sort order is
 * remembered per kind in memory, while widths and view go to the user profile in OnDestroy. The
 * toolbar switches between a plain list of names and a table with all columns.
 */
#include "program/items/likefound.h"

#include "base/controls/flatbars.h"
#include "base/ui/appdata.h"
#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "platform/ui/resources.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

#include <map>

namespace {

enum : UINT { IDS_FOUND_COUNT = 23222 };
constexpr int kNamesColumn = 0;

QString settingsSection()
{
    return QStringLiteral("Settings");
}

struct KindLook {
    UINT caption;
    UINT columns;
    UINT icon;
    const char* settingsKey;
    std::vector<int> widths; // parts of the list's width, in twelfths
};

const KindLook& lookOf(long kind)
{
    // The widths of each kind add up to 12 and must be at least as many as its columns, since
    // OnInitDialog indexes them unchecked. A kind missing here makes at() throw, so a new kind
    // needs an entry before the dialog can show it.
    static const std::map<long, KindLook> looks = {
        {etAccount, {23218, 22223, 2103, "LikeAccount", {3, 6, 3}}},
        {etAgent, {23219, 22220, 2104, "LikeAgent", {8, 4}}},
        {etEntity, {23221, 23104, 2105, "LikeEntity", {4, 2, 2, 2, 1, 1}}},
        {etMisc, {23217, 22220, 2106, "LikeMisc", {8, 4}}},
        {etFolder, {23216, 22220, 2107, "LikeFolder", {8, 4}}},
        {etBinder, {23220, 22220, 2110, "LikeBinder", {8, 4}}},
        {etTemplate, {23223, 22220, 2104, "LikeTemplate", {8, 4}}},
    };
    return looks.at(kind);
}

// The texts of an element's columns, in the kind's order.
QStringList columnTexts(long kind, CNode* node)
{
    // The number and order of the texts must fit the kind's column captions and widths: three for
    // accounts, six for entities, two for the others. Agents take the default branch.
    switch (kind) {
    case etAccount: return {NodeCode(node), node->m_name, node->m_tag};
    case etEntity:
        return {node->GetLabel(),
                node->m_tag,
                NodeText(node, ElementText::Cat),
                NodeText(node, ElementText::Nom),
                NodeText(node, ElementText::Art),
                NodeText(node, ElementText::Bar)};
    case etMisc:
    case etFolder:
    case etBinder:
    case etTemplate: return {node->m_name, node->m_tag};
    default: return {node->GetLabel(), node->m_tag};
    }
}

// The order a kind's list was last sorted in, kept while the program runs.
struct SortState {
    int column = 0;
    bool descending = false;
};

struct SortStates {
    std::map<long, SortState> byKind;
};

SortState& sortOf(long kind)
{
    // A kind not sorted before gets a fresh entry: first column, ascending.
    return zemState<SortStates>().byKind[kind];
}

// Rows compare by their column texts; an entity's first column sorts by name, not the label.
class FoundItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    QString sortName;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        // The cast holds because OnInitDialog fills the list with FoundItem rows alone.
        const auto* o = static_cast<const FoundItem*>(&other);
        // showRow sets sortName for entities only; for other kinds it is empty and the visible
        // text decides.
        if (column == 0 && !sortName.isEmpty())
            return sortName < o->sortName;
        return text(column) < other.text(column);
    }
};

} // namespace

BEGIN_MESSAGE_MAP(CLikeFoundDialog, CRefListDialog)
ON_COMMAND(ID_PROPERTIES, OnProperties)
ON_COMMAND(ID_LIKE_LIST_VIEW, OnListView)
ON_COMMAND(ID_LIKE_TABLE_VIEW, OnTableView)
ON_UPDATE_COMMAND_UI(ID_PROPERTIES, OnUpdateProperties)
ON_UPDATE_COMMAND_UI(ID_LIKE_LIST_VIEW, OnUpdateListView)
ON_UPDATE_COMMAND_UI(ID_LIKE_TABLE_VIEW, OnUpdateTableView)
END_MESSAGE_MAP()

CLikeFoundDialog::CLikeFoundDialog(long kind, std::vector<long> ids)
    : CRefListDialog(IDD_LIKE_FOUND), m_kind(kind), m_ids(std::move(ids)),
      m_bar(std::make_unique<CButtonsCtrl>(IDR_LIKE_FOUND_BAR))
{}

CLikeFoundDialog::~CLikeFoundDialog() = default;

BOOL CLikeFoundDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    const KindLook& look = lookOf(m_kind);
    SetWindowText(AfxLoadString(look.caption));
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItemWidget(IDC_LIKE_FOUND_ICON)))
        icon->setPixmap(CResources::LoadIcon(look.icon).pixmap(32, 32));
    // Attached before ShowTable and UpdateControls, which both refresh the bar.
    m_bar->SubclassDlgItem(IDC_LIKE_FOUND_BAR, this);
    m_bar->SetWindowText2(AfxLoadString(IDS_FOUND_COUNT).arg(m_ids.size()));
    QTreeWidget* l = reflist::Setup(this, IDC_LIKE_FOUND_LIST, look.columns);
    for (long id : m_ids) {
        auto* item = new FoundItem(l);
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(id));
        showRow(item);
    }
    // Widths the user set last time, else the kind's proportions.
    const QString key = QString::fromLatin1(look.settingsKey) + QStringLiteral("CW");
    // Kept as "250;120", one number per column. A column whose entry is missing or not above 0
    // gets its share of the list's width: at 600 pixels, an entity's first column gets 600 * 4 /
    // 12 = 200 and its last 50.
    const QStringList kept =
        GetUserProfile().GetProfileString(settingsSection(), key).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // A viewport of 50 pixels or less is taken as not laid out yet, and the width of the whole
    // list is used instead.
    const int width = l->viewport()->width() > 50 ? l->viewport()->width() : l->width();
    for (int c = 0; c < l->columnCount(); ++c)
        l->setColumnWidth(c, c < kept.size() && kept[c].toInt() > 0 ? kept[c].toInt()
                                                                    : width * look.widths[size_t(c)] / 12);
    // The dialog sorts itself (SortBy), so Qt's own sorting stays off; turning it off also makes
    // the headers unclickable and hides the arrow, which the list needs back.
    l->setSortingEnabled(false);
    l->header()->setSectionsClickable(true);
    l->header()->setSortIndicatorShown(true);
    QObject::connect(l->header(), &QHeaderView::sectionClicked, l, [this](int column) { SortBy(column); });
    const SortState state = sortOf(m_kind);
    // Sorted after the rows have their texts, because the comparison reads them.
    l->sortItems(state.column, state.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // A list never switched shows the table.
    ShowTable(GetUserProfile().GetProfileInt(settingsSection(), QLatin1Char('X') + key, 1) != 0);
    // Comes after the sort, so the row selected is the first one shown, not the first id passed
    // in.
    reflist::Select(l, 0);
    UpdateControls();
    return TRUE;
}

void CLikeFoundDialog::ShowTable(bool table)
{
    QTreeWidget* l = list();
    // The names take the whole width in the list; the table gets its column back as it was.
    if (!table && m_table)
        m_namesWidth = l->columnWidth(kNamesColumn);
    if (table && !m_table && m_namesWidth > 0)
        l->setColumnWidth(kNamesColumn, m_namesWidth);
    // Changed only now, because the tests above compare the old view with the new one. Otherwise
    // the full-width list column could be saved as the table's width.
    m_table = table;
    l->setHeaderHidden(!table);
    for (int c = 0; c < l->columnCount(); ++c)
        if (c != kNamesColumn)
            l->setColumnHidden(c, !table);
    if (!table)
        l->setColumnWidth(kNamesColumn, l->viewport()->width());
    // Makes the bar ask the OnUpdate handlers again, so the check mark moves to the button of the
    // new view.
    m_bar->OnUpdateCommandUI(this);
}

void CLikeFoundDialog::OnUpdateListView(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(!m_table);
}

void CLikeFoundDialog::OnUpdateTableView(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_table);
}

void CLikeFoundDialog::OnUpdateProperties(CCmdUI* pCmdUI)
{
    // SelectedId gives 0 when no row is selected.
    pCmdUI->Enable(reflist::SelectedId(list()) != 0);
}

void CLikeFoundDialog::showRow(QTreeWidgetItem* item)
{
    const long id = reflist::Id(item);
    // Reads the element anew, so the same method fills a new row and refreshes one after its
    // properties changed.
    CNode* node = CElementRegistry::GetNode(id, m_kind);
    const QStringList texts = columnTexts(m_kind, node);
    for (int c = 0; c < texts.size(); ++c)
        item->setText(c, texts[c]);
    item->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(node->GetImage()));
    static_cast<FoundItem*>(item)->sortName = m_kind == etEntity ? node->m_name : QString();
}

void CLikeFoundDialog::SortBy(int column)
{
    SortState& state = sortOf(m_kind);
    // A click on the current sort column reverses the order, a click on another starts ascending.
    // From column 0 ascending, clicking 0 gives descending, and clicking 2 then gives column 2
    // ascending. The comparison needs the old column, so the new one is stored afterwards.
    state.descending = state.column == column ? !state.descending : false;
    state.column = column;
    list()->sortItems(column, state.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Sorting can move the current row out of sight.
    if (QTreeWidgetItem* item = list()->currentItem())
        list()->scrollToItem(item);
}

void CLikeFoundDialog::UpdateControls()
{
    EnableControls({IDOK}, reflist::SelectedRow(list()) >= 0);
    m_bar->OnUpdateCommandUI(this);
}

void CLikeFoundDialog::OnOK()
{
    const long id = reflist::SelectedId(list());
    // Without a selected row the dialog stays open, so IDOK implies that m_nID holds an element.
    if (id == 0)
        return;
    m_nID = id;
    CRefListDialog::OnOK();
}

void CLikeFoundDialog::OnProperties()
{
    QTreeWidgetItem* item = list()->currentItem();
    if (!item)
        return;
    // The row is rewritten only when ShowProperties returns true. It keeps its place even if its
    // sort text changed, until the next sort.
    if (CNode* node = CElementRegistry::GetNode(reflist::Id(item), m_kind); node->ShowProperties())
        showRow(item);
}

void CLikeFoundDialog::OnDestroy()
{
    // Saved before the base class runs, while the list can still be read, and however the dialog
    // was closed.
    if (QTreeWidget* l = list()) {
        // Must be built as in OnInitDialog: for entities the widths are under "LikeEntityCW" and
        // the view under "XLikeEntityCW". A dialog closed in the list view writes the view alone,
        // and the widths saved earlier stay.
        const QString key = QString::fromLatin1(lookOf(m_kind).settingsKey) + QStringLiteral("CW");
        GetUserProfile().WriteProfileInt(settingsSection(), QLatin1Char('X') + key, m_table ? 1 : 0);
        // Hidden columns have no width worth keeping: the widths are those of the table.
        if (m_table) {
            QStringList widths;
            for (int c = 0; c < l->columnCount(); ++c)
                widths << QString::number(l->columnWidth(c));
            GetUserProfile().WriteProfileString(settingsSection(), key, widths.join(QLatin1Char(';')));
        }
    }
    CRefListDialog::OnDestroy();
}

bool ChooseLikeFound(long kind, const std::vector<long>& ids, long& id)
{
    CLikeFoundDialog dlg(kind, ids);
    // After a cancel the caller's id keeps the value it had.
    if (dlg.DoModal() != IDOK)
        return false;
    id = dlg.m_nID;
    return true;
}
