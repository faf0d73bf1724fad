/*
 * Lets the user pick several accounts from a chart and turns account lists between ids and codes.
 * The chart tree loads one level at a time: expanding an item queries its children, and collapsing
 * it drops them again. Chosen accounts are kept only as rows of the second tree, from which OnOK
 * builds the text. The chart and the starting codes must be set before DoModal, as OnInitDialog
 * reads both. ParseAccountList offers the same work to callers that hold an ACCOUNT_LIST.
 */
#include "program/accounts/selectaccounts.h"

#include "base/ui/appdata.h"
#include "data/reference/accounts.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/sortids.h"
#include "program/shell/accounthash.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

enum : UINT { IDI_ACCOUNT_ADD = 763, IDI_ACCOUNT_REMOVE = 764 };
constexpr int kIdRole = Qt::UserRole;
// Tells whether an item's children have been queried, so that a level is not loaded twice.
constexpr int kLoadedRole = Qt::UserRole + 1;
constexpr int kChartImage = 77;

// Gives 0 for no item and also for the chart's root, so callers can treat both as no account.
long itemId(const QTreeWidgetItem* item)
{
    return item ? long(item->data(0, kIdRole).toLongLong()) : 0;
}

// The children flag only decides whether the expand sign shows; the child items themselves come
// later, from fillLevel.
void showAccount(QTreeWidgetItem* item, long id, bool children)
{
    CNode* account = CElementRegistry::GetAccountNode(id);
    item->setData(0, kIdRole, qlonglong(id));
    item->setText(0, account->GetLabel());
    // The account's own image: its balance side, as the trees show it.
    item->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(account->GetImage()));
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
}

// The number a token starts with, as the C library reads it: blanks, a sign, digits; 0 when none.
long leadingNumber(const QString& token)
{
    // For example " -12abc" gives -12, "+7" gives 7 and "abc" gives 0.
    const QString t = token.trimmed();
    int k = 0;
    const bool negative = k < t.size() && t[k] == QLatin1Char('-');
    if (k < t.size() && (t[k] == QLatin1Char('-') || t[k] == QLatin1Char('+')))
        ++k;
    qint64 value = 0;
    // The bound is checked before each digit, so reading stops once the value reaches 2147483647
    // and the 64-bit value cannot overflow.
    for (; k < t.size() && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9') && value < 0x7FFFFFFF; ++k)
        value = value * 10 + (t[k].unicode() - '0');
    return long(negative ? -value : value);
}

// The list's one id gives its chart; 0 stands for the account selected in the main tree.
bool planOfList(ACCOUNT_LIST& list)
{
    if (list.IDs.size() != 1)
        return false;
    long id = list.IDs.front();
    if (id == 0) {
        CMainFrame* frame = extGetMainFrame();
        if (!frame || frame->GetCurrentView() != ID_VIEW_ACCOUNTS)
            return false;
        id = frame->GetSelectedElement();
    }
    const long plan = id ? CAccountHash::GetPlanID(id) : 0;
    if (!plan)
        return false;
    // Written only on success; a failed call leaves the caller's chart as it was.
    list.PlanID = plan;
    return true;
}

} // namespace

// Codes compare as text, not as numbers, so "10" comes before "9".
void SortAccountIds(std::vector<long>& ids)
{
    SortIds<long>(ids, [](long a, long b) {
        return CAccountHash::GetCode(a).toUpper() < CAccountHash::GetCode(b).toUpper();
    });
}

// Which members of the list are input and which are output depends on the operation. An unknown
// operation returns false and changes nothing.
bool CSelectAccountsDlg::ParseAccountList(ACCOUNT_LIST& list, int operation)
{
    switch (operation) {
    case 0: {
        QStringList codes;
        // Tokens that give 0 are dropped: "12;abc;15" looks up only 12 and 15.
        for (const QString& token : list.Text.split(QLatin1Char(';')))
            if (const long id = leadingNumber(token))
                codes << CAccountHash::GetCode(id);
        list.Text = codes.join(QLatin1Char(','));
        return true;
    }
    case 1: {
        // The tokens are taken out before the text is emptied. Codes that are not found are
        // skipped without a failure, so the result may hold fewer ids than the text had codes.
        const QStringList tokens = list.Text.split(QLatin1Char(','));
        list.Text.clear();
        for (const QString& token : tokens)
            if (const long id = CAccountHash::FindByCode(token.trimmed(), list.PlanID, list.PlanID != 0))
                list.IDs.push_back(id);
        return true;
    }
    case 2:
        // Splitting an empty text would still give one empty code to look up, so an empty list is
        // accepted beforehand.
        if (list.Text.isEmpty())
            return true;
        // No chart is passed here, unlike in operation 1, and the first unknown code ends the
        // check.
        for (const QString& token : list.Text.split(QLatin1Char(',')))
            if (!CAccountHash::FindByCode(token.trimmed()))
                return false;
        return true;
    case 3: return SelectAccountList(list.PlanID, list.Text);
    case 4: SortAccountIds(list.IDs); return true;
    case 5: return planOfList(list);
    default: return false;
    }
}

BEGIN_MESSAGE_MAP(CSelectAccountsDlg, CHCDialog)
ON_BN_CLICKED(IDC_ACCOUNT_ADD, OnAdd)
ON_BN_CLICKED(IDC_ACCOUNT_REMOVE, OnRemove)
END_MESSAGE_MAP()

CSelectAccountsDlg::CSelectAccountsDlg() : CHCDialog(IDD_SELECT_ACCOUNTS), m_nPlanID(extGetDefaultAccountPlan()) {}

QTreeWidget* CSelectAccountsDlg::chart() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_CHART_TREE));
}

QTreeWidget* CSelectAccountsDlg::chosen() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_CHOSEN_TREE));
}

BOOL CSelectAccountsDlg::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    for (auto [id, icon] :
         {std::pair{IDC_ACCOUNT_ADD, IDI_ACCOUNT_ADD}, std::pair{IDC_ACCOUNT_REMOVE, IDI_ACCOUNT_REMOVE}})
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItemWidget(id))) {
            button->setIcon(CResources::LoadIcon(icon));
            button->setIconSize(QSize(16, 16));
        }
    for (QTreeWidget* t : {chart(), chosen()}) {
        t->setHeaderHidden(true);
        t->setColumnCount(1);
    }
    chosen()->setRootIsDecorated(false);
    chosen()->setFont(extGetAppData()->GetUIFont());

    QTreeWidget* c = chart();
    m_root = new QTreeWidgetItem(c);
    m_root->setText(0, m_nPlanID ? CElementRegistry::GetAccountNode(m_nPlanID)->GetLabel()
                                 : AfxLoadString(IDS_KIND_ACCOUNTS));
    m_root->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(kChartImage));
    // Id 0 keeps the chart itself from being added, since OnAdd ignores 0.
    m_root->setData(0, kIdRole, qlonglong(0));
    // The first level is filled directly, as the signal that loads levels is connected only
    // further down.
    fillLevel(m_root);
    m_root->setExpanded(true);
    c->setCurrentItem(m_root);
    QObject::connect(c, &QTreeWidget::itemExpanded, c, [this](QTreeWidgetItem* item) { fillLevel(item); });
    QObject::connect(c, &QTreeWidget::itemCollapsed, c, [this](QTreeWidgetItem* item) {
        // Reopening waits for the event loop, so the tree finishes collapsing first. The root's
        // loaded flag stays set, so expanding it again runs no new query.
        if (item == m_root) {
            // The chart itself stays open.
            QTimer::singleShot(0, chart(), [this] { m_root->setExpanded(true); });
            return;
        }
        // Collapsing forgets the level. The ids are read from the items, so the cache entries are
        // released before the items are deleted. Clearing the flag makes the next expansion query
        // afresh, and the forced indicator keeps the item expandable while it has no children.
        for (int k = 0; k < item->childCount(); ++k)
            CElementRegistry::Cache(etAccount).Release(itemId(item->child(k)));
        qDeleteAll(item->takeChildren());
        item->setData(0, kLoadedRole, false);
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    });
    QObject::connect(c, &QTreeWidget::itemDoubleClicked, c, [this] { OnAdd(); });
    QObject::connect(chosen(), &QTreeWidget::itemDoubleClicked, chosen(), [this] { OnRemove(); });

    // Codes that give no account are left out here, and so they are also missing from the text
    // after OK.
    for (const QString& token : m_strText.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const long id = AccountIdByCode(token.trimmed(), m_nPlanID))
            addChosen(id);
    return TRUE;
}

void CSelectAccountsDlg::fillLevel(QTreeWidgetItem* item)
{
    if (!item || item->data(0, kLoadedRole).toBool())
        return;
    // Set before the query, so a level that turns out empty is not asked for again at each
    // expansion.
    item->setData(0, kLoadedRole, true);
    CWaitCursor wait;
    struct Level : DBC_ACCOUNT_QUERY {
        QTreeWidgetItem* parent;
        // The node is filled from the row first, because showAccount then reads the label and
        // image from that node.
        void OnRow(SHORT_ACCOUNT_INFO& row) override
        {
            FillNodeFromRow(CElementRegistry::GetNodeNoLoad(etAccount, row.ID), row, row.Code, row.PlanID, row.PlanText);
            showAccount(new QTreeWidgetItem(parent), row.ID, row.HasChildren != 0);
        }
    } level;
    level.parent = item;
    // The path runs from the item up to the chart.
    QUERY_TREE path;
    // For account 30 under account 20 in chart 5 the path is 30, 20, 5; for the root it is just 5.
    for (QTreeWidgetItem* i = item; i && i != m_root; i = i->parent())
        path.Add(DWORD(itemId(i)));
    path.Add(DWORD(m_nPlanID));
    level.Query(path);
    // The row promised children but none came, so the expand sign is taken away.
    if (item != m_root && item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void CSelectAccountsDlg::addChosen(long id)
{
    QTreeWidget* c = chosen();
    // An account already chosen keeps its place, and the current item does not move.
    for (int k = 0; k < c->topLevelItemCount(); ++k)
        if (itemId(c->topLevelItem(k)) == id)
            return;
    auto* item = new QTreeWidgetItem(c);
    showAccount(item, id, false);
    c->scrollToItem(item);
    c->setCurrentItem(item);
}

void CSelectAccountsDlg::OnAdd()
{
    if (const long id = itemId(chart()->currentItem()))
        addChosen(id);
}

void CSelectAccountsDlg::OnRemove()
{
    // Deleting an item also takes it out of its tree, and deleting null does nothing when no item
    // is current.
    delete chosen()->currentItem();
}

void CSelectAccountsDlg::OnOK()
{
    QStringList codes;
    QTreeWidget* c = chosen();
    // Rows are read from top to bottom, so the codes keep the order in which the accounts were
    // added.
    for (int k = 0; k < c->topLevelItemCount(); ++k)
        if (const long id = itemId(c->topLevelItem(k)))
            codes << NodeCode(CElementRegistry::GetAccountNode(id));
    m_strText = codes.join(QLatin1Char(','));
    CHCDialog::OnOK();
}

bool SelectAccountList(long planId, QString& text)
{
    CSelectAccountsDlg dlg;
    // Chart 0 leaves the default that the constructor has set.
    if (planId)
        dlg.m_nPlanID = planId;
    dlg.m_strText = text;
    // On cancel the caller's text stays untouched.
    if (dlg.DoModal() != IDOK)
        return false;
    text = dlg.m_strText;
    return true;
}
