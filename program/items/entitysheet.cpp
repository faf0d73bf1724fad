/*
 * Edits the card of an entity, either a group or an item. ShowEntityProperties loads the record
 * and picks the editor by type; the editor copies the record into the pages, hangs a save function
 * on the common page and runs the sheet. On confirmation that function compares the page members
 * with the record and, if something differs, passes a changed copy to saveEntity. The caller's
 * record takes the new values after a successful write. The unit and account pages share
 * CEntityOwnRefPage, which handles the choice between the group's reference and the entity's own.
 */
#include "program/items/entitysheet.h"

#include "base/controls/editdots.h"
#include "base/ui/appdata.h"
#include "data/reference/entities.h"
#include "platform/ui/modal.h"
#include "program/accounts/asset.h"
#include "program/items/accountsheet.h"
#include "program/items/assetsheet.h"
#include "program/items/changerights.h"
#include "program/items/elementpick.h"
#include "program/items/series.h"
#include "program/items/seriesdialogs.h"
#include "program/items/unitdialogs.h"
#include "program/items/units.h"
#include "program/items/valuelist.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"

#include <QLineEdit>

namespace {

constexpr short kEntityGroup1 = 1;

bool isGroupType(short type)
{
    return type == 0 || type == kEntityGroup1;
}

// Both ranges include their ends. A type between them, such as 1010, is no item, and
// ShowEntityProperties goes on to test it as an asset.
bool isItemType(short type)
{
    return (type >= 1001 && type <= 1005) || (type >= 1014 && type <= 1018);
}

// Writes the card and announces it; the cached object then reads it again.
bool saveEntity(FULL_ENTITY_INFO& record, const FULL_ENTITY_INFO& changed)
{
    if (!CanChangeElement(etEntity, record.ID))
        return false;
    // Saving works on a copy. If it fails, record still holds the old values, so the next
    // confirmation finds the same differences and tries again.
    FULL_ENTITY_INFO written = changed;
    if (!written.DB_Save())
        return false;
    // Updated before the announcement, so that record matches the book when others start reading
    // the entity again.
    record = written;
    AnnounceElementChanged(etEntity, record.ID);
    return true;
}

// The sheet is given the addresses of these pages and the save functions read their members, so
// this object must stay alive until DoModal has returned.
struct EntityPages {
    CEntityPPCommon common;
    CEntityPPUnits units;
    CEntityPPAccounts accounts;
    CEntPPSeries series;
    explicit EntityPages(bool group) : common(group), units(group), accounts(group) {}
};

// Fills the pages from the card and adds those the rights allow; the first page writes.
void buildSheet(CElementSheet& sheet, EntityPages& p, const FULL_ENTITY_INFO& record, bool group)
{
    p.common.m_strName = record.Name;
    p.common.m_strMemo = record.Memo;
    p.common.m_strTag = record.Tag;
    p.common.m_strNom = record.Nom;
    p.common.m_strCat = record.Cat;
    p.common.m_strArt = record.Art;
    p.common.m_strBar = record.Bar;
    p.units.m_nEntityID = record.ID;
    p.units.m_nRefID = record.UnitID;
    // This reads as (group || UnSelf) ? 1 : 0. A group gets 1 whatever is stored; an item with
    // UnSelf 0 gets 0 and shows the group's unit.
    p.units.m_nOwn = group || record.UnSelf ? 1 : 0;
    p.accounts.m_nRefID = record.AccID;
    p.accounts.m_nOwn = group || record.AcSelf ? 1 : 0;
    p.series.m_nEntityID = record.ID;
    // The common page has to stay first, because m_save is set on it. Flag 0 marks a page that
    // needs no right of its own; the others are added when the sheet's rights include their flag.
    const std::pair<CElementPage*, ACL_COMMON_FLAGS> pages[] = {{&p.common, ACL_COMMON_FLAGS(0)},
                                                                {&p.units, ACL_COMMON_FLAGS(0x800)},
                                                                {&p.accounts, ACL_COMMON_FLAGS(0x1000)},
                                                                {&p.series, ACL_COMMON_FLAGS(0x200)}};
    for (auto [page, flag] : pages) {
        // Groups have no series of their own.
        if (group && page == &p.series)
            continue;
        // A page left out here still holds the values copied above, so the save function finds no
        // difference in them and the stored unit or account survives.
        if (flag && !sheet.m_rights.IsEnabled(flag, false))
            continue;
        page->m_rights = sheet.m_rights;
        page->m_strTitle = record.Name;
        sheet.AddPage(page);
    }
    sheet.AddValuePages(!group);
}

} // namespace

// ---- common page --------------------------------------------------------------------------------

CEntityPPCommon::CEntityPPCommon(bool group)
    : CElementPage(group ? IDD_ENTITY_SIMPLE_PAGE : IDD_ENTITY_COMMON_PAGE), m_bGroup(group)
{}

void CEntityPPCommon::DoDataExchange(CDataExchange* pDX)
{
    DDX_ElementTexts(pDX, m_strName, m_strMemo, m_strTag);
    // Groups stop here, so their four number members keep the loaded values.
    if (m_bGroup)
        return;
    for (auto [id, text] : {std::pair{IDC_ENTITY_NOMENCLATURE, &m_strNom}, std::pair{IDC_ENTITY_CATALOGUE, &m_strCat},
                            std::pair{IDC_ENTITY_BARCODE, &m_strBar}, std::pair{IDC_ENTITY_ARTICLE, &m_strArt}}) {
        DDX_Text(pDX, id, *text);
        DDV_MaxChars(pDX, *text, 50);
    }
}

// ---- own or the group's -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEntityOwnRefPage, CElementPage)
ON_COMMAND_RANGE(IDC_ENTITY_GROUPS_REF, IDC_ENTITY_OWN_REF, OnOwnClicked)
ON_CONTROL(EN_DOTS_BUTTON, IDC_ENTITY_UNIT, OnDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_ENTITY_UNIT, OnTake)
ON_CONTROL(EN_DOTS_BUTTON, IDC_ENTITY_ACCOUNT, OnDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_ENTITY_ACCOUNT, OnTake)
END_MESSAGE_MAP()

CEntityOwnRefPage::CEntityOwnRefPage(UINT nIDTemplate, int picker, bool group)
    : CElementPage(nIDTemplate), m_picker(picker), m_bGroup(group), m_edit(std::make_unique<CEditWithDots>())
{}

CEntityOwnRefPage::~CEntityOwnRefPage() = default;

BOOL CEntityOwnRefPage::OnInitDialog()
{
    // A group has no choice to make. Setting 1 makes ShowRef show its reference and, unless the
    // page is read-only, enable the field.
    if (m_bGroup)
        m_nOwn = 1;
    m_edit->SubclassDlgItem(m_picker, this);
    // Set before the base call, so that the base class finds it when it prepares the page.
    m_bTitleOnly = true;
    CElementPage::OnInitDialog();
    for (int id : {IDC_ENTITY_GROUPS_REF, IDC_ENTITY_OWN_REF}) {
        ShowControl(this, id, !m_bGroup);
        if (CWnd* radio = GetDlgItem(id))
            radio->EnableWindow(!m_bGroup && !IsReadOnly());
    }
    ShowControl(this, IDC_ENTITY_GROUP_NOTE, m_bGroup);
    ShowRef();
    return TRUE;
}

void CEntityOwnRefPage::DoDataExchange(CDataExchange* pDX)
{
    // The value is the position of the checked button counted from the first one: 0 for the
    // group's reference, 1 for the own one.
    DDX_Radio(pDX, IDC_ENTITY_GROUPS_REF, m_nOwn);
}

void CEntityOwnRefPage::ShowRef()
{
    QLineEdit* edit = m_edit->edit();
    // The text is hidden while the group's reference applies, but m_nRefID is kept. With id 12,
    // switching to the group's empties the field and switching back shows 12 again.
    edit->setText(m_nOwn && m_nRefID ? RefText(m_nRefID) : QString());
    // OnTake uses the modified mark to tell typed text from text set here, so it must be clear
    // after each refresh.
    edit->setModified(false);
    edit->selectAll();
    edit->setCursorPosition(0);
    const bool on = m_nOwn == 1 && !IsReadOnly();
    m_edit->EnableWindow(on);
    if (CWnd* label = GetDlgItem(IDC_ENTITY_REF_LABEL))
        label->EnableWindow(on);
    // Called last, when the flag, the id and the field agree, so an override can rely on all
    // three.
    OnRefShown();
}

void CEntityOwnRefPage::OnOwnClicked(UINT)
{
    // Brings the clicked radio button into m_nOwn, which ShowRef reads next.
    UpdateData(TRUE);
    ShowRef();
}

void CEntityOwnRefPage::OnDots()
{
    // Choose works on a copy, so a cancelled choice leaves the reference alone.
    long id = m_nRefID;
    if (!IsReadOnly() && Choose(id) && id != m_nRefID) {
        m_nRefID = id;
        ShowRef();
    }
}

void CEntityOwnRefPage::OnTake()
{
    QLineEdit* edit = m_edit->edit();
    // Text that ShowRef put there is not parsed again; without this test, leaving it untouched
    // could start a new search.
    if (!edit->isModified())
        return;
    long id = 0;
    // When the text names nothing usable, the old reference stays in force and the text is
    // selected for retyping.
    if (!Parse(edit->text().trimmed(), id)) {
        edit->setFocus();
        edit->selectAll();
        return;
    }
    m_nRefID = id;
    // Replaces what was typed with the full text of the reference found and clears the modified
    // mark.
    ShowRef();
}

// ---- accounts -----------------------------------------------------------------------------------

QString CEntityPPAccounts::RefText(long id) const
{
    CNode* account = CElementRegistry::GetAccountNode(id);
    return account->IsMissing() ? QString() : NodeCode(account) + QLatin1Char(' ') + account->m_name;
}

bool CEntityPPAccounts::Choose(long& id)
{
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    // The selector is supplied through a hook; while none is registered the choice counts as
    // cancelled.
    if (!select)
        return false;
    SELECTOR_PARAMS request;
    request.Flags = 2; // groups of accounts may be chosen too
    request.SelectedID = id;
    // Flag 1 goes together with RootID: with a default chart Flags becomes 3, without one it stays
    // 2 and RootID is left alone.
    if (const long plan = extGetDefaultAccountPlan()) {
        request.Flags |= 1;
        request.RootID = plan;
    }
    if (!select(request, etAccount))
        return false;
    id = request.SelectedID;
    return true;
}

bool CEntityPPAccounts::Parse(const QString& text, long& id)
{
    // An emptied field is valid input and means no account. OnTake has trimmed the text, so blanks
    // alone also end up here.
    if (text.isEmpty()) {
        id = 0;
        return true;
    }
    // The picker shows "code name": the code (or its beginning) is the first word; several
    // accounts found are offered in a list, none is reported by the search.
    return PickAccountLike(text.section(QLatin1Char(' '), 0, 0), id, 2);
}

// ---- sheets -------------------------------------------------------------------------------------

bool ShowEntityProperties(long id)
{
    FULL_ENTITY_INFO record;
    record.ID = id;
    // False covers a failed load, a type that none of the editors takes and a sheet that was not
    // confirmed.
    if (record.DB_Load() != LoadResultLoaded)
        return false;
    if (isGroupType(record.Type))
        return EditEntityGroupProperties(record);
    if (isItemType(record.Type))
        return EditEntityItemProperties(record);
    if (IsAssetType(record.Type))
        return EditAssetProperties(record);
    return false;
}

bool EditEntityGroupProperties(FULL_ENTITY_INFO& record)
{
    const UINT caption = record.Type == kEntityGroup1 ? IDS_ENTITY_GROUP1_CAPTION : IDS_ENTITY_GROUP_CAPTION;
    CElementSheet sheet(FormatIdMessage(record.ID, caption), etEntity, record.ID, record.Type, record.Name);
    EntityPages p(true);
    buildSheet(sheet, p, record, true);
    // Captures the locals by reference, so it is valid just while this function runs.
    p.common.m_save = [&] {
        // With nothing changed the function reports success without writing, so the sheet closes
        // and no change is announced. The own flags are not compared.
        if (p.common.m_strName == record.Name.toQString() && p.common.m_strMemo == record.Memo.toQString()
            && p.common.m_strTag == record.Tag.toQString() && p.units.m_nRefID == record.UnitID
            && p.accounts.m_nRefID == record.AccID)
            return true;
        // Starting from the whole record carries over the fields that no page shows.
        FULL_ENTITY_INFO changed = record;
        changed.Name = p.common.m_strName;
        changed.Tag = p.common.m_strTag;
        changed.Memo = p.common.m_strMemo;
        changed.UnitID = p.units.m_nRefID;
        changed.AccID = p.accounts.m_nRefID;
        // A group always counts in its own unit and books to its own account.
        changed.UnSelf = changed.AcSelf = 1;
        return saveEntity(record, changed);
    };
    const bool ok = sheet.DoModal() == IDOK;
    // Runs after a cancelled sheet too, not just after a confirmed one.
    ReleaseEntitySeriesCollection(record.ID);
    return ok;
}

bool EditEntityItemProperties(FULL_ENTITY_INFO& record)
{
    CElementSheet sheet(FormatIdMessage(record.ID, IDS_ENTITY_ITEM_CAPTION), etEntity, record.ID, record.Type,
                        record.Name);
    EntityPages p(false);
    buildSheet(sheet, p, record, false);
    p.common.m_save = [&] {
        const CEntityPPCommon& c = p.common;
        // The group's unit or account leaves the entity's own id as it was stored.
        const long unitId = p.units.m_nOwn ? p.units.m_nRefID : record.UnitID;
        const long accId = p.accounts.m_nOwn ? p.accounts.m_nRefID : record.AccID;
        // The stored flags are reduced to 0 or 1 before comparing, since m_nOwn holds nothing
        // else; a stored flag of another nonzero value counts as own.
        if (c.m_strName == record.Name.toQString() && c.m_strMemo == record.Memo.toQString()
            && c.m_strTag == record.Tag.toQString() && c.m_strNom == record.Nom.toQString()
            && c.m_strCat == record.Cat.toQString() && c.m_strArt == record.Art.toQString()
            && c.m_strBar == record.Bar.toQString() && unitId == record.UnitID && p.units.m_nOwn == (record.UnSelf != 0)
            && accId == record.AccID && p.accounts.m_nOwn == (record.AcSelf != 0))
            return true;
        FULL_ENTITY_INFO changed = record;
        changed.Name = c.m_strName;
        changed.Tag = c.m_strTag;
        changed.Memo = c.m_strMemo;
        changed.Nom = c.m_strNom;
        changed.Cat = c.m_strCat;
        changed.Art = c.m_strArt;
        changed.Bar = c.m_strBar;
        changed.UnitID = unitId;
        // The flag is written even when the id stays the same, because switching between own and
        // group's is a change in itself.
        changed.UnSelf = short(p.units.m_nOwn);
        changed.AccID = accId;
        changed.AcSelf = short(p.accounts.m_nOwn);
        return saveEntity(record, changed);
    };
    const bool ok = sheet.DoModal() == IDOK;
    ReleaseEntitySeriesCollection(record.ID);
    return ok;
}
