/*
 * Loads a binder's record, shows it on one page and writes edits back through a save callback that
 * the page carries. The callback captures the record and the page by reference, so both must stay
 * alive until the modal run ends.
 */
#include "program/documents/bindersheet.h"

#include "data/documents/binders.h"
#include "platform/ui/modal.h"
#include "program/items/changerights.h"
#include "program/shell/node.h"

void CBinderPP::DoDataExchange(CDataExchange* pDX)
{
    CElementPage::DoDataExchange(pDX);
    DDX_ElementTexts(pDX, m_strName, m_strMemo, m_strTag);
}

bool ShowBinderProperties(long id)
{
    FULL_BINDER_INFO record;
    record.ID = id;
    switch (record.DB_Load()) {
    case LoadResultLoaded: break;
    case LoadResultNoRow: AfxMessageBox(IDS_BINDER_NOT_FOUND, MB_OK | MB_ICONWARNING); return false;
    default: return false;
    }
    // Type 0 is a group; any other value takes the binder's title and page template.
    const bool group = record.Type == 0;
    CElementSheet sheet(FormatIdMessage(id, group ? IDS_BINDER_GROUP_SHEET : IDS_BINDER_SHEET), etBinder, id,
                        group ? 0 : 1, record.Name);
    CBinderPP page(group ? IDD_BINDER_GROUP_PP : IDD_BINDER_ITEM_PP);
    page.m_strName = record.Name;
    page.m_strTag = record.Tag;
    page.m_strMemo = record.Memo;
    page.m_strTitle = record.Name;
    page.m_rights = sheet.m_rights;
    page.m_save = [&] {
        if (page.m_strName == record.Name.toQString() && page.m_strTag == record.Tag.toQString()
            && page.m_strMemo == record.Memo.toQString())
            return true;
        if (!CanChangeElement(etBinder, id))
            return false;
        // The edits go into a copy, so a failed save leaves the record as it was and the next
        // attempt still sees a difference.
        FULL_BINDER_INFO changed = record;
        changed.Name = page.m_strName;
        changed.Tag = page.m_strTag;
        changed.Memo = page.m_strMemo;
        if (!changed.DB_Save())
            return false;
        record = changed;
        AnnounceElementChanged(etBinder, id);
        return true;
    };
    sheet.AddPage(&page);
    sheet.AddValuePages(false);
    return sheet.DoModal() == IDOK;
}
