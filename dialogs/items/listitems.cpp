/*
 * Implements the list box and the drop-down combo box of a dialog on top of Qt widgets. The shared
 * base takes the script's calls, turns line numbers from 1 into indexes from 0, checks them and
 * picks sorted places; each item then carries out the line operations on its own widget. Lines,
 * their numbers and the selection live in the widget alone, so without a window the members return
 * neutral values or do nothing. User actions go from a Qt signal through Notify, and
 * OnControlCommand turns the notification code into a script event.
 */
#include "dialogs/items/listitems.h"

#include "dialogs/dialogdoc.h"
#include "platform/com/errorinfo.h"
#include "platform/core/archive.h"

#include <QComboBox>
#include <QListWidget>

IMPLEMENT_SERIAL(CDlgListBox, CDialogItem, 6)
IMPLEMENT_SERIAL(CDlgComboBox, CDialogItem, 6)

namespace {

// {E0968055-50DC-11D2-9614-0080480180F7}, events ...56, DlgListBox ...57
constexpr IID IID_IDlgListBox{0xe0968055, 0x50dc, 0x11d2, {0x96, 0x14, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgListBoxEvents{0xe0968056, 0x50dc, 0x11d2, {0x96, 0x14, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgListBox{0xe0968057, 0x50dc, 0x11d2, {0x96, 0x14, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {39EF46A3-74ED-11D2-9654-0080480180F7}, events ...A4, DlgComboBox ...A5
constexpr IID IID_IDlgComboBox{0x39ef46a3, 0x74ed, 0x11d2, {0x96, 0x54, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgComboBoxEvents{0x39ef46a4, 0x74ed, 0x11d2, {0x96, 0x54, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgComboBox{0x39ef46a5, 0x74ed, 0x11d2, {0x96, 0x54, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// Both event interfaces use number 1 for OnSelChanged; the combo box has no double-click event.
enum : DISPID { evOnSelChanged = 1, evOnDblClick = 2 };

const DispatchMap* listEvents()
{
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid.
    static const DispatchMap* m = [] {
        auto* e = new DispatchMap(QStringLiteral("IDlgListBoxEvents"), IID_IDlgListBoxEvents);
        e->addEvent(QStringLiteral("OnSelChanged"), evOnSelChanged);
        e->addEvent(QStringLiteral("OnDblClick"), evOnDblClick);
        return e;
    }();
    return m;
}

const DispatchMap* comboEvents()
{
    static const DispatchMap* m = [] {
        auto* e = new DispatchMap(QStringLiteral("IDlgComboBoxEvents"), IID_IDlgComboBoxEvents);
        e->addEvent(QStringLiteral("OnSelChanged"), evOnSelChanged);
        return e;
    }();
    return m;
}

// The number a script attaches to a line is kept as item data under this role, in both widgets.
constexpr int kParamRole = Qt::UserRole;

} // namespace

// ---- shared ----

void CDlgListBase::Serialize(CArchive& ar)
{
    // The base record comes first, in storing and in loading. No lines are written here, so a
    // script has to fill the list each time the dialog runs.
    CDialogItem::Serialize(ar);
    SerializeReserved(ar, 5);
}

// Changes style bits only and moves no line. The order takes effect through sortedPlace(), which
// reads the sort style whenever a line is added without a position.
void CDlgListBase::SetSorted(bool on)
{
    RequireDesign();
    setStyleBits(sortStyle() | sortExtra(), on);
}

// The result is -1 both without a window and without a selection; index 0 is reported as 1.
LONG CDlgListBase::GetSelectedItem()
{
    if (!m_hWnd)
        return -1;
    const int i = currentLine();
    return i < 0 ? -1 : LONG(i + 1);
}

void CDlgListBase::SetSelectedItem(LONG item)
{
    // Numbers below 1 clear the selection, and so do numbers past the end, because both
    // setCurrentLine versions treat them as no line. With 5 lines, 3 selects index 2, while 0 and
    // 9 select nothing.
    if (m_hWnd)
        setCurrentLine(item < 1 ? -1 : int(item - 1));
}

void CDlgListBase::Clear()
{
    if (m_hWnd)
        clearLines();
}

// Finds the index before the first line that sorts after the text, ignoring case, or the end when
// there is none or the box is unsorted. Equal lines keep their order of arrival: "b" added to "a",
// "B", "c" gets index 2. The scan expects sorted lines; a line added at an explicit position can
// break that order.
int CDlgListBase::sortedPlace(const QString& text) const
{
    const int n = lineCount();
    if (!HasStyle(sortStyle()))
        return n;
    for (int i = 0; i < n; ++i)
        if (QString::compare(text, lineText(i), Qt::CaseInsensitive) < 0)
            return i;
    return n;
}

// Returns the new line's number from 1, or 0 when there is no window or the position is out of
// range.
LONG CDlgListBase::AddItem(const QString& text, const COleVariant& item)
{
    if (!m_hWnd)
        return 0;
    const bool hasPosition = !(item.vt == VT_ERROR && item.scode == DISP_E_PARAMNOTFOUND);
    if (hasPosition) {
        COleVariant pos;
        if (HRESULT hr = VariantChangeType(&pos, const_cast<COleVariant*>(&item), 0, VT_I4); FAILED(hr))
            throw COleDispatchException::fromScode(hr, QStringLiteral("Type mismatch"));
        const int n = lineCount();
        // Position 0 means the end. With 3 lines, 0 and 4 both append and return 4, 1 inserts at
        // the top, and 5 or -1 is refused.
        const int at = pos.lVal == 0 ? n : int(pos.lVal - 1);
        if (at < 0 || at > n)
            return 0;
        // An explicit position overrides the sort style, and this path returns without selecting
        // the line, whatever selectsAdded() says.
        insertLine(at, text);
        return LONG(at + 1);
    }
    const int at = sortedPlace(text);
    insertLine(at, text);
    if (selectsAdded())
        setCurrentLine(at);
    return LONG(at + 1);
}

// A number out of range is ignored here, whereas the text and parameter members raise an error for
// it.
void CDlgListBase::RemoveItem(LONG item)
{
    if (m_hWnd && item >= 1 && item <= lineCount())
        removeLine(int(item - 1));
}

// Has to run before lineText, lineParam or setLineParam: the list box versions use the item at the
// index without a null test. Callers test the window first, so a dialog that is not running yields
// an empty result and no error.
void CDlgListBase::checkLine(LONG item) const
{
    if (item < 1 || item > lineCount())
        ThrowDialogError(DLG_E_BAD_ARGUMENT);
}

QString CDlgListBase::GetItemText(LONG item)
{
    if (!m_hWnd)
        return QString();
    checkLine(item);
    return lineText(int(item - 1));
}

LONG CDlgListBase::GetItemParam(LONG item)
{
    if (!m_hWnd)
        return 0;
    checkLine(item);
    return lineParam(int(item - 1));
}

void CDlgListBase::SetItemParam(LONG item, LONG value)
{
    if (!m_hWnd)
        return;
    checkLine(item);
    setLineParam(int(item - 1), value);
}

// ---- list box ----

CDlgListBox::CDlgListBox()
{
    m_dwStyle |= WS_VSCROLL_ | WS_BORDER_ | LBS_NOTIFY_ | LBS_NOINTEGRALHEIGHT_;
    m_dwExStyle |= WS_EX_CLIENTEDGE_;
    // The same interface id as in the map from listEvents().
    AddConnectionPoint(IID_IDlgListBoxEvents);
}

const DialogKindInfo& CDlgListBox::kindInfo()
{
    // Holds the map functions, not the maps, so each map is built when it is first asked for.
    static const DialogKindInfo info{u"DlgListBox", CLSID_DlgListBox, &CDlgListBox::dispatchMap, &listEvents};
    return info;
}

const DispatchMap& CDlgListBox::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgListBox"), IID_IDlgListBox, &DialogControlMap());
        using I = CDlgListBase;
        // The numbers are the dispatch ids of the members, and the combo box numbers its own
        // differently: AddItem is 5 here and 6 there. optional(1) lets a script leave out Item,
        // which AddItem recognises by DISP_E_PARAMNOTFOUND.
        DispatchMapBuilder<I>(m)
            .property(u"Sorted", 1, &I::GetSorted, &I::SetSorted)
            .readOnly(u"Count", 2, &I::GetCount)
            .property(u"SelectedItem", 3, &I::GetSelectedItem, &I::SetSelectedItem)
            .method(u"Clear", 4, &I::Clear)
            .method(u"AddItem", 5, &I::AddItem, {u"Text", u"Item"})
            .optional(1)
            .method(u"RemoveItem", 6, &I::RemoveItem, {u"Item"})
            .readOnly(u"ItemText", 7, &I::GetItemText, {u"Item"})
            .property(u"ItemParam", 8, &I::GetItemParam, &I::SetItemParam, {u"Item"});
        return m;
    }();
    return map;
}

void CDlgListBox::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgListBox, CLSID_DlgListBox, IID_IDlgListBoxEvents);
}

CDialogItem* CDlgListBox::Clone() const
{
    return CloneItem(*this);
}

QListWidget* CDlgListBox::list() const
{
    // Null while there is no control. Of the line functions only lineCount() tests for that; the
    // others rely on the base having checked m_hWnd.
    return qobject_cast<QListWidget*>(m_hWnd);
}

QWidget* CDlgListBox::CreateControl(QWidget* parent)
{
    m_dwStyle |= LBS_NOTIFY_;
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The lambdas capture this item, and the connections last as long as the widget, so the item
    // must not go away while the widget can still signal.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this] { Notify(NC_SELCHANGE); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] { Notify(NC_DBLCLK); });
    return PlaceControl(list);
}

bool CDlgListBox::OnControlCommand(WORD code)
{
    if (code == NC_SELCHANGE) {
        FireEvent(evOnSelChanged);
        return true;
    }
    if (code == NC_DBLCLK) {
        FireEvent(evOnDblClick);
        return true;
    }
    return false;
}

int CDlgListBox::lineCount() const
{
    return list() ? list()->count() : 0;
}
QString CDlgListBox::lineText(int i) const
{
    return list()->item(i)->text();
}
LONG CDlgListBox::lineParam(int i) const
{
    return LONG(list()->item(i)->data(kParamRole).toInt());
}
void CDlgListBox::setLineParam(int i, LONG value)
{
    list()->item(i)->setData(kParamRole, int(value));
}

void CDlgListBox::insertLine(int i, const QString& text)
{
    auto* line = new QListWidgetItem(text);
    line->setData(kParamRole, 0);
    // Blocks the signals of the widget, not those of its model, so the view still updates. The
    // widget owns the line once it is inserted.
    const QSignalBlocker quiet(list());
    list()->insertItem(i, line);
}

void CDlgListBox::removeLine(int i)
{
    // Removing the selected line changes the selection, which would otherwise reach the script as
    // OnSelChanged.
    const QSignalBlocker quiet(list());
    // takeItem() hands the line over to the caller, so it has to be deleted here.
    delete list()->takeItem(i);
}

void CDlgListBox::clearLines()
{
    const QSignalBlocker quiet(list());
    list()->clear();
}

int CDlgListBox::currentLine() const
{
    // Asks for the selection and not the current row, because in Qt a row can be current without
    // being selected.
    const QList<QListWidgetItem*> selected = list()->selectedItems();
    return selected.isEmpty() ? -1 : list()->row(selected.front());
}

void CDlgListBox::setCurrentLine(int i)
{
    // Selection by a script is not the user's: no OnSelChanged.
    const QSignalBlocker quiet(list());
    if (i < 0 || i >= list()->count()) {
        // Selection and current row are separate states in Qt, so both are reset.
        list()->clearSelection();
        list()->setCurrentRow(-1);
    } else {
        list()->setCurrentRow(i);
    }
}

// ---- combo box ----

CDlgComboBox::CDlgComboBox()
{
    m_dwStyle |= WS_VSCROLL_ | CBS_DROPDOWNLIST_;
    AddConnectionPoint(IID_IDlgComboBoxEvents);
}

const DialogKindInfo& CDlgComboBox::kindInfo()
{
    static const DialogKindInfo info{u"DlgComboBox", CLSID_DlgComboBox, &CDlgComboBox::dispatchMap, &comboEvents};
    return info;
}

const DispatchMap& CDlgComboBox::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgComboBox"), IID_IDlgComboBox, &DialogControlMap());
        using I = CDlgListBase;
        using C = CDlgComboBox;
        // The builder changes type along the way because ComboContents and ShowDropDown are
        // members of the combo box and the rest belong to the base. All of them add to the same
        // map.
        DispatchMapBuilder<I>(m)
            .property(u"Sorted", 1, &I::GetSorted, &I::SetSorted)
            .readOnly(u"Count", 2, &I::GetCount)
            .property(u"SelectedItem", 3, &I::GetSelectedItem, &I::SetSelectedItem);
        DispatchMapBuilder<C>(m).property(u"ComboContents", 4, &C::GetComboContents, &C::SetComboContents);
        DispatchMapBuilder<I>(m)
            .method(u"Clear", 5, &I::Clear)
            .method(u"AddItem", 6, &I::AddItem, {u"Text", u"Item"})
            .optional(1)
            .method(u"RemoveItem", 7, &I::RemoveItem, {u"Item"});
        DispatchMapBuilder<C>(m).method(u"ShowDropDown", 8, &C::ShowDropDown);
        DispatchMapBuilder<I>(m)
            .readOnly(u"ItemText", 9, &I::GetItemText, {u"Item"})
            .property(u"ItemParam", 10, &I::GetItemParam, &I::SetItemParam, {u"Item"});
        return m;
    }();
    return map;
}

void CDlgComboBox::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgComboBox, CLSID_DlgComboBox, IID_IDlgComboBoxEvents);
}

CDialogItem* CDlgComboBox::Clone() const
{
    return CloneItem(*this);
}

QComboBox* CDlgComboBox::combo() const
{
    return qobject_cast<QComboBox*>(m_hWnd);
}

QWidget* CDlgComboBox::CreateControl(QWidget* parent)
{
    m_dwStyle |= WS_VSCROLL_;
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    // Qt emits activated only for a choice by the user, so a script's change raises no event. It
    // is also emitted when the user picks the line that is already current, so OnSelChanged does
    // not prove a change.
    QObject::connect(box, QOverload<int>::of(&QComboBox::activated), box, [this] { Notify(NC_SELENDOK); });
    // Has to come before the resize, which starts from the height set here: 120 with a size hint
    // of 24 becomes 24, while 18 stays 18.
    PlaceControl(box);
    // The rectangle's height includes the drop-down list; the closed box is one line high.
    box->resize(box->width(), std::min(box->height(), box->sizeHint().height()));
    return box;
}

bool CDlgComboBox::OnControlCommand(WORD code)
{
    if (code != NC_SELENDOK)
        return false;
    FireEvent(evOnSelChanged);
    return true;
}

int CDlgComboBox::lineCount() const
{
    return combo() ? combo()->count() : 0;
}
QString CDlgComboBox::lineText(int i) const
{
    return combo()->itemText(i);
}
LONG CDlgComboBox::lineParam(int i) const
{
    return LONG(combo()->itemData(i, kParamRole).toInt());
}
void CDlgComboBox::setLineParam(int i, LONG value)
{
    combo()->setItemData(i, int(value), kParamRole);
}

void CDlgComboBox::insertLine(int i, const QString& text)
{
    const QSignalBlocker quiet(combo());
    // Read before the insertion, because a QComboBox makes the first line put into an empty box
    // current. With index 2 current, inserting at 1 moves it to 3, and inserting at 3 leaves it at
    // 2.
    const int current = combo()->currentIndex();
    combo()->insertItem(i, text, 0);
    // A new line selects nothing: the selection stays where it was (or nowhere).
    combo()->setCurrentIndex(current < 0 ? -1 : (current >= i ? current + 1 : current));
}

void CDlgComboBox::removeLine(int i)
{
    // Qt picks a new current index itself when the current line is removed; the blocker keeps that
    // change silent.
    const QSignalBlocker quiet(combo());
    combo()->removeItem(i);
}

void CDlgComboBox::clearLines()
{
    const QSignalBlocker quiet(combo());
    combo()->clear();
}

int CDlgComboBox::currentLine() const
{
    return combo()->currentIndex();
}

void CDlgComboBox::setCurrentLine(int i)
{
    const QSignalBlocker quiet(combo());
    // Index -1 leaves the box without a current line.
    combo()->setCurrentIndex(i >= 0 && i < combo()->count() ? i : -1);
}

// Joins the lines in their present order with '|'; the numbers attached to them are not included.
// Without a window lineCount() is 0 and the result is empty.
QString CDlgComboBox::GetComboContents()
{
    QString text;
    for (int i = 0; i < lineCount(); ++i) {
        if (!text.isEmpty())
            text += u'|';
        text += lineText(i);
    }
    return text;
}

void CDlgComboBox::SetComboContents(const QString& text)
{
    if (!m_hWnd)
        return;
    // The old lines go together with their attached numbers and the selection; the new ones start
    // with 0 and none is selected.
    clearLines();
    // Each part is placed on its own, so "c|a|b" becomes a, b, c in a sorted box and keeps its
    // order in an unsorted one. Empty parts count as lines: "a||b" makes three.
    for (const QString& part : text.split(u'|'))
        insertLine(sortedPlace(part), part);
}

void CDlgComboBox::ShowDropDown()
{
    if (combo())
        combo()->showPopup();
}
