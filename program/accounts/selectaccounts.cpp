#include "program/accounts/selectaccounts.h"

#include "base/ui/appdata.h"
#include "data/reference/accounts.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

enum : UINT { IDS_NO_CHART = 22202, IDI_ACCOUNT_ADD = 763, IDI_ACCOUNT_REMOVE = 764 };
constexpr int kIdRole = Qt::UserRole;
constexpr int kLoadedRole = Qt::UserRole + 1;
constexpr int kChartImage = 77;

long itemId(const QTreeWidgetItem* item)
{
    return item ? long(item->data(0, kIdRole).toLongLong()) : 0;
}

void showAccount(QTreeWidgetItem* item, long id, bool children)
{
    CNode* account = CElementRegistry::GetAccountNode(id);
    item->setData(0, kIdRole, qlonglong(id));
    item->setText(0, account->GetLabel());
    item->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(children ? 10 : 8));
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
}

} // namespace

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
    for (auto [id, icon] : {std::pair{IDC_ACCOUNT_ADD, IDI_ACCOUNT_ADD}, std::pair{IDC_ACCOUNT_REMOVE, IDI_ACCOUNT_REMOVE}})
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
    m_root->setText(0, m_nPlanID ? CElementRegistry::GetAccountNode(m_nPlanID)->GetLabel() : AfxLoadString(IDS_NO_CHART));
    m_root->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(kChartImage));
    m_root->setData(0, kIdRole, qlonglong(0));
    fillLevel(m_root);
    m_root->setExpanded(true);
    c->setCurrentItem(m_root);
    QObject::connect(c, &QTreeWidget::itemExpanded, c, [this](QTreeWidgetItem* item) { fillLevel(item); });
    QObject::connect(c, &QTreeWidget::itemCollapsed, c, [this](QTreeWidgetItem* item) {
        if (item == m_root) {
            // The chart itself stays open.
            QTimer::singleShot(0, chart(), [this] { m_root->setExpanded(true); });
            return;
        }
        for (int k = 0; k < item->childCount(); ++k)
            CElementRegistry::Cache(etAccount).Release(itemId(item->child(k)));
        qDeleteAll(item->takeChildren());
        item->setData(0, kLoadedRole, false);
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    });
    QObject::connect(c, &QTreeWidget::itemDoubleClicked, c, [this] { OnAdd(); });
    QObject::connect(chosen(), &QTreeWidget::itemDoubleClicked, chosen(), [this] { OnRemove(); });

    for (const QString& token : m_strText.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const long id = AccountIdByCode(token.trimmed(), m_nPlanID))
            addChosen(id);
    return TRUE;
}

void CSelectAccountsDlg::fillLevel(QTreeWidgetItem* item)
{
    if (!item || item->data(0, kLoadedRole).toBool())
        return;
    item->setData(0, kLoadedRole, true);
    CWaitCursor wait;
    struct Level : DBC_ACCOUNT_QUERY {
        QTreeWidgetItem* parent;
        void OnRow(SHORT_ACCOUNT_INFO& row) override
        {
            FillNodeFromRow(CElementRegistry::GetNodeNoLoad(etAccount, row.ID), row, row.Code, row.PlanID, row.PlanText);
            showAccount(new QTreeWidgetItem(parent), row.ID, row.HasChildren != 0);
        }
    } level;
    level.parent = item;
    // The path runs from the item up to the chart.
    QUERY_TREE path;
    for (QTreeWidgetItem* i = item; i && i != m_root; i = i->parent())
        path.Add(DWORD(itemId(i)));
    path.Add(DWORD(m_nPlanID));
    level.Query(path);
    if (item != m_root && item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void CSelectAccountsDlg::addChosen(long id)
{
    QTreeWidget* c = chosen();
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
    delete chosen()->currentItem();
}

void CSelectAccountsDlg::OnOK()
{
    QStringList codes;
    QTreeWidget* c = chosen();
    for (int k = 0; k < c->topLevelItemCount(); ++k)
        if (const long id = itemId(c->topLevelItem(k)))
            codes << NodeCode(CElementRegistry::GetAccountNode(id));
    m_strText = codes.join(QLatin1Char(','));
    CHCDialog::OnOK();
}

bool SelectAccountList(long planId, QString& text)
{
    CSelectAccountsDlg dlg;
    if (planId)
        dlg.m_nPlanID = planId;
    dlg.m_strText = text;
    if (dlg.DoModal() != IDOK)
        return false;
    text = dlg.m_strText;
    return true;
}
