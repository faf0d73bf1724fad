/*
 * Runs the three-column lists of named, typed values, and the text fields and selectors for the
 * references such values hold. Attach binds a list to its dialog, to a sort setting the caller
 * owns and to a key table; from then on keys, double clicks and menu choices become commands of
 * the parent, which does the work. The free functions turn a reference kind and id into text, turn
 * typed text back into an id, and open the selector of the kind. Their switches share one set of
 * kind numbers, so a change to a kind has to be followed through each of them.
 */
#include "program/items/valuelist.h"

#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "data/session/datasource.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/autonum.h"
#include "program/accounts/autonumdialogs.h"
#include "program/accounts/currency.h"
#include "program/accounts/currencydialogs.h"
#include "program/items/elementparams.h"
#include "program/items/elementpick.h"
#include "program/items/enums.h"
#include "program/items/normdialogs.h"
#include "program/items/norms.h"
#include "program/items/pricekinddialogs.h"
#include "program/items/pricelistdialogs.h"
#include "program/items/unitdialogs.h"
#include "program/items/pricecache.h"
#include "program/items/units.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Reference kinds of values named outside the element kinds: a project's form or dialog (whose
// texts the project items give under their own kind), and a norm.
constexpr long kFormItemRef = 15;
constexpr long kFormItemTexts = 14;
constexpr long kNormRef = 46;

} // namespace

// The setting is kept by pointer and written on header clicks, so it must outlive the list. Set
// m_bReadOnly before the call, because the grey background is applied here and not again. When the
// dialog lacks the control, the method stops after storing the setting and the keys.
void CValueListCtrl::Attach(int id, CWnd* dialog, ValueListSort& sort, std::vector<Key> keys, UINT doubleClick)
{
    m_sort = &sort;
    m_keys = std::move(keys);
    CWnd::Attach(dialog->GetDlgItemWidget(id));
    QTreeWidget* l = list();
    if (!l)
        return;
    CAppData* app = extGetAppData();
    l->setFont(app->GetUIFont());
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setMouseTracking(!(app->m_dwOptions & 1));
    l->setIconSize(QSize(16, 16));
    SetCaptions(IDS_VALUE_COLUMNS);
    // Every column, the value's too, sorts by its text with case counted, not by the locale.
    m_sortKinds.assign(3, SortKind::CaseText);
    // Qt's own sorting would move rows while they are being filled in, and by its own comparison;
    // the order comes from SortItemsBy instead.
    l->setSortingEnabled(false);
    // Has to follow the line above: switching sorting off also makes the header unclickable, and
    // sectionClicked would then not arrive.
    l->header()->setSectionsClickable(true);
    l->header()->setStretchLastSection(true);
    l->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // A viewport 600 wide gives 200 to each of the first two columns; one of 150 gives 50, raised
    // to 60. The last column stretches over what is left.
    const int third = std::max(60, l->viewport()->width() / 3);
    l->setColumnWidth(0, third);
    l->setColumnWidth(1, third);
    SetSortMode(sort.column, sort.ascending);
    if (m_bReadOnly) {
        QPalette p = l->palette();
        p.setColor(QPalette::Base, QColor(240, 240, 240));
        l->setPalette(p);
    }
    QObject::connect(l->header(), &QHeaderView::sectionClicked, l, [this](int column) { onHeaderClick(column); });
    QObject::connect(l, &QTreeWidget::itemSelectionChanged, l, [this] {
        if (m_onStateChange)
            m_onStateChange();
    });
    CWnd* parent = dialog;
    // Zero leaves double clicks without a command. The command is posted, not sent, so it runs
    // after Qt has finished with the click and may rebuild the list or delete the row.
    if (doubleClick)
        QObject::connect(l, &QTreeWidget::itemDoubleClicked, l,
                         [parent, doubleClick] { parent->PostMessage(WM_COMMAND, doubleClick, 0); });
}

QTreeWidgetItem* CValueListCtrl::Selected() const
{
    QTreeWidget* l = list();
    if (!l)
        return nullptr;
    const QList<QTreeWidgetItem*> items = l->selectedItems();
    return items.isEmpty() ? nullptr : items.front();
}

void CValueListCtrl::Sort()
{
    if (m_sort)
        SortItemsBy(m_sort->column, m_sort->ascending);
}

// The base class picks the new column and direction; copying them into the shared setting lets the
// next list of the kind open in the same order.
void CValueListCtrl::onHeaderClick(int column)
{
    if (!m_sort)
        return;
    OnHeaderClick(column);
    *m_sort = {SortColumn(), SortAscending()};
}

bool CValueListCtrl::PreQtEvent(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Bits such as the keypad's are dropped, so Delete on the numeric pad matches a plain Delete
    // entry. The rest must match exactly: Ctrl+Shift+Insert does not trigger an entry for
    // Ctrl+Insert.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    for (const Key& k : m_keys)
        if (k.key == key->key() && k.modifiers == mods) {
            // The key counts as handled even when nothing is posted, which is how an entry with
            // kNoCommand keeps it from the list.
            if (CWnd* parent = GetParent(); parent && k.command != kNoCommand)
                parent->PostMessage(WM_COMMAND, k.command, 0);
            return true;
        }
    return false;
}

bool CValueListCtrl::ShowContextMenu(const QPoint& screen, int designer, int plain)
{
    QTreeWidget* l = list();
    if (m_bReadOnly || !l)
        return false;
    QPoint at = screen;
    // A point outside the list is replaced by the lower left corner of the selected row, or by the
    // list's centre when no row is selected.
    if (!l->rect().contains(l->mapFromGlobal(screen))) {
        QTreeWidgetItem* item = Selected();
        at = item ? l->viewport()->mapToGlobal(l->visualItemRect(item).bottomLeft()) : l->mapToGlobal(l->rect().center());
    }
    const int sub = DesignAllowed(false) && !extIsReadOnly() ? designer : plain;
    extTrackPopupMenu(IDM_VALUES, sub, GetParent(), at, 0, false);
    return true;
}

void CValueListCtrl::EnableContextMenu(int designer, int plain)
{
    QWidget* l = widget();
    if (!l)
        return;
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(l, &QWidget::customContextMenuRequested, l, [this, l, designer, plain](const QPoint& p) {
        ShowContextMenu(l->mapToGlobal(p), designer, plain);
    });
}

void CValueListCtrl::SetRowTexts(QTreeWidgetItem* item, const QString& name, const QString& type, const QString& value,
                                 int image)
{
    item->setText(0, name);
    item->setText(1, type);
    item->setText(2, value);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setIcon(0, extGetAppData()->GetSys16ImageList().ExtractIcon(image));
}

void CValueListCtrl::selectRow(QTreeWidgetItem* item)
{
    QTreeWidget* l = list();
    if (!l || !item)
        return;
    l->setCurrentItem(item);
    item->setSelected(true);
    l->scrollToItem(item);
}

// The order of the tests decides: a reference gets 29 whatever its type, and a yes/no gets 62
// where the sum would give 11 + 6 = 17. A text, VT_BSTR = 8, gets 14.
int CValueListCtrl::TypeImage(int type, long refKind)
{
    if (refKind != 0)
        return 29;
    if (type == VT_BOOL)
        return 62;
    return type + 6;
}

// Callers can read both entries without a check: the stored text holds the captions on separate
// lines, a single line gets an empty partner, and lines past the second are dropped.
QStringList CValueListCtrl::BoolCaptions(const QString& stored)
{
    const QString text = stored.isEmpty() ? AfxLoadString(IDS_DEFAULT_CAPTIONS) : stored;
    QStringList parts = text.split(QLatin1Char('\n'));
    while (parts.size() < 2)
        parts << QString();
    return parts.mid(0, 2);
}

bool CValueListCtrl::DesignAllowed(bool admin)
{
    return extGetAppData()->m_bDesignMode && (!admin || extIsAdminMode());
}

QString ReferenceFieldText(long refKind, long id, long root)
{
    if (id == 0)
        return QString();
    switch (refKind) {
    case 2: {
        CNode* node = CElementRegistry::GetAccountNode(id);
        return node && !node->IsMissing() ? NodeCode(node) + QLatin1Char(' ') + node->m_name : QString();
    }
    case kFormItemRef: {
        // A project's form or dialog is named through the element texts of the project items.
        ELEMENT_TEXT_REQUEST request;
        request.ID = id;
        return FillElementText(kFormItemTexts, request) ? request.S[1] : QString();
    }
    case 18: return GetEnumItemName(root, id);
    case 20: return GetAutonumName(id);
    case 27: return GetPriceKindName(id);
    case 28: {
        CUnitImpl* unit = FindUnit(id);
        return unit ? unit->m_name : QString();
    }
    case 29: {
        CCurrencyImpl* currency = CCurrencyHash::GetCurrency(id);
        return currency ? currency->m_fullName : QStringLiteral("???");
    }
    case 30: return GetPriceListName(id);
    case kNormRef: return GetNormName(id);
    default: return ValueTextOf(COleVariant(LONG(id)), VT_I4, refKind, root);
    }
}

// Zero stands for both an empty text and one without a match, so a caller that must tell them
// apart tests the text first, as TakeReferenceText does.
long FindReferenceByText(long refKind, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    long id = 0;
    switch (refKind) {
    case kFormItemRef: {
        const auto& find = extAreaHook(&CTemplateFactories::findFormItemByName);
        return find && find(t, id) ? id : 0;
    }
    case 20: return FindAutonumByName(t, id) ? id : 0;
    case 27: return FindPriceKindByName(t);
    case 28: return FindUnitIdByName(t);
    case 29: return CCurrencyHash::FindByCode(t);
    case 30: return FindPriceListByName(t);
    case kNormRef: return FindNormByName(t, id) ? id : 0;
    default: break;
    }
    // Kinds 1 to 7 are passed on counted from zero, so kind 2 is searched as 1. Other kinds
    // without a case above, such as 18, cannot be found by text.
    if (refKind < 1 || refKind > 7)
        return 0;
    return FindLikeByKind(t, id, refKind - 1) ? id : 0;
}

QComboBox* ComboOf(const CWnd* dialog, int id)
{
    return qobject_cast<QComboBox*>(dialog->GetDlgItemWidget(id));
}

void ShowControl(CWnd* dialog, int id, bool on)
{
    if (CWnd* w = dialog->GetDlgItem(id)) {
        w->ShowWindow(on ? 1 : 0);
        w->EnableWindow(on);
    }
}

bool ConfirmDelete(UINT id)
{
    return AfxMessageBox(id, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}

void FillEnumValues(QComboBox* box, long enumId, long current)
{
    if (!box)
        return;
    // Emptied before the lookup, so an unknown enumeration leaves an empty box and not the values
    // shown before.
    box->clear();
    CEnum* e = FindEnum(enumId);
    if (!e)
        return;
    box->addItem(AfxLoadString(IDS_ENUM_NONE), QVariant::fromValue<qint32>(0));
    for (const CEnum::Entry& v : e->Values())
        box->addItem(v.name, QVariant::fromValue<qint32>(v.id));
    // A value the enumeration no longer has shows as none chosen, and OK leaves it as it is.
    box->setCurrentIndex(box->findData(QVariant::fromValue<qint32>(current)));
}

// With 12 as the previous id, a text naming 5 returns 5, a text naming nothing returns 12 and puts
// its text back, and blanks return 0 without touching the field.
long TakeReferenceText(QLineEdit* edit, long refKind, long root, long previous)
{
    if (!edit)
        return previous;
    if (edit->text().trimmed().isEmpty())
        return 0;
    long id = FindReferenceByText(refKind, edit->text());
    if (id == 0)
        id = previous;
    edit->setText(ReferenceFieldText(refKind, id, root));
    edit->setModified(false);
    edit->selectAll();
    edit->setFocus();
    return id;
}

// Kinds 1 to 7 and form items depend on a hook being installed; the other kinds listed have
// selectors called directly by SelectReference, so the two switches must agree.
bool CanSelectReference(long refKind)
{
    switch (refKind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: return extAreaHook(&CDocumentFactories::selectElement) != nullptr;
    case kFormItemRef: return extAreaHook(&CTemplateFactories::selectFormItem) != nullptr;
    case 20:
    case 27:
    case 28:
    case 29:
    case 30:
    case kNormRef: return true;
    default: return false;
    }
}

bool SelectReference(long refKind, long& id)
{
    if (!CanSelectReference(refKind))
        return false;
    // The selector works on a copy, so a cancelled choice leaves the caller's id as it was even if
    // the selector changed its argument.
    long chosen = id;
    bool ok = false;
    switch (refKind) {
    case kFormItemRef: ok = extRequireHook(&CTemplateFactories::selectFormItem)(chosen); break;
    case 20: ok = SelectAutonum(chosen); break;
    case 27: ok = SelectPriceKind(QString(), chosen); break;
    case 28: ok = SelectUnit(chosen); break;
    case 29: ok = CSmallCurrencyDialog::SelectCurrency(chosen, false); break;
    case 30: ok = SelectPriceList(chosen); break;
    case kNormRef: ok = SelectNorm(chosen); break;
    // Only kinds 1 to 7 get here, as the test at the top turns the others away; the selector
    // counts them from zero.
    default: {
        SELECTOR_PARAMS request;
        request.SelectedID = chosen;
        ok = extRequireHook(&CDocumentFactories::selectElement)(request, refKind - 1);
        chosen = request.SelectedID;
    }
    }
    if (ok)
        id = chosen;
    return ok;
}
