/*
 * Shows an element's facts in a list and runs the add, change, rename and delete commands on them,
 * for the facts page and, through the free functions, for other windows. The CFacts collection
 * holds the key, the date and the loaded facts; a row carries just the fact's id, by which the
 * object is found again. Key and date are set first, then InitList attaches the control and fills
 * it; a later change of either needs Reload. A command returns true when it changed something,
 * after dropping the element's cached facts, and the page then turns Cancel into Close.
 */
#include "program/items/factlist.h"

#include "base/controls/datecombo.h"
#include "data/session/datasource.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/changerights.h"
#include "program/items/elementfacts.h"
#include "program/shell/ids.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QTreeWidget>

namespace {

// The sort of all fact lists of the run, apart from the parameter lists'.
struct FactListSort {
    ValueListSort sort;
};

ValueListSort& factSort()
{
    return zemState<FactListSort>().sort;
}

// The fact id that Fill and NewFact store in the row's first column; 0 stands for no row.
long rowId(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

} // namespace

FactShape ShapeOf(const CFact& fact)
{
    // The fact's m_refId becomes the shape's root, the name under which the dialogs know it.
    return {fact.m_id, (unsigned short)fact.m_type, fact.m_refKind, fact.m_refId, fact.m_captions};
}

bool BrowseFactHistory(CFacts& facts, CFact& fact, bool readOnly)
{
    const FactShape shape = ShapeOf(fact);
    // PARAM_INFO words the type, so the caption reads like the type column that showRow fills.
    // Both texts go in with a single arg call, so a "%2" inside a fact's name is not replaced.
    const QString caption = QStringLiteral("%1 (%2)").arg(fact.m_name, [&] {
        PARAM_INFO info;
        info.Type = shape.type;
        info.RefKind = shape.refKind;
        info.RefExtra = shape.root;
        info.CreateTypeText();
        return info.TypeText;
    }());
    CFactHistoryDialog dlg(facts.m_key, shape, readOnly, caption);
    dlg.DoModal();
    // The result of DoModal does not matter: values are written while the dialog is open, so even
    // a cancelled dialog can have changed some.
    return dlg.m_bChanged;
}

// ---- the list ------------------------------------------------------------------------------------

CFactListCtrl::CFactListCtrl() : m_facts(new CFacts) {}

CFactListCtrl::~CFactListCtrl()
{
    // The collection is reference counted and the list holds the reference from its creation, so
    // it is released, not deleted.
    m_facts->ReleaseAll();
    m_facts->ExternalRelease();
}

void CFactListCtrl::SetKey(const FullElementType& key)
{
    // The facts read so far belong to the old key and go before it changes. The rows stay on
    // screen until Fill or Reload runs.
    m_facts->ReleaseAll();
    m_facts->m_key = key;
}

void CFactListCtrl::SetDate(const COleDateTime& date)
{
    m_facts->ReleaseAll();
    m_facts->m_date = date;
}

const COleDateTime& CFactListCtrl::Date() const
{
    return m_facts->m_date;
}

void CFactListCtrl::InitList(int id, CWnd* dialog)
{
    // Delete alone does nothing here: a fact goes only with Ctrl+Delete.
    Attach(id, dialog, factSort(),
           {{Qt::Key_Insert, Qt::NoModifier, ID_LIST_ADD},
            {Qt::Key_F2, Qt::ControlModifier, ID_RENAME},
            {Qt::Key_F2, Qt::NoModifier, ID_LIST_CHANGE},
            {Qt::Key_Delete, Qt::ControlModifier, ID_LIST_DELETE},
            {Qt::Key_Delete, Qt::NoModifier, kNoCommand}},
           ID_LIST_CHANGE);
    // Reads the facts at once, so key, date and m_onStateChange should be set before InitList.
    Fill();
}

CFact* CFactListCtrl::factOf(const QTreeWidgetItem* item) const
{
    // Searching by id avoids keeping pointers in the rows, which would dangle once ReleaseAll lets
    // the facts go.
    const long id = rowId(item);
    for (CFact* f : m_facts->m_facts)
        if (f->m_id == id)
            return f;
    return nullptr;
}

CFact* CFactListCtrl::SelectedFact() const
{
    return factOf(Selected());
}

void CFactListCtrl::showRow(QTreeWidgetItem* item, CFact* fact)
{
    const FactShape shape = ShapeOf(*fact);
    PARAM_INFO type;
    type.Type = shape.type;
    type.RefKind = shape.refKind;
    type.RefExtra = shape.root;
    type.CreateTypeText();
    SetRowTexts(item, fact->m_name, type.TypeText, FactValueText(fact->m_value, shape),
                TypeImage(shape.type, shape.refKind));
}

void CFactListCtrl::Fill()
{
    QTreeWidget* l = list();
    if (!l)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    l->clear();
    // A negative type means that no element is set: nothing is read.
    if (m_facts->m_key.Type >= 0)
        m_facts->Load();
    for (CFact* f : m_facts->m_facts) {
        QTreeWidgetItem* item = new QTreeWidgetItem(l);
        item->setData(0, Qt::UserRole, QVariant::fromValue<qint32>(f->m_id));
        showRow(item, f);
    }
    Sort();
    QGuiApplication::restoreOverrideCursor();
    // Clearing the list took the selection with it, and the state of the buttons depends on the
    // selection.
    if (m_onStateChange)
        m_onStateChange();
}

void CFactListCtrl::Reload()
{
    // Taken before Fill destroys the rows. When the fact is gone afterwards, as after a delete,
    // the loop finds no row to select.
    const long selected = rowId(Selected());
    m_facts->ReleaseAll();
    Fill();
    QTreeWidget* l = list();
    for (int i = 0; l && i < l->topLevelItemCount(); ++i)
        if (rowId(l->topLevelItem(i)) == selected)
            selectRow(l->topLevelItem(i));
}

bool CFactListCtrl::mayWrite() const
{
    // The commands ask this themselves; IsEnabled does not, so an enabled button can still end in
    // a refusal.
    return CanChangeValuesOf(m_facts->m_key.Type, kDatabaseFacts);
}

bool CFactListCtrl::IsEnabled(UINT command) const
{
    const bool row = Selected() != nullptr;
    switch (command) {
    case ID_LIST_ADD: return !m_bReadOnly && DesignAllowed(true);
    // Enabled in a read-only list too, because EditFact passes the flag on and the history then
    // opens just for viewing.
    case ID_LIST_CHANGE: return row;
    case ID_LIST_DELETE: return !m_bReadOnly && row && DesignAllowed(true);
    case ID_RENAME: return !m_bReadOnly && row && DesignAllowed(false);
    default: return false;
    }
}

bool CFactListCtrl::NewFact()
{
    if (m_bReadOnly || !DesignAllowed(true) || !mayWrite())
        return false;
    // Loaded first, because the dialog works on this collection and the new fact is added to it.
    m_facts->Load();
    CFactNewDialog dlg(*m_facts);
    if (dlg.DoModal() != IDOK)
        return false;
    // The dialog supplies the id and the definition; the object and its row are built to match,
    // without reading the list again.
    CFact* f = m_facts->AddFact();
    f->m_id = dlg.m_id;
    f->m_name = dlg.m_name;
    f->m_type = short(dlg.m_type);
    // Reference kind and root are kept for VT_I4 alone and captions for VT_BOOL alone. A reference
    // picked before the user switched to text thus leaves 0 here.
    f->m_refKind = dlg.m_type == VT_I4 ? dlg.m_refKind : 0;
    f->m_refId = dlg.m_type == VT_I4 ? dlg.m_root : 0;
    f->m_captions = dlg.m_type == VT_BOOL ? dlg.m_captions : QString();
    QTreeWidgetItem* item = new QTreeWidgetItem(list());
    item->setData(0, Qt::UserRole, QVariant::fromValue<qint32>(f->m_id));
    showRow(item, f);
    selectRow(item);
    ReleaseCachedFacts(m_facts->m_key);
    return true;
}

bool CFactListCtrl::RenameFact()
{
    if (m_bReadOnly || !DesignAllowed(false))
        return false;
    CFact* f = SelectedFact();
    if (!f)
        return false;
    CPrmRename dlg(f->m_name, f->m_id);
    // An unchanged name ends here as no change, before the rights are asked.
    if (dlg.DoModal() != IDOK || dlg.m_name == f->m_name || !mayWrite())
        return false;
    if (!FACT_INFO::DB_Rename(m_facts->m_key.Type, f->m_id, dlg.m_name))
        return false;
    // The name kept in the list is cut to 255 characters: one of 300 loses its last 45.
    f->m_name = dlg.m_name.left(255);
    showRow(Selected(), f);
    ReleaseCachedFacts(m_facts->m_key);
    return true;
}

bool CFactListCtrl::DeleteFact()
{
    if (m_bReadOnly || !DesignAllowed(true))
        return false;
    CFact* f = SelectedFact();
    if (!f || !ConfirmDelete(IDS_DELETE_FACT_ASK) || !mayWrite())
        return false;
    if (!FACT_INFO::DB_DeleteName(m_facts->m_key.Type, f->m_id))
        return false;
    Reload();
    ReleaseCachedFacts(m_facts->m_key);
    return true;
}

bool CFactListCtrl::EditFact()
{
    CFact* f = SelectedFact();
    if (!f || !BrowseFactHistory(*m_facts, *f, m_bReadOnly))
        return false;
    // Reload releases the fact objects, so f must not be used after this line.
    Reload();
    ReleaseCachedFacts(m_facts->m_key);
    return true;
}

// ---- the page ------------------------------------------------------------------------------------

bool RunFactCommand(CFactListCtrl& list, UINT id)
{
    switch (id) {
    case ID_LIST_ADD: return list.NewFact();
    case ID_LIST_CHANGE: return list.EditFact();
    case ID_LIST_DELETE: return list.DeleteFact();
    case ID_RENAME: return list.RenameFact();
    default: return false;
    }
}

void UpdateFactButtons(CWnd* page, const CFactListCtrl& list)
{
    // Commands without a button in the window are skipped, so a dialog may offer fewer of them.
    for (UINT id : std::initializer_list<UINT>{ID_LIST_ADD, ID_LIST_CHANGE, ID_LIST_DELETE, ID_RENAME})
        if (CWnd* button = page->GetDlgItem(int(id)))
            button->EnableWindow(list.IsEnabled(id));
}

bool TakeFactDate(CDateCombo& combo, CFactListCtrl& list)
{
    const COleDateTime date = combo.GetDate();
    const COleDateTime& current = list.Date();
    // The numbers are compared only for two valid dates; two null dates count as equal whatever
    // they hold. Since current refers to the list's own date, the test has to come before SetDate.
    if (date.GetStatus() == current.GetStatus()
        && (date.GetStatus() != COleDateTime::valid || DATE(date) == DATE(current)))
        return false;
    list.SetDate(date);
    list.Reload();
    if (QWidget* l = list.widget())
        l->setFocus();
    return true;
}

// The first range also catches ids between add and delete; RunFactCommand answers false for those
// it does not know.
BEGIN_MESSAGE_MAP(CFactsPP, CHCPropertyPage)
ON_COMMAND_RANGE(ID_LIST_ADD, ID_LIST_DELETE, OnCommandOf)
ON_COMMAND_RANGE(ID_RENAME, ID_RENAME, OnCommandOf)
ON_CBN_SELCHANGE(IDC_FACTS_DATE, OnDateChosen)
END_MESSAGE_MAP()

CFactsPP::CFactsPP() : CHCPropertyPage(IDD_FACTS_PAGE), m_date(std::make_unique<CDateCombo>()) {}
// Defined here because the header only declares CDateCombo, and unique_ptr needs the full type to
// delete it.
CFactsPP::~CFactsPP() = default;

BOOL CFactsPP::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, m_strCaption);
    // Set before InitList, whose Fill already calls it.
    m_list.m_onStateChange = [this] { UpdateButtons(); };
    m_list.InitList(IDC_FACTS_LIST, this);
    LockWhatThis(&m_list);
    m_date->SubclassDlgItem(IDC_FACTS_DATE, this);
    m_date->SetDate(m_list.Date());
    m_list.EnableContextMenu(1, 3);
    UpdateButtons();
    return TRUE;
}

void CFactsPP::OnDateChosen()
{
    // The combo may not be attached yet when a notification arrives.
    if (m_date->m_hWnd)
        TakeFactDate(*m_date, m_list);
}

void CFactsPP::UpdateButtons()
{
    UpdateFactButtons(this, m_list);
}

void CFactsPP::OnCommandOf(UINT id)
{
    // The change is already in the book and Cancel could not take it back, so the button becomes
    // Close.
    if (RunFactCommand(m_list, id))
        CancelToClose();
    UpdateButtons();
}
