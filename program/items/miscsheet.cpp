/*
 * Loads one misc record, picks the sheet its type calls for and runs it modally. Name, tag and
 * memo travel through a general page; an item's attribute values travel through a second page that
 * edits a copy of the record. Both are written by one callback, m_save, which compares them with
 * the loaded record, checks the right to change, saves and announces the change. Analytic roots
 * whose RefKind is 0 are passed on to ShowMiscTypeProperties instead.
 */
#include "program/items/miscsheet.h"

#include "data/reference/misc.h"
#include "data/reference/miscattr.h"
#include "program/items/changerights.h"
#include "program/items/miscattrpages.h"
#include "program/items/valuelist.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"

BOOL CMiscPPGeneric::OnInitDialog()
{
    CElementPage::OnInitDialog();
    // The check box concerns roots of reference analytics alone, so m_bShowCheck has to be set
    // before the sheet runs.
    ShowControl(this, IDC_MISC_GENERAL_HIDE_ATTRS, m_bShowCheck);
    return TRUE;
}

void CMiscPPGeneric::DoDataExchange(CDataExchange* pDX)
{
    DDX_ElementTexts(pDX, m_strName, m_strMemo, m_strTag);
    DDX_Check(pDX, IDC_MISC_GENERAL_HIDE_ATTRS, m_bCheck);
}

bool ShowMiscProperties(long id)
{
    FULL_MISC_INFO record;
    record.ID = id;
    if (record.DB_Load() != LoadResultLoaded)
        return false;
    const bool refType = record.Type == SHORT_MISC_INFO::kAnalyticType && record.RefKind != 0;
    if (record.Type == SHORT_MISC_INFO::kAnalyticType && !refType)
        return ShowMiscTypeProperties(id, record.MscNo);
    const bool item = record.Type == SHORT_MISC_INFO::kItem;
    const QString caption = refType ? FormatTwoIdMessage(id, record.MscNo)
                                    : FormatIdMessage(id, item ? IDS_MISC_ITEM_CAPTION : IDS_MISC_GROUP_CAPTION);
    // Built before the pages are filled, because both copy their rights from sheet.m_rights.
    CElementSheet sheet(caption, etMisc, id, item ? record.MscNo : 0, record.Name);
    CMiscPPGeneric page;
    page.m_strName = record.Name;
    page.m_strTag = record.Tag;
    page.m_strMemo = record.Memo;
    page.m_bShowCheck = refType;
    // The state at opening; m_save writes the flag only when the check box differs from it.
    const bool hidden = refType && MISC_ATTR_INFO::DB_IsHidden(record.MscNo);
    page.m_bCheck = hidden ? 1 : 0;
    page.m_rights = sheet.m_rights;
    page.m_strTitle = record.Name;
    // An item's attribute values: those its analytic uses, edited on a copy of the card.
    CMiscPPForItem values;
    FULL_MISC_INFO edited = record;
    if (item) {
        values.m_grid.m_set.MscNo = record.MscNo;
        if (values.m_grid.m_set.DB_Load() == LoadResultFailed)
            return false;
        // The grid works on edited through this pointer, so record keeps the stored values for
        // comparison.
        values.m_grid.m_record = &edited;
        values.m_rights = sheet.m_rights;
        values.m_strTitle = record.Name;
    }
    bool announced = false;
    page.m_save = [&] {
        const bool hide = page.m_bCheck != 0;
        // With nothing changed the callback succeeds without a rights check or a write, and
        // announced stays false.
        if (page.m_strName == record.Name.toQString() && page.m_strTag == record.Tag.toQString()
            && page.m_strMemo == record.Memo.toQString() && hide == hidden && !values.m_bModified)
            return true;
        if (!CanChangeElement(etMisc, id))
            return false;
        // The attribute values come from the copy if the values page was modified; name, tag and
        // memo come from the general page in either case.
        FULL_MISC_INFO changed = values.m_bModified ? edited : record;
        changed.Name = page.m_strName;
        changed.Tag = page.m_strTag;
        changed.Memo = page.m_strMemo;
        if (!changed.DB_Save())
            return false;
        // From here on record is what was stored last, so a further call compares with that.
        record = changed;
        // The hide flag is not a field of the record: it is stored by a call of its own under the
        // analytic's number.
        if (refType && hide != hidden && !MISC_ATTR_INFO::DB_Hide(record.MscNo, hide))
            return false;
        AnnounceElementChanged(etMisc, id);
        announced = true;
        return true;
    };
    sheet.AddPage(&page);
    // The values page is left out when the analytic has no visible attribute in use or the rights
    // do not allow it.
    if (item && CountVisibleAttributes(values.m_grid.m_set.UsedMask)
        && sheet.m_rights.IsEnabled(ACL_COMMON_FLAGS(0x100), false))
        sheet.AddPage(&values);
    if (!refType)
        sheet.AddValuePages(item);
    else
        sheet.AddAccessPage();
    if (sheet.DoModal() != IDOK)
        return false;
    // Confirmed, the element counts as changed for scripts even when nothing was written (its
    // parameters and facts pages write by themselves).
    if (CWorkArea* area = extGetWorkArea(); !announced && area && area->IsDatabaseOpen())
        area->FireOnChanged(etMisc, id);
    return true;
}
