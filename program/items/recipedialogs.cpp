/*
 * Runs the window of one item's recipes: the recipes above, the entries of the selected one below,
 * and their total. RegisterRecipesCommand hooks it to the item tree, and ShowEntityRecipes checks
 * the right and opens CRecipesDialog. Adding or editing opens a modal sheet whose page takes its
 * fields over in OnKillActive and then writes through an m_save callback supplied by the window.
 * The window works on cached CRecipe objects looked up by the selected row's id, so a successful
 * write is followed by bringing cache, row and total into step. The buttons show the rights
 * beforehand, and mayChange asks again at each write or deletion.
 */
#include "program/items/recipedialogs.h"

#include "base/controls/datecombo.h"
#include "base/controls/editdots.h"
#include "base/foundation/commandids.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "data/reference/recipes.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/changerights.h"
#include "program/items/elementpick.h"
#include "program/items/itemsupport.h"
#include "program/items/paramlist.h"
#include "program/items/recipes.h"
#include "program/items/units.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/elementkinds.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace recipedialogs {

enum : UINT {
    IDS_RECIPE_CAPTION = 22037,
    IDS_ENTRY_CAPTION = 22038,
    IDS_RECIPE_VARIANT = 49487, // the variant page's bold caption
    IDS_RECIPES_TITLE = 49488, // "%1": the item, "%2": its unit
    IDS_ENTRY_COLUMNS = 23113,
    IDS_NO_RECIPES_RIGHT = 28057,
    IDS_DELETE_RECIPE = 28101,
    ID_NEW_ENTRY = 30113,
    ID_DELETE_ENTRY = 30114,
    ID_EDIT_ENTRY = 31070,
};
constexpr int kRecipeImage = 38;
constexpr long kRecipeKind = 20;
constexpr long kRecipeEntryKind = 21;

// A null or invalid amount counts as zero here. Amounts pass through this before they are
// compared, stored or shown in a row.
COleCurrency orZero(const COleCurrency& value)
{
    return value.GetStatus() == COleCurrency::valid ? value : COleCurrency();
}

// Compares the scaled integers, which count ten-thousandths: 1.5 is 15000 on both sides, with no
// rounding involved. An empty amount equals 0, so clearing a field that held zero is no change.
bool sameMoney(const COleCurrency& a, const COleCurrency& b)
{
    return orZero(a).m_cur.int64 == orZero(b).m_cur.int64;
}

bool sameDate(const COleDateTime& a, const COleDateTime& b)
{
    // A date that is not valid is compared as 0.0, so two empty dates are equal although neither
    // holds a usable value.
    const auto value = [](const COleDateTime& d) { return d.GetStatus() == COleDateTime::valid ? d.m_dt : 0.0; };
    return value(a) == value(b);
}

QString sheetCaption(UINT pattern, long id)
{
    QString caption = AfxLoadString(pattern);
    return caption.replace(QLatin1String("%1"), id ? QString::number(id) : AfxLoadString(IDS_NEW_ID));
}

// A modal sheet without Apply and Help holding the pages.
bool runSheet(const QString& caption, std::initializer_list<CPropertyPage*> pages)
{
    CHCPropertySheet sheet(caption);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
    // Null pointers are skipped, and the pages appear in the order given. The sheet gets plain
    // pointers; the callers keep the pages on their stack, where they outlive DoModal.
    for (CPropertyPage* page : pages)
        if (page)
            sheet.AddPage(page);
    return sheet.DoModal() == IDOK;
}

void showName(CEditWithDots& edit, const QString& name)
{
    QLineEdit* e = edit.edit();
    e->setText(name);
    // A name put here by the program must not count as typed. OnEntityTake and OnAgentTake test
    // this flag and would otherwise search for the name again when the field is left.
    e->setModified(false);
    e->selectAll();
}

} // namespace recipedialogs

// ---- pages ----------------------------------------------------------------------------------------

bool CRecipePage::TakeAmount(int id, COleCurrency& value)
{
    const QString text = GetDlgItemText(id).trimmed();
    // An empty field is a valid answer and gives a null amount, which the save callbacks store as
    // zero.
    if (text.isEmpty()) {
        value = COleCurrency();
        value.SetStatus(COleCurrency::null);
        return true;
    }
    const COleCurrency typed = CCrcPattern::ParseCurrency(text);
    // Text that is no amount puts the focus back into its field and leaves value untouched. The
    // false result makes OnKillActive hold the page.
    if (typed.GetStatus() != COleCurrency::valid) {
        GotoDlgCtrl(GetDlgItem(id));
        return false;
    }
    value = typed;
    return true;
}

void CRecipePage::ShowAmount(int id, const COleCurrency& value)
{
    // The counterpart of TakeAmount: a null amount shows as an empty field, so an untouched field
    // is read back as null and not as zero.
    SetDlgItemText(id, value.GetStatus() == COleCurrency::valid ? CCrcPattern::FormatForEditor(value) : QString());
}

// These are the values of a new recipe: a quantity of 1 and no dates. OnEditRecipe overwrites them
// before the sheet opens.
CRecipeItemDialog::CRecipeItemDialog()
    : CRecipePage(IDD_RECIPE_PAGE), m_qty(1, 0), m_in(std::make_unique<CDateCombo>()),
      m_out(std::make_unique<CDateCombo>())
{
    m_dateIn.SetStatus(COleDateTime::null);
    m_dateOut.SetStatus(COleDateTime::null);
}
// Defined here, where CDateCombo is a complete type, as unique_ptr needs to delete it.
CRecipeItemDialog::~CRecipeItemDialog() = default;

void CRecipeItemDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_RECIPE_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 50);
    DDX_Text(pDX, IDC_RECIPE_TAG, m_strTag);
    DDV_MaxChars(pDX, m_strTag, 50);
    DDX_Text(pDX, IDC_RECIPE_MEMO, m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, 255);
}

BOOL CRecipeItemDialog::OnInitDialog()
{
    // The base call comes first, so that the name is in its field when enableOk reads it at the
    // end. The date combos must be attached to their controls before SetDate can show anything in
    // them.
    CRecipePage::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, CResources::LoadString(recipedialogs::IDS_RECIPE_VARIANT));
    ShowAmount(IDC_RECIPE_QTY, m_qty);
    m_in->SubclassDlgItem(IDC_RECIPE_DATE_IN, this);
    m_out->SubclassDlgItem(IDC_RECIPE_DATE_OUT, this);
    m_in->SetDate(m_dateIn);
    m_out->SetDate(m_dateOut);
    // Typing sets OK at each change of the name; the direct call below sets it for the text the
    // page opens with.
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_RECIPE_NAME)))
        QObject::connect(name, &QLineEdit::textChanged, name, [this] { enableOk(); });
    enableOk();
    return TRUE;
}

void CRecipeItemDialog::enableOk()
{
    // OK belongs to the sheet, not to the page, so it is reached through m_pSheet. Without a sheet
    // nothing is done.
    if (CWnd* ok = m_pSheet ? m_pSheet->GetDlgItem(IDOK) : nullptr)
        ok->EnableWindow(!GetDlgItemText(IDC_RECIPE_NAME).trimmed().isEmpty());
}

BOOL CRecipeItemDialog::OnKillActive()
{
    // Takes the fields into the members before the page is left or the sheet confirmed, so that
    // m_save finds them current. The checks run in order and the first failure keeps the page:
    // texts, quantity, dates, and last the name, which must not be blank.
    if (!CRecipePage::OnKillActive() || !TakeAmount(IDC_RECIPE_QTY, m_qty))
        return FALSE;
    if (!m_in->KillFocusDate() || !m_out->KillFocusDate())
        return FALSE;
    m_dateIn = m_in->GetDate();
    m_dateOut = m_out->GetDate();
    return !m_strName.trimmed().isEmpty();
}

BEGIN_MESSAGE_MAP(CRecipeEntryDialog, CRecipePage)
ON_CONTROL(EN_DOTS_BUTTON, IDC_RECIPE_ENTRY_ITEM, OnEntityDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_RECIPE_ENTRY_ITEM, OnEntityTake)
ON_CONTROL(EN_DOTS_BUTTON, IDC_RECIPE_ENTRY_AGENT, OnAgentDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_RECIPE_ENTRY_AGENT, OnAgentTake)
END_MESSAGE_MAP()

CRecipeEntryDialog::CRecipeEntryDialog()
    : CRecipePage(IDD_RECIPE_ENTRY_PAGE), m_entity(std::make_unique<CEditWithDots>()),
      m_agent(std::make_unique<CEditWithDots>())
{}
CRecipeEntryDialog::~CRecipeEntryDialog() = default;

void CRecipeEntryDialog::DoDataExchange(CDataExchange* pDX)
{
    // Just the tag goes through the data exchange. Component and agent are kept as ids behind
    // their fields, and the two amounts go through ShowAmount and TakeAmount.
    DDX_Text(pDX, IDC_RECIPE_ENTRY_TAG, m_strTag);
    DDV_MaxChars(pDX, m_strTag, 50);
}

BOOL CRecipeEntryDialog::OnInitDialog()
{
    CRecipePage::OnInitDialog();
    // Both fields are attached before showEntity and showAgent write the names into them.
    m_entity->SubclassDlgItem(IDC_RECIPE_ENTRY_ITEM, this);
    m_agent->SubclassDlgItem(IDC_RECIPE_ENTRY_AGENT, this);
    ShowAmount(IDC_RECIPE_ENTRY_QTY, m_qty);
    ShowAmount(IDC_RECIPE_ENTRY_RATIO, m_ratio);
    showEntity();
    showAgent();
    return TRUE;
}

void CRecipeEntryDialog::showEntity()
{
    // The field shows the name of m_nEntityID, so whatever was typed before a pick is replaced. OK
    // follows the id and not the text.
    recipedialogs::showName(*m_entity, ElementNameOf(etEntity, m_nEntityID));
    // An entry names its component.
    if (CWnd* ok = m_pSheet ? m_pSheet->GetDlgItem(IDOK) : nullptr)
        ok->EnableWindow(m_nEntityID != 0);
}

void CRecipeEntryDialog::showAgent()
{
    recipedialogs::showName(*m_agent, ElementNameOf(etAgent, m_nAgentID));
}

void CRecipeEntryDialog::OnEntityDots()
{
    if (PickElement(etEntity, m_nEntityID, false))
        showEntity();
}

void CRecipeEntryDialog::OnEntityTake()
{
    // Runs when the field gives up its text. An unmodified field still holds the name showName put
    // there and needs no search.
    if (m_entity->edit()->isModified() && PickElementLike(etEntity, m_entity->edit()->text(), m_nEntityID))
        showEntity();
}

void CRecipeEntryDialog::OnAgentDots()
{
    if (PickElement(etAgent, m_nAgentID, false))
        showAgent();
}

void CRecipeEntryDialog::OnAgentTake()
{
    if (m_agent->edit()->isModified() && PickElementLike(etAgent, m_agent->edit()->text(), m_nAgentID))
        showAgent();
}

void CRecipeEntryDialog::TakeTypedNames()
{
    // Turns typed text into ids for both fields. Each handler does nothing when its field was not
    // edited.
    OnEntityTake();
    OnAgentTake();
}

BOOL CRecipeEntryDialog::OnKillActive()
{
    // Names come first: a component typed just before OK has no id yet, and the test of
    // m_nEntityID at the end would see the old one. The component is required, while the agent may
    // stay 0.
    TakeTypedNames();
    return CRecipePage::OnKillActive() && TakeAmount(IDC_RECIPE_ENTRY_QTY, m_qty)
           && TakeAmount(IDC_RECIPE_ENTRY_RATIO, m_ratio) && m_nEntityID != 0;
}

// ---- the window ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRecipesDialog, CHCDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNewRecipe)
ON_BN_CLICKED(ID_LIST_CHANGE, OnEditRecipe)
ON_BN_CLICKED(ID_LIST_DELETE, OnDeleteRecipe)
ON_BN_CLICKED(recipedialogs::ID_NEW_ENTRY, OnNewEntry)
ON_BN_CLICKED(recipedialogs::ID_EDIT_ENTRY, OnEditEntry)
ON_BN_CLICKED(recipedialogs::ID_DELETE_ENTRY, OnDeleteEntry)
END_MESSAGE_MAP()

CRecipesDialog::CRecipesDialog(long entityId) : CHCDialog(IDD_RECIPES), m_nEntityID(entityId)
{
    m_recipes = GetEntityRecipes(entityId);
    m_recipes->ExternalAddRef(); // the cache may let the collection go while the window shows it
}

CRecipesDialog::~CRecipesDialog()
{
    // Gives back the reference taken in the constructor; the two must stay paired.
    m_recipes->ExternalRelease();
}

QTreeWidget* CRecipesDialog::recipes() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_RECIPES_LIST));
}

QTreeWidget* CRecipesDialog::entries() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_RECIPES_ENTRIES));
}

BOOL CRecipesDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    CNode* entity = CElementRegistry::GetEntityNode(m_nEntityID);
    const QString name = entity ? entity->m_name : QString();
    const QString unit = entity ? UnitShortName(EntityEffectiveUnitID(entity)) : QString();
    // Both texts are put in by one arg call, so a "%2" that happens to stand in the item's name is
    // not replaced by the unit. An item without a node gives two empty texts.
    SetWindowText(CResources::LoadString(recipedialogs::IDS_RECIPES_TITLE).arg(name, unit));
    QTreeWidget* r = reflist::Setup(this, IDC_RECIPES_LIST, IDS_RECIPE_COLUMNS);
    QTreeWidget* e = reflist::Setup(this, IDC_RECIPES_ENTRIES, recipedialogs::IDS_ENTRY_COLUMNS);
    r->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    for (int c = 1; c < 4; ++c)
        e->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // The component column gets two fifths and the next two one fifth each: a width of 500 gives
    // 200, 100 and 100, which leaves 100 for the ratio.
    const int w = e->width() / 5;
    for (int c = 0; c < 3; ++c)
        e->setColumnWidth(c, c == 0 ? 2 * w : w);
    // Connected before fillRecipes, so that the first selection already goes this way. The order
    // matters: the entries must be those of the new recipe before the buttons are set from the
    // selected entry.
    QObject::connect(r, &QTreeWidget::itemSelectionChanged, r, [this] {
        fillEntries();
        updateTotal();
        UpdateControls();
    });
    QObject::connect(e, &QTreeWidget::itemSelectionChanged, e, [this] { UpdateControls(); });
    // A double click calls the handler directly, whatever the state of the button. OnEditRecipe
    // and OnEditEntry therefore have the right checked in their save callbacks.
    QObject::connect(r, &QTreeWidget::itemDoubleClicked, r, [this] { OnEditRecipe(); });
    reflist::PostListKeys(r, this);
    QObject::connect(e, &QTreeWidget::itemDoubleClicked, e, [this] { OnEditEntry(); });
    fillRecipes();
    r->resizeColumnToContents(0);
    r->resizeColumnToContents(1);
    UpdateControls();
    return TRUE;
}

void CRecipesDialog::setRecipeRow(QTreeWidgetItem* row, const CRecipe& recipe)
{
    row->setText(0, recipe.m_name);
    row->setText(1, extFormatQuant(recipe.m_qty, false));
    row->setText(2, recipe.m_memo);
    row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

void CRecipesDialog::fillRecipes()
{
    QTreeWidget* r = recipes();
    r->clear();
    // An id for which no recipe is found gets no row, so row numbers need not match positions in
    // m_ids. Lookups go by the id kept in the row.
    for (LONG id : m_recipes->m_ids)
        if (CRecipe* recipe = GetRecipe(id))
            setRecipeRow(reflist::Append(r, {}, id, recipedialogs::kRecipeImage), *recipe);
    if (r->topLevelItemCount())
        reflist::Select(r, 0);
    // Called directly because an item without recipes selects no row. The entries must still be
    // emptied and the total shown as zero.
    fillEntries();
    updateTotal();
}

CRecipe* CRecipesDialog::selectedRecipe() const
{
    // Looks the recipe up by id each time instead of keeping a pointer. Null means that nothing is
    // selected or the recipe is not found, and the callers test for it.
    const long id = reflist::SelectedId(recipes());
    return id ? GetRecipe(id) : nullptr;
}

void CRecipesDialog::setEntryRow(QTreeWidgetItem* row, long entityId, const COleCurrency& qty, const COleCurrency& ratio)
{
    // A component that is not found leaves name, unit and picture empty, but the row keeps its
    // quantity and ratio and can still be selected.
    CNode* component = CElementRegistry::GetEntityNode(entityId);
    row->setText(0, component ? component->m_name : QString());
    row->setText(1, component ? UnitShortName(EntityEffectiveUnitID(component)) : QString());
    row->setText(2, extFormatQuant(recipedialogs::orZero(qty), false));
    row->setText(3, CCrcPattern::FormatForEditor(recipedialogs::orZero(ratio)));
    for (int c = 1; c < 4; ++c)
        row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // Components show their element pictures, which the tree's strip holds.
    row->setIcon(0, component ? extGetAppData()->GetTreeImageList().ExtractIcon(component->GetImage()) : QIcon());
}

QTreeWidgetItem* CRecipesDialog::appendEntryRow(long entryId, long entityId, const COleCurrency& qty,
                                                const COleCurrency& ratio)
{
    QTreeWidgetItem* row = reflist::Append(entries(), {}, entryId);
    setEntryRow(row, entityId, qty, ratio);
    return row;
}

void CRecipesDialog::fillEntries()
{
    QTreeWidget* e = entries();
    // Cleared before the recipe is looked up, so with no selection the entries of the former
    // recipe do not stay.
    e->clear();
    CRecipe* recipe = selectedRecipe();
    if (!recipe)
        return;
    // An entry without a component counts in the recipe but has no row.
    for (const CRecipEntry* entry : recipe->Entries())
        if (entry->m_entId)
            appendEntryRow(entry->m_id, entry->m_entId, entry->m_qty, entry->m_ratio);
    if (e->topLevelItemCount())
        reflist::Select(e, 0);
}

void CRecipesDialog::updateTotal()
{
    // The sum comes from the recipe and not from the rows, so an entry without a component, which
    // has no row, is still in it. No recipe shows zero.
    CRecipe* recipe = selectedRecipe();
    SetDlgItemText(IDC_BOLD_CAPTION,
                   CCrcPattern::FormatForEditor(recipe ? recipe->SumEntryQty() : COleCurrency()) + QLatin1Char(' '));
}

void CRecipesDialog::UpdateControls()
{
    // A read-only book settles the matter without asking for the item's right. The right belongs
    // to the item and covers its recipes and entries alike.
    const bool right = !extIsReadOnly() && [&] {
        CAclCheckRights rights;
        rights.Type = etEntity;
        rights.ID = m_nEntityID;
        return rights.IsEnabled(kRecipesRight, false);
    }();
    const bool recipe = reflist::SelectedId(recipes()) != 0;
    const bool entry = reflist::SelectedId(entries()) != 0;
    // The entry buttons need no test of the recipe, since entries are listed only for a selected
    // recipe.
    const std::pair<UINT, bool> states[] = {{ID_LIST_ADD, right},
                                            {ID_LIST_CHANGE, right && recipe},
                                            {ID_LIST_DELETE, right && recipe},
                                            {recipedialogs::ID_NEW_ENTRY, right && recipe},
                                            {recipedialogs::ID_EDIT_ENTRY, right && entry},
                                            {recipedialogs::ID_DELETE_ENTRY, right && entry}};
    for (auto [id, on] : states)
        if (CWnd* w = GetDlgItem(int(id)))
            w->EnableWindow(on);
}

bool CRecipesDialog::mayChange() const
{
    // The gate before each write and deletion in this window. The book is asked first, then the
    // recipes right on the item.
    if (!CanChangeBook())
        return false;
    CAclCheckRights rights;
    rights.Type = etEntity;
    rights.ID = m_nEntityID;
    return rights.IsEnabled(kRecipesRight, true);
}

void CRecipesDialog::OnNewRecipe()
{
    CRecipeItemDialog page;
    RECIPE_INFO record;
    // Called from the sheet, possibly several times if a write fails. record lives outside the
    // callback because its ID is needed once the sheet has closed.
    page.m_save = [&] {
        if (!mayChange())
            return false;
        // Starts from an empty record each time, so nothing from a refused attempt, an ID least of
        // all, is carried into the next.
        record = RECIPE_INFO();
        record.EntID = m_nEntityID;
        record.Name = page.m_strName.left(50);
        record.Tag = page.m_strTag.left(50);
        record.Memo = page.m_strMemo.left(255);
        record.Qty = COleVariant(recipedialogs::orZero(page.m_qty));
        record.DateIn = ItemsDateValue(page.m_dateIn);
        record.DateOut = ItemsDateValue(page.m_dateOut);
        return record.DB_Save();
    };
    if (!recipedialogs::runSheet(recipedialogs::sheetCaption(recipedialogs::IDS_RECIPE_CAPTION, 0), {&page}))
        return;
    // From here on the recipe is stored. The cached object takes its values from the record, with
    // the texts as cut for the database, and the item's collection gets the id so that fillRecipes
    // would list it too.
    CRecipe* recipe = GetOrCreateRecipe(record.ID);
    recipe->SetFromInfo(record);
    m_recipes->m_ids.push_back(record.ID);
    setRecipeRow(reflist::Append(recipes(), {}, record.ID, recipedialogs::kRecipeImage), *recipe);
    // Selecting the new row runs the selection handler, which empties the entries and sets the
    // total for the new recipe.
    reflist::SelectId(recipes(), record.ID);
    UpdateControls();
}

void CRecipesDialog::OnEditRecipe()
{
    QTreeWidget* r = recipes();
    CRecipe* recipe = selectedRecipe();
    if (!recipe)
        return;
    CRecipeItemDialog page;
    page.m_nID = recipe->m_id;
    page.m_strName = recipe->m_name;
    page.m_strTag = recipe->m_tag;
    page.m_strMemo = recipe->m_memo;
    page.m_qty = recipe->m_qty;
    page.m_dateIn = recipe->m_dateIn;
    page.m_dateOut = recipe->m_dateOut;
    // The second page edits the parameters of this recipe, addressed by its kind and id. A new
    // recipe has no id to address them by, so OnNewRecipe shows one page.
    CParamsPP params;
    params.m_list.m_key = FullElementType{ElementType(recipedialogs::kRecipeKind), recipe->m_id, 0};
    params.m_list.m_bReadOnly = extIsReadOnly();
    params.m_strCaption = recipe->m_name;
    // Stays false when OK changed none of the recipe's own fields, for example when the user
    // worked just on the parameters. The row then needs no new text.
    bool written = false;
    page.m_save = [&] {
        const COleCurrency qty = recipedialogs::orZero(page.m_qty);
        // With nothing changed the callback succeeds without a rights check or a write. Amounts
        // and dates are compared by value, so null and zero count as the same.
        if (page.m_strName == recipe->m_name && page.m_strTag == recipe->m_tag && page.m_strMemo == recipe->m_memo
            && recipedialogs::sameMoney(qty, recipe->m_qty) && recipedialogs::sameDate(page.m_dateIn, recipe->m_dateIn)
            && recipedialogs::sameDate(page.m_dateOut, recipe->m_dateOut))
            return true;
        if (!mayChange())
            return false;
        // The new values go into the cached recipe first, because Save writes the object itself.
        // This differs from the entries, where the cache follows the write.
        recipe->SetName(page.m_strName);
        recipe->SetTag(page.m_strTag);
        recipe->SetMemo(page.m_strMemo);
        recipe->SetQty(qty);
        recipe->m_dateIn = page.m_dateIn;
        recipe->m_dateOut = page.m_dateOut;
        recipe->m_modified = true;
        // A refused write leaves the cached recipe with the new values, still modified.
        written = recipe->Save();
        return written;
    };
    if (!recipedialogs::runSheet(recipedialogs::sheetCaption(recipedialogs::IDS_RECIPE_CAPTION, recipe->m_id),
                                 {&page, &params})
        || !written)
        return;
    // The sheet is modal, so the row selected now is still the one that was opened.
    setRecipeRow(r->topLevelItem(reflist::SelectedRow(r)), *recipe);
}

void CRecipesDialog::OnDeleteRecipe()
{
    QTreeWidget* r = recipes();
    // Row and id are taken before the message and the deletion, while the selection still points
    // at the recipe.
    const int row = reflist::SelectedRow(r);
    const long id = reflist::SelectedId(r);
    if (id == 0 || !mayChange())
        return;
    if (AfxMessageBox(recipedialogs::IDS_DELETE_RECIPE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Removal goes through the item's collection, so m_ids and the window agree afterwards.
    if (!m_recipes->RemoveRecipe(id))
        return;
    reflist::RemoveRow(r, row);
    // Called directly for the case where the last recipe goes: nothing is selected then, and
    // entries and total must be emptied.
    fillEntries();
    updateTotal();
    UpdateControls();
}

void CRecipesDialog::OnNewEntry()
{
    CRecipe* recipe = selectedRecipe();
    if (!recipe)
        return;
    CRecipeEntryDialog page;
    RECIPENTRY_INFO record;
    page.m_save = [&] {
        if (!mayChange())
            return false;
        record = RECIPENTRY_INFO();
        record.RecipeID = recipe->m_id;
        record.EntID = page.m_nEntityID;
        record.AgID = page.m_nAgentID;
        // Empty amounts are stored as zero, not as null, and the row added below shows the same
        // zero.
        record.Qty = COleVariant(recipedialogs::orZero(page.m_qty));
        record.Ratio = COleVariant(recipedialogs::orZero(page.m_ratio));
        record.Tag = page.m_strTag.left(50);
        return record.DB_Save();
    };
    // Cancel ends here with recipe and rows untouched, as the callback writes nothing outside
    // record and the database.
    if (!recipedialogs::runSheet(recipedialogs::sheetCaption(recipedialogs::IDS_ENTRY_CAPTION, 0), {&page}))
        return;
    recipe->RemoveAllEntries(); // read again with the new entry on next use
    // The row is added by hand, which leaves the other rows alone. The total below needs the
    // entries again and so includes the new one.
    appendEntryRow(record.ID, record.EntID, recipedialogs::orZero(page.m_qty), recipedialogs::orZero(page.m_ratio));
    reflist::SelectId(entries(), record.ID);
    updateTotal();
    UpdateControls();
}

void CRecipesDialog::OnEditEntry()
{
    CRecipe* recipe = selectedRecipe();
    const int row = reflist::SelectedRow(entries());
    // The entry is found through its recipe by the row's id. The pointer is used in the callback
    // and after the sheet, so the recipe's entries must not be dropped in between, as OnNewEntry
    // does with RemoveAllEntries.
    CRecipEntry* entry = recipe ? recipe->GetEntryByID(reflist::SelectedId(entries())) : nullptr;
    if (!entry)
        return;
    CRecipeEntryDialog page;
    page.m_nEntityID = entry->m_entId;
    page.m_nAgentID = entry->m_agId;
    page.m_qty = entry->m_qty;
    page.m_ratio = entry->m_ratio;
    page.m_strTag = entry->m_tag;
    CParamsPP params;
    params.m_list.m_key = FullElementType{ElementType(recipedialogs::kRecipeEntryKind), entry->m_id, 0};
    params.m_list.m_bReadOnly = extIsReadOnly();
    bool written = false;
    page.m_save = [&] {
        const COleCurrency qty = recipedialogs::orZero(page.m_qty), ratio = recipedialogs::orZero(page.m_ratio);
        // As for a recipe, an unchanged entry is accepted without a write, and written stays
        // false.
        if (page.m_nEntityID == entry->m_entId && page.m_nAgentID == entry->m_agId
            && recipedialogs::sameMoney(qty, entry->m_qty) && recipedialogs::sameMoney(ratio, entry->m_ratio)
            && page.m_strTag == entry->m_tag)
            return true;
        if (!mayChange())
            return false;
        RECIPENTRY_INFO record;
        record.ID = entry->m_id;
        record.EntID = page.m_nEntityID;
        record.AgID = page.m_nAgentID;
        record.Qty = COleVariant(qty);
        record.Ratio = COleVariant(ratio);
        record.Tag = page.m_strTag.left(50);
        // The database comes first. A refused write leaves the cached entry with its old values,
        // and the sheet stays open with the new ones.
        if (!record.DB_Save())
            return false;
        entry->m_entId = record.EntID;
        entry->m_agId = record.AgID;
        entry->m_qty = qty;
        entry->m_ratio = ratio;
        entry->m_tag = page.m_strTag.left(50);
        written = true;
        return true;
    };
    if (!recipedialogs::runSheet(recipedialogs::sheetCaption(recipedialogs::IDS_ENTRY_CAPTION, entry->m_id),
                                 {&page, &params})
        || !written)
        return;
    // The row number was taken before the sheet opened and still fits, as no row is added or
    // removed meanwhile. The total is worked out again because the quantity may have changed.
    setEntryRow(entries()->topLevelItem(row), entry->m_entId, entry->m_qty, entry->m_ratio);
    updateTotal();
}

void CRecipesDialog::OnDeleteEntry()
{
    CRecipe* recipe = selectedRecipe();
    const int row = reflist::SelectedRow(entries());
    const long id = reflist::SelectedId(entries());
    if (!recipe || id == 0 || !mayChange())
        return;
    if (AfxMessageBox(IDS_CONFIRM_DELETE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // The recipe drops the entry together with the stored record, so updateTotal no longer counts
    // it. A failed deletion leaves row and total as they are.
    if (!recipe->DeleteEntryByID(id))
        return;
    reflist::RemoveRow(entries(), row);
    updateTotal();
    UpdateControls();
}

// ---- the tree's command -------------------------------------------------------------------------

bool ShowEntityRecipes(long entityId)
{
    CAclCheckRights rights;
    rights.Type = etEntity;
    rights.ID = entityId;
    // Looking at the recipes already needs the right, so without it the user gets a message in
    // place of the window.
    if (!rights.IsEnabled(kRecipesRight, false)) {
        AfxMessageBox(recipedialogs::IDS_NO_RECIPES_RIGHT, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The window takes its reference on the item's recipes when it is built and gives it back at
    // the end of this function.
    CRecipesDialog dlg(entityId);
    dlg.DoModal();
    return false; // the tree's item shows nothing of the recipes
}

void RegisterRecipesCommand()
{
    // Makes a second call harmless: the handler is set once.
    if (!FirstRegistration(&RegisterRecipesCommand))
        return;
    extRegisterElementKind(etEntity).treeCommands[ID_RECIPES_COMMAND] = [](long& id) {
        // Id 0 or an id without a node ends in false with no window. The type is tested before
        // ShowEntityRecipes runs, so a group brings up neither the window nor the message about
        // the right.
        CNode* node = id ? CElementRegistry::GetEntityNode(id) : nullptr;
        // Recipes belong to items, not to groups.
        return node && node->m_type >= 1001 && ShowEntityRecipes(id);
    };
}
