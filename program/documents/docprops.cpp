/*
 * Loads a document's record, shows it in a modal sheet of three pages and writes name, tag and
 * memo back when they were changed. The locks from the document's state and its folder are worked
 * out before the pages are filled, since they decide the caption and what each page may change.
 * After OK the page's texts are compared with copies taken before the sheet ran; only a difference
 * leads to a save, and only a successful save reaches the cached operation.
 */
#include "program/documents/docprops.h"

#include "base/foundation/datetext.h"
#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "base/ui/hcsheet.h"
#include "data/access/acl.h"
#include "data/access/rights.h"
#include "data/operations/records.h"
#include "data/operations/store.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/elementsheet.h"
#include "program/items/factlist.h"
#include "program/items/paramlist.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/states.h"
#include "program/shell/node.h"
#include "data/session/messages.h"

namespace {

constexpr unsigned long kStateEdit = 2;

// Gives an empty text for id 0 and for an element that is not found, so callers need no test of
// their own.
QString nodeName(long kind, long id)
{
    if (!id)
        return QString();
    CNode* node = CElementRegistry::GetNode(id, kind);
    return node ? node->m_name : QString();
}

} // namespace

BOOL CDocumentPP1::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, m_name);
    const std::pair<int, const QString*> shown[] = {{IDC_DOCUMENT_DATE, &m_date},
                                                    {IDC_DOCUMENT_FOLDER, &m_folder},
                                                    {IDC_DOCUMENT_TEMPLATE, &m_template},
                                                    {IDC_DOCUMENT_STATE, &m_state},
                                                    {IDC_DOCUMENT_CODE, &m_code}};
    for (const auto& [control, text] : shown)
        if (!text->isEmpty())
            SetDlgItemText(control, *text);
    // Either the document's own lock or the program-wide read-only mode is enough to disable the
    // page.
    if (m_readOnly || extIsReadOnly())
        DisableControls();
    return TRUE;
}

void CDocumentPP1::DoDataExchange(CDataExchange* pDX)
{
    CHCPropertyPage::DoDataExchange(pDX);
    // ShowDocumentProperties relies on this exchange: after OK it reads the edited texts from
    // these three members.
    DDX_ElementTexts(pDX, m_name, m_memo, m_tag);
}

bool ShowDocumentProperties(long id)
{
    OPERATION_PROP_INFO info;
    info.ID = id;
    switch (info.DB_Load()) {
    case LoadResultLoaded: break;
    case LoadResultNoRow: AfxMessageBox(IDS_DB_ELEMENT_NOT_FOUND, MB_OK | MB_ICONWARNING); return false;
    default: return false; // the data-access layer has said why
    }

    CDocumentPP1 page;
    page.m_name = info.Name.toQString();
    page.m_tag = info.Tag.toQString();
    page.m_memo = info.Memo.toQString();
    page.m_code = info.XStatus.toQString();
    // A stamp of another variant type, or a date of 0, leaves m_date empty.
    if (info.TimeStamp.vt == VT_DATE && info.TimeStamp.date != 0)
        page.m_date = extFormatDateTime(COleDateTime(info.TimeStamp));
    page.m_folder = nodeName(etFolder, info.FolderID);
    page.m_template = nodeName(etTemplate, info.TemplateID);
    // A state that forbids editing locks every page, whatever the folder allows.
    bool stateLocked = false;
    // State 0 means no state: it has no name to show and locks nothing.
    if (info.StateID) {
        page.m_state = CStateSet::GetStateName(info.StateID);
        stateLocked = !extIsStateFlagSet(info.StateID, kStateEdit);
    }
    bool folderLocked = false;
    // A document without a folder has no folder right to fail, so folderLocked stays false.
    if (info.FolderID) {
        CAclCheckRights folder;
        folder.Type = etFolder;
        folder.ID = info.FolderID;
        folderLocked = !folder.IsEnabled(acl2000, false);
    }
    page.m_readOnly = stateLocked || folderLocked;
    const bool paramsReadOnly = page.m_readOnly || extIsReadOnly();

    QString caption = FormatIdMessage(id, IDS_DOCUMENT_CAPTION);
    if (page.m_readOnly || extIsReadOnly())
        caption += CResources::LoadString(IDS_READ_ONLY_SUFFIX);
    CHCPropertySheet sheet(caption);
    // Without an Apply button the changes come back once, when DoModal returns, and that is the
    // only place they are compared and saved.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
    sheet.AddPage(&page);
    const FullElementType key{etDocument, id, 0};
    CParamsPP params;
    params.m_list.m_key = key;
    params.m_list.m_bReadOnly = paramsReadOnly;
    params.m_strCaption = page.m_name;
    sheet.AddPage(&params);
    CFactsPP facts;
    facts.m_list.SetKey(key);
    facts.m_list.SetDate(COleDateTime::GetCurrentTime());
    // The folder's lock is left out here: with an editable state in a locked folder, the
    // parameters are read-only and the facts are not.
    facts.m_list.m_bReadOnly = stateLocked || extIsReadOnly();
    facts.m_strCaption = page.m_name;
    sheet.AddPage(&facts);

    // The page writes into its own members, so the texts must be copied before DoModal to have
    // something to compare with.
    const QString name = page.m_name, tag = page.m_tag, memo = page.m_memo;
    if (sheet.DoModal() != IDOK || page.m_readOnly || extIsReadOnly())
        return false;
    // Starting from zero marks just the differing fields: a changed memo alone gives ocMemo, and
    // no difference at all ends without a save.
    info.ChangeFlags = 0;
    if (page.m_name != name)
        info.ChangeFlags |= ocName;
    if (page.m_memo != memo)
        info.ChangeFlags |= ocMemo;
    if (page.m_tag != tag)
        info.ChangeFlags |= ocTag;
    if (!info.ChangeFlags)
        return false;
    info.Name = page.m_name;
    info.Tag = page.m_tag;
    info.Memo = page.m_memo;
    if (!info.DB_Save())
        return false;
    // Find gives only an operation that is already cached; otherwise there is nothing to update.
    // As this follows the save, a failed one leaves the cached texts as they were.
    if (COperation* op = COperationHash::Find(id)) {
        op->m_name = page.m_name;
        op->m_tag = page.m_tag;
        op->m_memo = page.m_memo;
    }
    return true;
}
