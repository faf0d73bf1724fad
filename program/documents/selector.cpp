#include "program/documents/selector.h"

#include "program/documents/elementtree.h"

#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "data/access/tree.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/elementnodes.h"
#include "program/shell/node.h"
#include "program/workview/treekinds.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

BEGIN_MESSAGE_MAP(CSelectorDialog, CHCDialog)
ON_MESSAGE(WM_ZEM_SELECTPATH, OnSelectPathMessage)
END_MESSAGE_MAP()

CSelectorDialog::CSelectorDialog(long kind, const SELECTOR_PARAMS& request)
    : CHCDialog(IDD_SELECTOR), m_request(request), m_kind(kind)
{
    EnableSnap(QStringLiteral("SelectDlg %1").arg(kind), QSize(115, 115));
}

CSelectorDialog::~CSelectorDialog() = default;

void CSelectorDialog::OnAddSnapControls()
{
    AddSnap(IDC_SELECTOR_BAR, SNAP_LEFT | SNAP_RIGHT);
    AddSnap(IDC_SELECTOR_TREE, SNAP_LEFT | SNAP_TOP | SNAP_RIGHT | SNAP_BOTTOM);
    AddSnap(IDOK, SNAP_RIGHT | SNAP_BOTTOM);
    AddSnap(IDCANCEL, SNAP_RIGHT | SNAP_BOTTOM);
}

QTreeWidget* CSelectorDialog::tree() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_SELECTOR_TREE));
}

BOOL CSelectorDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    CWaitCursor wait;
    const QString title = AfxLoadString(IDS_SELECT_TITLE_FIRST + UINT(m_kind));
    SetWindowText(m_request.Caption.isEmpty() ? GetWindowText().arg(title) : m_request.Caption);
    SetDlgItemText(IDC_SELECTOR_BAR, GetDlgItemText(IDC_SELECTOR_BAR).arg(title));

    QTreeWidget* t = tree();
    m_items = std::make_unique<CElementTreeItems>(t, m_kind);
    const long root = m_request.RootID;
    // A tree that starts at the root reads its levels below the root's own place.
    if (root && (m_request.Flags & 5) && !iDBCollectPath(root, ElementType(m_kind), m_rootPath))
        m_rootPath.RemoveAll();
    m_top = m_items->Reset(m_kind, m_rootPath);
    if ((m_request.Flags & 1) && root && m_rootPath.GetSize()) {
        CNode* node = CElementRegistry::GetNode(root, m_kind);
        m_top->setText(0, node ? node->GetLabel() : QString());
        m_top->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(node ? ElementImage(node) : m_kind));
    } else {
        m_top->setText(0, AfxLoadString(IDS_SELECT_TOP_FIRST + UINT(m_kind) + (m_kind ? 1 : 0)));
        m_top->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(int(m_kind)));
    }
    m_items->FillLevel(m_top);
    m_top->setExpanded(true);
    t->setCurrentItem(m_top);
    m_items->Connect();
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this] { updateOk(); });
    // A double click chooses; on an element with children it opens them instead.
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this](QTreeWidgetItem* item) {
        if (item == m_top || item->childCount())
            return;
        const CNode* node = CElementRegistry::GetNode(CElementTreeItems::ItemId(item), m_kind);
        if (node && !(node->m_flags & CNode::HasChildren))
            OnOK();
    });

    if (m_request.SelectedID) {
        CTreePath path;
        if (iDBCollectPath(m_request.SelectedID, ElementType(m_kind), path))
            SelectPath(path);
    }
    updateOk();
    t->setFocus();
    return FALSE;
}

bool CSelectorDialog::SelectPath(const CTreePath& path)
{
    // From the top down: the ids below the tree's own top.
    std::vector<long> ids;
    for (qsizetype i = 0; i < path.GetSize(); ++i)
        if (path.GetAt(i))
            ids.push_back(long(path.GetAt(i)));
    if (m_rootPath.GetSize()) {
        const long root = long(m_rootPath.GetAt(0));
        const auto at = std::find(ids.begin(), ids.end(), root);
        if (at == ids.end())
            return false;
        ids.erase(at, ids.end());
    } else if (!ids.empty() && ids.back() == m_request.RootID) {
        ids.pop_back();
    }
    return m_items->SelectIds(std::vector<long>(ids.rbegin(), ids.rend()), false);
}

LRESULT CSelectorDialog::OnSelectPathMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kSelectPathMark || !lParam)
        return 0;
    return SelectPath(*reinterpret_cast<const CTreePath*>(lParam)) ? 1 : 0;
}

bool CSelectorDialog::IsGroup(const CNode& node) const
{
    // An account's type is the side of its balance (0 debit, 1 credit, 2 both, 3 off-balance):
    // only the charts above the accounts (negative types) group them. For the other kinds type 0
    // is the group, and items have a second group type, 1.
    if (m_kind == etAccount)
        return node.m_type < 0;
    return node.m_type == 0 || (m_kind == etEntity && node.m_type == 1);
}

bool CSelectorDialog::CanChoose(long* chosen) const
{
    QTreeWidgetItem* item = tree() ? tree()->currentItem() : nullptr;
    if (!item)
        return false;
    if (item == m_top) {
        if (!(m_request.Flags & 16))
            return false;
        if (chosen)
            *chosen = m_request.RootID;
        return true;
    }
    const long id = CElementTreeItems::ItemId(item);
    if (!(m_request.Flags & 2)) {
        const CNode* node = CElementRegistry::GetNode(id, m_kind);
        if (!node || IsGroup(*node))
            return false;
    }
    if (chosen)
        *chosen = id;
    return true;
}

void CSelectorDialog::updateOk()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(CanChoose());
}

void CSelectorDialog::OnOK()
{
    long id = 0;
    if (!CanChoose(&id))
        return;
    m_request.SelectedID = id;
    CHCDialog::OnOK();
}

bool SelectElement(SELECTOR_PARAMS& request, long kind)
{
    if (kind < etFolder || kind > etTemplate)
        return false;
    CSelectorDialog dlg(kind, request);
    if (dlg.DoModal() != IDOK)
        return false;
    request.SelectedID = dlg.m_request.SelectedID;
    return true;
}

bool SelectMiscElement(SELECTOR_PARAMS& request)
{
    auto* type = (request.Flags & 1) && request.RootID
                     ? dynamic_cast<CMisc*>(CElementRegistry::GetMiscNode(request.RootID))
                     : nullptr;
    if (type)
        type->Load();
    if (!type || type->m_type != SHORT_MISC_INFO::kAnalyticType
        || (type->m_refKind != SHORT_MISC_INFO::kRefAgents && type->m_refKind != SHORT_MISC_INFO::kRefEntities))
        return SelectElement(request, etMisc);
    SELECTOR_PARAMS referred = request;
    referred.Flags &= ~DWORD(1);
    referred.RootID = 0;
    if (type->m_refFolder) {
        referred.Flags |= 1;
        referred.RootID = type->m_refFolder;
    }
    if (!SelectElement(referred, type->m_refKind == SHORT_MISC_INFO::kRefAgents ? etAgent : etEntity))
        return false;
    request.SelectedID = referred.SelectedID;
    return true;
}
