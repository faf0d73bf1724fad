/*
 * Shared behaviour of the property sheets that edit one element. The sheet holds the element's key
 * and rights and adds the parameter, fact and access pages that those rights and the program's
 * mode permit. A page locks itself when changes are not allowed, and the page that carries m_save
 * stores the card once the fields of all open pages have been read. The functions at the end serve
 * the time after a write: they drop cached parameters and facts, reload the node and tell the
 * listeners.
 */
#include "program/items/elementsheet.h"

#include "base/ui/appdata.h"
#include "platform/core/contexthook.h"
#include "platform/core/datetime.h"
#include "program/items/factlist.h"
#include "program/items/itemhooks.h"
#include "program/items/itemsupport.h"
#include "program/items/paramlist.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"

// ---- CElementPage -------------------------------------------------------------------------------

CElementPage::CElementPage(UINT nIDTemplate) : CHCPropertyPage(nIDTemplate) {}

BOOL CElementPage::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, m_strTitle);
    if (!m_bTitleOnly)
        ShowParamsField(this);
    // Either condition is enough to lock the page: the program is read-only, or the acl0004 right
    // is not granted.
    m_readOnly = extIsReadOnly() || !m_rights.IsEnabled(acl0004, false);
    if (m_readOnly)
        DisableControls();
    return TRUE;
}

BOOL CElementPage::OnApply()
{
    // A page without m_save has nothing to store here and follows the standard handling.
    if (!m_save)
        return CHCPropertyPage::OnApply();
    // The pages after this one have not applied yet: their fields come first.
    for (int k = 0; k < m_pSheet->GetPageCount(); ++k) {
        CPropertyPage* page = m_pSheet->GetPage(k);
        // A page that was never opened has no window and so no fields to read. If a field fails
        // its check, its page is brought to the front and nothing is saved.
        if (page->m_hWnd && !page->UpdateData(TRUE)) {
            m_pSheet->SetActivePage(page);
            return FALSE;
        }
    }
    return m_save() ? CHCPropertyPage::OnApply() : FALSE;
}

// ---- CElementSheet ------------------------------------------------------------------------------

CElementSheet::CElementSheet(const QString& caption, ElementType kind, long id, long subType, const QString& name)
    : CHCPropertySheet(caption), m_kind(kind), m_id(id), m_subType(subType), m_name(name)
{
    // Without the Apply button, the pages' OnApply runs when the user presses OK. The flags must
    // be set before the sheet is created.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_psh.dwFlags &= ~PSH_HASHELP;
    m_rights.Type = kind;
    m_rights.ID = id;
}

// Defaulted here because the pages are held by unique_ptr, whose deletion needs the complete page
// classes.
CElementSheet::~CElementSheet() = default;

int CElementSheet::DoModal()
{
    const int result = CHCPropertySheet::DoModal();
    // The value pages write at once: after Close (Cancel) as much as after OK.
    ReleaseElementCollections(m_kind, m_id);
    return result;
}

// Returned by reference so that a factory can be installed from outside; until then
// IsAclPageEnabled is false.
CElementSheet::AccessPageFactory& CElementSheet::AccessPageHook()
{
    return zemHook<CElementSheet, AccessPageFactory>();
}

bool IsAclPageEnabled()
{
    return extGetAppData()->m_bDesignMode && CElementSheet::AccessPageHook();
}

void CElementSheet::AddAccessPage()
{
    // A second call must not add the page twice.
    if (m_access || !IsAclPageEnabled())
        return;
    // The factory may return no page. The sheet keeps only a plain pointer to an added page, so
    // m_access has to own it for as long as the sheet uses it.
    m_access = AccessPageHook()(m_kind, m_id, m_name, m_rights);
    if (m_access)
        AddPage(m_access.get());
}

void CElementSheet::AddValuePages(bool facts, bool access)
{
    // The lists write at once; they follow the card's own right to change.
    const bool readOnly = extIsReadOnly() || !m_rights.IsEnabled(acl0004, false);
    const FullElementType key{m_kind, m_id, m_subType};
    // Seeing and changing are separate rights: with acl0010 but without acl0004 the parameter page
    // appears, but read-only. The fact page works the same way with acl0020.
    if (m_rights.IsEnabled(acl0010, false)) {
        m_params = std::make_unique<CParamsPP>();
        m_params->m_list.m_key = key;
        m_params->m_list.m_bReadOnly = readOnly;
        m_params->m_strCaption = m_name;
        AddPage(m_params.get());
    }
    if (facts && m_rights.IsEnabled(acl0020, false)) {
        m_facts = std::make_unique<CFactsPP>();
        m_facts->m_list.SetKey(key);
        m_facts->m_list.SetDate(COleDateTime::GetCurrentTime());
        m_facts->m_list.m_bReadOnly = readOnly;
        m_facts->m_strCaption = m_name;
        AddPage(m_facts.get());
    }
    if (access)
        AddAccessPage();
}

// Each length check must directly follow the exchange of its field, because MFC ties a failed
// check to the control exchanged last. A tag of 50 characters passes, one of 51 is refused.
void DDX_ElementTexts(CDataExchange* pDX, QString& name, QString& memo, QString& tag)
{
    DDX_Text(pDX, IDC_ELEMENT_NAME, name);
    DDV_MaxChars(pDX, name, 255);
    DDX_Text(pDX, IDC_ELEMENT_MEMO, memo);
    DDV_MaxChars(pDX, memo, 255);
    DDX_Text(pDX, IDC_ELEMENT_TAG, tag);
    DDV_MaxChars(pDX, tag, 50);
}

// ---- after a write ------------------------------------------------------------------------------

void ReleaseElementCollections(ElementType kind, long id)
{
    // Entities have a release function of their own; for other kinds the collections hang on the
    // node, and without a node there is nothing to drop.
    if (kind == etEntity) {
        ReleaseEntityCollections(id);
    } else if (CNode* node = CElementRegistry::FindNode(kind, id)) {
        node->ReleaseParams();
        node->ReleaseFacts();
    }
}

void AnnounceElementChanged(ElementType kind, long id)
{
    if (CNode* node = CElementRegistry::FindNode(kind, id)) {
        // The flag is cleared before Load so that the node is read again, and this comes before
        // the broadcast so that listeners find the new data.
        node->m_flags &= ~DWORD(CNode::Loaded);
        node->Load();
    }
    ItemsBroadcastChanged(kind, id);
    if (CWorkArea* area = extGetWorkArea(); area && area->IsDatabaseOpen())
        area->FireOnChanged(kind, id);
}
