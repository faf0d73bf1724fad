/*
 * Runs a list view in two states: as a stored description (style, colours, two image lists) while
 * a dialog is designed, and as a QTreeWidget that holds rows and columns while it runs. Most
 * members ask list() first: with a window they work on the widget, without one they use the stored
 * fields or return an empty result. Serialize and CopyFrom carry the description but not the rows,
 * which last as long as the window. In the views other than the report, a QListView lies over the
 * tree and shares its model and selection. Delegates and an event filter turn the user's input
 * into script events. Scripts count rows, columns and images from 1, Qt from 0.
 */
#include "dialogs/items/listviewitem.h"

#include "base/scripteditor/vbeditids.h"
#include "base/ui/appdata.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/dialogids.h"
#include "dialogs/items/itemargs.h"
#include "dialogs/items/imagestream.h"
#include "dialogs/items/olecolor.h"
#include "platform/core/archive.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

IMPLEMENT_SERIAL(CDlgList, CDialogItem, 6)

namespace {

// {9DF9C655-6792-11D2-962F-0080480180F7}, events ...56, DlgListView ...57
constexpr IID IID_IDlgList{0x9df9c655, 0x6792, 0x11d2, {0x96, 0x2f, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgListEvents{0x9df9c656, 0x6792, 0x11d2, {0x96, 0x2f, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgListView{0x9df9c657, 0x6792, 0x11d2, {0x96, 0x2f, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The numbers run from 1 to 6 in this order and are published by listEvents, so a name put in the
// middle would renumber the events after it.
enum : DISPID { evOnSelChanged = 1, evBeforeLabelEdit, evAfterLabelEdit, evOnDblClick, evOnRClick, evOnKeyDown };

// Written in front of an image list to say that one follows; 0 says that none does. With another
// value here, lists already stored would not be recognised and the reading after them would go out
// of step.
constexpr LONG kListImageMarker = 0x26031999;
// Both roles sit in column 0 of a row: the script's own number for the row, and the image number
// counted from 0. A row that was given no image has no data under the second role.
constexpr int kParamRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

// View numbers of scripts (icons, small icons, list, report) and the style bits that hold them.
constexpr DWORD kViewStyles[4] = {0x0, 0x2, 0x3, 0x1};
// Report is view 3 for scripts but style value 1, so code compares kViewStyles[view] with this
// constant and not the view number itself.
constexpr DWORD LVS_REPORT_ = 0x1;

// Looks the two low style bits up in kViewStyles: style value 1 gives view 3, value 3 gives view
// 2. The table holds all four possible values, so the result is a valid index into it.
int ViewOfStyle(DWORD style)
{
    for (int view = 0; view < 4; ++view)
        if (kViewStyles[view] == (style & 0x3))
            return view;
    return 0;
}

// The count of selected rows at the last click, one for every list view of the context.
struct ListViewLastClick {
    // As the lists share this count, the value a list reads may come from a click in a different
    // one.
    int selected = 0;
};

// Built on the first call and kept from then on. The parameters must stay in the order in which
// the FireEvent calls pass their arguments. Cancel is a variant by reference so that a handler can
// write its answer back.
const DispatchMap* listEvents()
{
    static const DispatchMap* m = [] {
        const auto p = [](const char16_t* name, VARTYPE vt) { return DispParam{QString::fromUtf16(name), vt, {}}; };
        const VARTYPE ref = VT_VARIANT | VT_BYREF;
        auto* e = new DispatchMap(QStringLiteral("IDlgListEvents"), IID_IDlgListEvents);
        e->addEvent(QStringLiteral("OnSelChanged"), evOnSelChanged);
        e->addEvent(QStringLiteral("BeforeLabelEdit"), evBeforeLabelEdit, {p(u"Item", VT_I4), p(u"Cancel", ref)});
        e->addEvent(QStringLiteral("AfterLabelEdit"), evAfterLabelEdit,
                    {p(u"Item", VT_I4), p(u"NewString", VT_BSTR), p(u"Cancel", ref)});
        e->addEvent(QStringLiteral("OnDblClick"), evOnDblClick);
        e->addEvent(QStringLiteral("OnRClick"), evOnRClick);
        e->addEvent(QStringLiteral("OnKeyDown"), evOnKeyDown, {p(u"Code", VT_I2), p(u"Shift", VT_I2)});
        return e;
    }();
    return m;
}

// Converts in place whatever the handler left in the variant: 1 becomes true and cancels, 0 does
// not. A value that cannot be converted to a boolean counts as not cancelled.
bool ReadCancel(COleVariant& cancel)
{
    return SUCCEEDED(VariantChangeType(&cancel, &cancel, 0, VT_BOOL)) && cancel.boolVal != VARIANT_FALSE;
}

// A marked image list as the list view stores it.
void SerializeListImages(CArchive& ar, CImageList& list)
{
    if (ar.IsStoring()) {
        // A list that was created but holds no image is stored like a missing one: marker 0 and
        // nothing after it.
        const bool has = list.IsCreated() && list.GetImageCount() > 0;
        ar << LONG(has ? kListImageMarker : 0);
        if (has)
            WriteImageList(ar, list);
        return;
    }
    LONG marker = 0;
    ar >> marker;
    // The old images go before the marker is looked at, so loading marker 0 into an item that had
    // images leaves it without any.
    list.DeleteImageList();
    if (marker == kListImageMarker)
        ReadImageList(ar, list);
}

// Lets the script take part in the editing of labels and draws the grid. The view owns the
// delegate, which merely points back to the item.
class ListLabelDelegate final : public QStyledItemDelegate {
public:
    ListLabelDelegate(CDlgList* item, QTreeWidget* view) : QStyledItemDelegate(view), m_item(item), m_view(view) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The script is asked before an editor exists; returning null keeps editing from starting.
        // The row number is passed counted from 1.
        COleVariant cancel(false);
        m_item->FireEvent(evBeforeLabelEdit, {COleVariant(LONG(index.row() + 1)), DispRef(&cancel)});
        return ReadCancel(cancel) ? nullptr : QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        // The event goes out while the model still holds the old text, so a cancelled edit needs
        // no undoing: the new text is simply not written.
        COleVariant cancel(false);
        m_item->FireEvent(evAfterLabelEdit,
                          {COleVariant(LONG(index.row() + 1)), COleVariant(line->text()), DispRef(&cancel)});
        if (!ReadCancel(cancel))
            model->setData(index, line->text());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell is painted first so that the lines end up on top of its background. They run
        // along the right and the bottom edge, so neighbouring cells do not draw the same line
        // twice.
        QStyledItemDelegate::paint(painter, option, index);
        // DisplayGrid: lines between the cells of the report.
        if (!m_view->property("zemGridLines").toBool())
            return;
        // The same painter goes on to other cells, so the pen is put back afterwards.
        painter->save();
        painter->setPen(m_view->palette().color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

private:
    CDlgList* m_item;
    QTreeWidget* m_view;
};

// The icons view shows a row's picture from the normal image list (the small list serves the
// other views through the rows' own icons).
class ListIconDelegate final : public QStyledItemDelegate {
public:
    ListIconDelegate(const CDlgList* item, QListView* view) : QStyledItemDelegate(view), m_item(item), m_view(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills in the row's own icon, which comes from the small list; in icon
        // mode the lines below replace it.
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_view->viewMode() != QListView::IconMode)
            return;
        const QVariant image = index.data(kImageRole);
        const QIcon icon = image.isValid() ? m_item->RowIcon(image.toInt(), true) : QIcon();
        option->icon = icon;
        // Without a picture the decoration flag has to go too, or the row would still be laid out
        // as one with a decoration.
        if (icon.isNull())
            option->features &= ~QStyleOptionViewItem::HasDecoration;
        else
            option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    const CDlgList* m_item;
    QListView* m_view;
};

// The icon, small-icon and list views: the report's own rows (its model and its selection)
// arranged in a list laid over the report while one of those views is chosen.
class ListArrangement final : public QListView {
public:
    // The report is the parent, so the arrangement is destroyed with it. Edit triggers, font and
    // palette are copied here once, which is why the report has to be set up before this is built.
    ListArrangement(const CDlgList* item, QTreeWidget* report) : QListView(report), m_report(report)
    {
        setObjectName(QStringLiteral("zemListArrangement"));
        // setModel gives the view a fresh selection model, so the shared one has to be set after
        // it. With both shared, a row chosen here is also selected in the report, whose
        // itemSelectionChanged then tells the script.
        setModel(report->model());
        setSelectionModel(report->selectionModel());
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(report->editTriggers());
        setItemDelegate(new ListIconDelegate(item, this));
        setMovement(QListView::Static);
        setResizeMode(QListView::Adjust);
        setWrapping(true);
        setFont(report->font());
        setPalette(report->palette());
        hide();
        AfxInstallEventFilter(report, this);
    }
    // 0 icons, 1 small icons, 2 list; with the sizes of the two image lists.
    void arrange(int view, QSize normal, QSize small)
    {
        // Small icons and list both use Qt's list mode and differ in flow: small icons fill a line
        // from left to right, the list fills a column from top to bottom.
        setViewMode(view == 0 ? QListView::IconMode : QListView::ListMode);
        setFlow(view == 2 ? QListView::TopToBottom : QListView::LeftToRight);
        setIconSize(view == 0 ? normal : small);
        // As a child of the report, the arrangement uses the report's own coordinates; its whole
        // rectangle is covered, and raise() puts it above the viewport.
        setGeometry(m_report->rect());
        show();
        raise();
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A layout does not manage the overlay, so it follows the size of the report by hand.
        // Returning false leaves the event for the report itself.
        if (watched == m_report && e->type() == QEvent::Resize)
            setGeometry(m_report->rect());
        return false;
    }

private:
    QTreeWidget* m_report;
};

// Fires the script's mouse and key events for the report and the overlay alike. It returns false
// on every path, so Qt still handles the input after the script has been told.
class ListInputFilter final : public QObject {
public:
    ListInputFilter(CDlgList* item, QTreeWidget* view) : QObject(view), m_item(item), m_view(view) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The report and the arrangement laid over it in the other views take the same input.
        auto* arrangement = m_view->findChild<QListView*>(QString(), Qt::FindDirectChildrenOnly);
        // Mouse events reach the viewport of a scrolling view while key presses reach the view
        // itself, hence two separate tests. The arrangement is looked up at each event because
        // CreateControl makes it after the filter.
        const bool onRows = watched == m_view->viewport() || (arrangement && watched == arrangement->viewport());
        const bool onList = watched == m_view || (arrangement && watched == arrangement);
        if (e->type() == QEvent::MouseButtonPress && onRows) {
            auto* mouse = static_cast<QMouseEvent*>(e);
            // The parent of a viewport is its view, so the position is tested against the view
            // that was really clicked.
            auto* rows = static_cast<QAbstractItemView*>(watched->parent());
            if (mouse->button() == Qt::RightButton) {
                m_item->FireEvent(evOnRClick);
            } else if (!rows->indexAt(mouse->position().toPoint()).isValid()) {
                // A click on an empty place clears the selection.
                const int selected = int(m_view->selectedItems().size());
                m_view->clearSelection();
                int& atLastClick = zemState<ListViewLastClick>().selected;
                if (selected == 0 && atLastClick > 0)
                    m_item->FireEvent(evOnSelChanged);
                atLastClick = 0;
                return false;
            }
            // The filter runs before Qt handles the press, so this is the selection as it was
            // before the click: the first click on a row of a fresh list stores 0, the second
            // stores 1.
            zemState<ListViewLastClick>().selected = int(m_view->selectedItems().size());
        } else if (e->type() == QEvent::MouseButtonDblClick && onRows) {
            // A double click anywhere in the list, on a row or beside the rows.
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                m_item->FireEvent(evOnDblClick);
        } else if (e->type() == QEvent::KeyPress && onList) {
            auto* key = static_cast<QKeyEvent*>(e);
            // The code and shift state go out as 16-bit integers, the type listEvents declares for
            // both parameters.
            const auto [code, shift] = KeyDownArgs(key);
            m_item->FireEvent(evOnKeyDown, {COleVariant(code, VT_I2), COleVariant(shift, VT_I2)});
        }
        return false;
    }

private:
    CDlgList* m_item;
    QTreeWidget* m_view;
};

// An automation object without members of its own. CDlgList hands it to scripts to show that an
// image list holds something; it gives no access to the images.
class ImageListHolder final : public CAutomationObject {
public:
    ImageListHolder() { EnableAutomation(); }
};

// A row shows the image of its number in `images`, or none when the list has no such image.
void ShowRowImage(QTreeWidgetItem* row, const CImageList& images)
{
    // A row without an image number gets -1, and a number outside the list also yields an empty
    // icon. The number itself stays in the row, so calling this again with another list can bring
    // a picture up.
    const QVariant image = row->data(0, kImageRole);
    const int index = image.isValid() ? image.toInt() : -1;
    row->setIcon(0, index >= 0 && index < images.GetImageCount() ? images.ExtractIcon(index) : QIcon());
}

// A COLORREF keeps red in its lowest byte, so 0x0000FF becomes pure red. The value -1 would come
// out as white, so callers for which it means "no colour" test for it first.
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

CDlgList::CDlgList()
{
    // Single selection here agrees with the selection mode CreateControl gives the widget; the
    // rest of the code handles one selected row at most.
    m_dwStyle |= LVS_SINGLESEL_ | LVS_SHOWSELALWAYS_ | LVS_SHAREIMAGELISTS_;
    AddConnectionPoint(IID_IDlgListEvents);
}

CDlgList::~CDlgList()
{
    if (m_pImageHolder)
        m_pImageHolder->Release();
}

void CDlgList::OnFinalRelease()
{
    // Clearing the pointer keeps the destructor from releasing the same reference a second time.
    if (m_pImageHolder) {
        m_pImageHolder->Release();
        m_pImageHolder = nullptr;
    }
    // The find window's Next button calls back into this object, so the window must not outlive
    // it.
    if (m_pFindDlg)
        delete m_pFindDlg;
    CDialogItem::OnFinalRelease();
}

const DialogKindInfo& CDlgList::kindInfo()
{
    // Holds the addresses of the two map functions, not the maps, so reading this record builds
    // neither of them.
    static const DialogKindInfo info{u"DlgListView", CLSID_DlgListView, &CDlgList::dispatchMap, &listEvents};
    return info;
}

const DispatchMap& CDlgList::dispatchMap()
{
    // Built once and shared by the list views. The numbers are what callers bind to, so an
    // existing one must keep its member. Calls such as userType and optional refer to the member
    // just before them: optional(2) after InsertColumn covers Format and Width, which the method
    // tests with IsOmitted.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgList"), IID_IDlgList, &DialogControlMap());
        using I = CDlgList;
        DispatchMapBuilder<I>(m)
            .property(u"MaskColor", 1, &I::GetMaskColor, &I::SetMaskColor)
            .userType(u"OLE_COLOR")
            .readOnly(u"Count", 2, &I::GetCount)
            .property(u"SelectedItem", 3, &I::GetSelectedItem, &I::SetSelectedItem)
            .property(u"LabelEdit", 4, &I::GetLabelEdit, &I::SetLabelEdit)
            .property(u"DisplayHeadings", 5, &I::GetDisplayHeadings, &I::SetDisplayHeadings)
            .property(u"SortEnabled", 6, &I::GetSortEnabled, &I::SetSortEnabled)
            .property(u"DisplayGrid", 7, &I::GetDisplayGrid, &I::SetDisplayGrid)
            .readOnly(u"Columns", 8, &I::GetColumns)
            .method(u"Clear", 9, &I::Clear)
            .method(u"InsertColumn", 10, &I::InsertColumn, {u"Column", u"Caption", u"Format", u"Width"})
            .optional(2)
            .method(u"InsertItem", 11, &I::InsertItem, {u"Text", u"Image", u"Item"})
            .optional(2)
            .method(u"DeleteItem", 12, &I::DeleteItem, {u"Item"})
            .method(u"SortItems", 13, &I::SortItems, {u"Column", u"Descend"})
            .method(u"ShowFind", 14, &I::ShowFind, {u"Text", u"Flags"})
            .optional(1)
            .method(u"DeleteColumn", 15, &I::DeleteColumn, {u"Column"})
            .property(u"ColumnWidth", 16, &I::GetColumnWidth, &I::SetColumnWidth, {u"Column"})
            .property(u"ItemText", 17, &I::GetItemText, &I::SetItemText, {u"Item"})
            .property(u"SubItemText", 18, &I::GetSubItemText, &I::SetSubItemText, {u"Item", u"SubItem"})
            .optional(1)
            .property(u"ItemParam", 19, &I::GetItemParam, &I::SetItemParam, {u"Item"})
            .property(u"ItemImage", 20, &I::GetItemImage, &I::SetItemImage, {u"Item"})
            .method(u"Refresh", DISPID(-550), &I::Refresh)
            .property(u"View", DISPID(0x80010046), &I::GetView, &I::SetView)
            .property(u"ImageListSmall", DISPID(0x80010042), &I::GetImageListSmall, &I::SetImageListSmall)
            .property(u"ImageListBig", DISPID(0x80010043), &I::GetImageListBig, &I::SetImageListBig)
            .property(u"BackColor", DISPID(-501), &I::GetBackColor, &I::SetBackColor)
            .userType(u"OLE_COLOR")
            .property(u"ForeColor", DISPID(-513), &I::GetForeColor, &I::SetForeColor)
            .userType(u"OLE_COLOR")
            .method(u"SetSysImageList", 21, &I::SetSysImageList);
        return m;
    }();
    return map;
}

void CDlgList::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgList, CLSID_DlgListView, IID_IDlgListEvents);
}

// Both branches must handle the same values in the same order: mask, small images, big images, the
// three numbers, then the reserved part. Columns and rows are not stored.
void CDlgList::Serialize(CArchive& ar)
{
    CDialogItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << LONG(m_clrMask);
        SerializeListImages(ar, m_imlSmall);
        SerializeListImages(ar, m_imlBig);
        ar << LONG(m_dwListExStyle) << LONG(m_clrBack) << LONG(m_clrText);
        SerializeReserved(ar, 2);
        return;
    }
    LONG mask = 0, ex = 0, back = 0, text = 0;
    ar >> mask;
    m_clrMask = COLORREF(mask);
    SerializeListImages(ar, m_imlSmall);
    SerializeListImages(ar, m_imlBig);
    ar >> ex >> back >> text;
    m_dwListExStyle = DWORD(ex);
    // A stored background of 0 is read as -1, the value for "no colour of its own". The text
    // colour is taken as it is, so 0 there remains black.
    m_clrBack = back == 0 ? COLORREF(-1) : COLORREF(back);
    m_clrText = COLORREF(text);
    SerializeReserved(ar, 2);
}

void CDlgList::CopyFrom(const CDialogItem& source)
{
    CDialogItem::CopyFrom(source);
    // A source of another kind contributes just the part that CDialogItem copies. Copying an item
    // onto itself stops here, before its own image lists are touched.
    auto* s = dynamic_cast<const CDlgList*>(&source);
    if (!s || s == this)
        return;
    m_clrMask = s->m_clrMask;
    CopyImageList(m_imlSmall, s->m_imlSmall);
    CopyImageList(m_imlBig, s->m_imlBig);
    m_dwListExStyle = s->m_dwListExStyle;
    m_clrBack = s->m_clrBack;
    m_clrText = s->m_clrText;
}

CDialogItem* CDlgList::Clone() const
{
    return CloneItem(*this);
}

// Null when there is no window or when it is not a tree widget. The other methods take null to
// mean that the dialog is not running, so the result has to be tested before use.
QTreeWidget* CDlgList::list() const
{
    return qobject_cast<QTreeWidget*>(m_hWnd);
}

QWidget* CDlgList::CreateControl(QWidget* parent)
{
    auto* view = new QTreeWidget(parent);
    view->setRootIsDecorated(false);
    // The tree starts with no column; InsertColumn adds them, and InsertItem makes one if a row
    // arrives first.
    view->setColumnCount(0);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAllColumnsShowFocus(true);
    view->setFont(extGetAppData()->GetUIFont());
    // Only the report view shows the column headers.
    view->setHeaderHidden(HasStyle(LVS_NOCOLUMNHEADER_) || (m_dwStyle & LVS_TYPEMASK_) != LVS_REPORT_);
    // Sections that cannot be clicked send no sectionClicked, which is how the style turns sorting
    // by header off. SortItems works regardless.
    view->header()->setSectionsClickable(!HasStyle(LVS_NOSORTHEADER_));
    view->header()->setSortIndicatorShown(true);
    // Section -1 shows no arrow until Sort names a column.
    view->header()->setSortIndicator(-1, Qt::AscendingOrder);
    view->setItemDelegate(new ListLabelDelegate(this, view));
    view->setEditTriggers(HasStyle(LVS_EDITLABELS_) ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                                    : QAbstractItemView::NoEditTriggers);
    // From here on the running grid setting lives in this property, which the label delegate reads
    // while painting; the stored style bit supplies just the first value.
    view->setProperty("zemGridLines", (m_dwListExStyle & 1) != 0);
    auto* filter = new ListInputFilter(this, view);
    AfxInstallEventFilter(view, filter);
    AfxInstallEventFilter(view->viewport(), filter);
    // With the view as context the connections end when it is destroyed, so the captured item is
    // not called for a window that is gone.
    QObject::connect(view, &QTreeWidget::itemSelectionChanged, view, [this] { FireEvent(evOnSelChanged); });
    QObject::connect(view->header(), &QHeaderView::sectionClicked, view, [this](int column) { OnColumnClick(column); });
    // These fields describe the contents of a window. They start afresh so that nothing from an
    // earlier run of the same item shows up in the new, empty tree.
    m_mapCaptions.clear();
    m_bSysImages = false;
    m_nColumns = 0;
    m_nSortColumn = -1;
    m_bSortDescending = false;
    PlaceControl(view);
    // Made after the font and the edit triggers are set, since its constructor copies them. It
    // shares the filter, so input on it fires the same events as input on the report.
    auto* arrangement = new ListArrangement(this, view);
    AfxInstallEventFilter(arrangement, filter);
    AfxInstallEventFilter(arrangement->viewport(), filter);
    // Both calls find the widget through list() and return silently if it is not in place yet, so
    // they have to come last.
    applyColors();
    applyView(ViewOfStyle(m_dwStyle));
    return view;
}

// Switches the running window and leaves m_dwStyle alone. The kind indexes kViewStyles and must
// lie in 0 to 3: ViewOfStyle yields nothing else, and SetView turns other values into 0.
void CDlgList::applyView(int kind)
{
    QTreeWidget* view = list();
    if (!view)
        return;
    view->setProperty("zemView", kind);
    view->setHeaderHidden(HasStyle(LVS_NOCOLUMNHEADER_) || kViewStyles[kind] != LVS_REPORT_);
    auto* arrangement = view->findChild<ListArrangement*>(QString(), Qt::FindDirectChildrenOnly);
    if (!arrangement)
        return;
    // Read before a widget is hidden, because hiding one takes its focus away.
    const bool focused = view->hasFocus() || arrangement->hasFocus();
    if (kViewStyles[kind] == LVS_REPORT_) {
        view->setFocusProxy(nullptr);
        arrangement->hide();
    } else {
        const CImageList& small = smallImages();
        // Without an image list of its own the view falls back to 32 by 32 for icons and 16 by 16
        // for the other two.
        arrangement->arrange(kind, m_imlBig.IsCreated() ? m_imlBig.ImageSize() : QSize(32, 32),
                             small.IsCreated() ? small.ImageSize() : QSize(16, 16));
        // Focus given to the report now lands on the overlay, so code that calls setFocus on the
        // report needs no knowledge of the current view.
        view->setFocusProxy(arrangement);
    }
    if (focused)
        view->setFocus(Qt::OtherFocusReason);
    view->viewport()->update();
}

void CDlgList::DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const
{
    // Both -1 and 0 mean the standard background here, as they do in applyColors.
    const bool plain = m_clrBack == COLORREF(-1) || m_clrBack == 0;
    DrawNamedBox(painter, pixels, font, plain ? QApplication::palette().color(QPalette::Base) : ToQColor(m_clrBack),
                 ToQColor(m_clrText));
}

// Takes an image number counted from 0, as stored in the row. An unknown number gives an empty
// icon, which the icon delegate takes as no decoration.
QIcon CDlgList::RowIcon(int image, bool normal) const
{
    const CImageList& images = normal ? m_imlBig : smallImages();
    return image >= 0 && image < images.GetImageCount() ? images.ExtractIcon(image) : QIcon();
}

void CDlgList::OnDetachWindow()
{
    // The find window searches the rows of the running list, so it goes when the list loses its
    // window.
    if (m_pFindDlg)
        delete m_pFindDlg;
}

void CDlgList::applyColors()
{
    QTreeWidget* view = list();
    if (!view)
        return;
    // Starts from the current palette and changes two roles, so the remaining colours stay. A
    // background of -1 or 0 leaves the standard one, whereas a text colour of 0 is applied as
    // black.
    QPalette palette = view->palette();
    if (m_clrBack != COLORREF(-1) && m_clrBack != 0)
        palette.setColor(QPalette::Base, ToQColor(m_clrBack));
    if (m_clrText != COLORREF(-1))
        palette.setColor(QPalette::Text, ToQColor(m_clrText));
    view->setPalette(palette);
}

// Throws unless the number names an existing row: with 3 rows, 1 to 3 pass while 0 and 4 throw. It
// uses list() without a test, so callers make sure first that there is a window.
void CDlgList::checkItem(LONG item) const
{
    if (item < 1 || item > list()->topLevelItemCount())
        ThrowDialogError(DLG_E_BAD_ARGUMENT);
}

void CDlgList::rebuildCaptions()
{
    QTreeWidget* view = list();
    QStringList captions;
    // The tree can have one column more than the script inserted, kept for the rows' texts; that
    // column gets an empty heading.
    for (int i = 0; i < view->columnCount(); ++i) {
        const auto it = i < m_nColumns ? m_mapCaptions.find(i) : m_mapCaptions.end();
        captions << (it == m_mapCaptions.end() ? QString() : it->second);
    }
    view->setHeaderLabels(captions);
}

// Expects an existing row, counted from 0. Signals are not blocked, so a changed selection reaches
// the script as OnSelChanged, both from SetSelectedItem and from FindNext.
void CDlgList::selectRow(int row)
{
    QTreeWidget* view = list();
    QTreeWidgetItem* item = view->topLevelItem(row);
    view->setCurrentItem(item);
    item->setSelected(true);
    view->scrollToItem(item);
}

// ---- members ----

void CDlgList::SetMaskColor(LONG color)
{
    RequireDesign(DLG_E_RUNTIME_UNAVAILABLE);
    COLORREF rgb = 0;
    // A colour that cannot be translated and one equal to the present mask are both ignored, which
    // keeps the images.
    if (!TranslateOleColor(color, rgb) || rgb == m_clrMask)
        return;
    // The images were built with the old mask, so they are dropped and not recoloured. A mask
    // therefore has to be set before the pictures are assigned.
    m_imlSmall.DeleteImageList();
    m_imlBig.DeleteImageList();
    m_clrMask = rgb;
    MarkModified();
}

LONG CDlgList::GetCount()
{
    return list() ? LONG(list()->topLevelItemCount()) : 0;
}

LONG CDlgList::GetSelectedItem()
{
    QTreeWidget* view = list();
    if (!view)
        return -1;
    const QList<QTreeWidgetItem*> selected = view->selectedItems();
    // Returns the row counted from 1, and -1 both for no selection and for no window.
    return selected.isEmpty() ? -1 : LONG(view->indexOfTopLevelItem(selected.front()) + 1);
}

void CDlgList::SetSelectedItem(LONG item)
{
    QTreeWidget* view = list();
    if (!view)
        return;
    // Zero and negative numbers clear the selection. The widget's own signal is held back and the
    // event fired by hand, so the script hears exactly one, even if nothing was selected. A
    // positive number takes the usual way through the widget's signal.
    if (item <= 0) {
        {
            const QSignalBlocker quiet(view);
            view->clearSelection();
        }
        FireEvent(evOnSelChanged);
        return;
    }
    checkItem(item);
    selectRow(int(item - 1));
}

void CDlgList::SetLabelEdit(bool on)
{
    RequireDesign();
    setStyleBits(LVS_EDITLABELS_, on);
}

void CDlgList::SetDisplayHeadings(bool on)
{
    RequireDesign();
    // The style bit says "no headings", so the value is turned round; SetSortEnabled does the same
    // with its bit.
    setStyleBits(LVS_NOCOLUMNHEADER_, !on);
}

void CDlgList::SetSortEnabled(bool on)
{
    RequireDesign();
    setStyleBits(LVS_NOSORTHEADER_, !on);
}

bool CDlgList::GetDisplayGrid()
{
    if (QTreeWidget* view = list())
        return view->property("zemGridLines").toBool();
    return (m_dwListExStyle & 1) != 0;
}

void CDlgList::SetDisplayGrid(bool on)
{
    // With a window the change concerns this run alone: the stored bit stays and the dialog is not
    // marked as modified. The repaint is needed because the delegate looks at the property when it
    // draws.
    if (QTreeWidget* view = list()) {
        view->setProperty("zemGridLines", on);
        view->viewport()->update();
        return;
    }
    if (on == ((m_dwListExStyle & 1) != 0))
        return;
    m_dwListExStyle = on ? (m_dwListExStyle | 1) : (m_dwListExStyle & ~DWORD(1));
    MarkModified();
}

LONG CDlgList::GetColumns()
{
    // Counts the columns the script inserted. The widget's own count would give 1 for a list that
    // has rows but no column yet.
    return list() ? LONG(m_nColumns) : 0;
}

void CDlgList::Clear()
{
    QTreeWidget* view = list();
    if (!view)
        return;
    // Fired while the rows and the selection are still there, so a handler can look at them. The
    // blocker below then keeps the clearing from sending a second event. The columns stay.
    if (!view->selectedItems().isEmpty())
        FireEvent(evOnSelChanged);
    const QSignalBlocker quiet(view);
    view->clear();
}

LONG CDlgList::InsertColumn(LONG column, const QString& caption, const COleVariant& format, const COleVariant& width)
{
    QTreeWidget* view = list();
    if (!view)
        return -1;
    const int count = m_nColumns;
    // Numbers out of range move to the nearest end: with 2 columns, 9 puts the new one last and
    // returns 3, while 0 puts it first and returns 1.
    const int at = std::clamp(int(column - 1), 0, count);
    // The first column heads the rows' own texts, also those inserted before it.
    if (count > 0 || view->columnCount() == 0) {
        // Texts move from right to left so that none is overwritten before it is copied. Inserting
        // at the front of 2 columns copies 1 to 2, then 0 to 1, and empties 0.
        view->setColumnCount(count + 1);
        // The new column takes its place: texts of the later columns move one to the right.
        for (int r = 0; r < view->topLevelItemCount(); ++r) {
            QTreeWidgetItem* row = view->topLevelItem(r);
            for (int c = count; c > at; --c)
                row->setText(c, row->text(c - 1));
            row->setText(at, QString());
        }
    }
    m_nColumns = count + 1;
    m_mapCaptions[int(column - 1)] = caption;
    rebuildCaptions();
    // Format 1 aligns to the right, 2 centres, and other values or none align to the left. An
    // omitted width is taken as 0.
    const LONG align = IsOmitted(format) ? 0 : ArgToLong(format);
    view->headerItem()->setTextAlignment(at, align == 1   ? Qt::AlignRight
                                             : align == 2 ? Qt::AlignHCenter
                                                          : Qt::AlignLeft);
    view->setColumnWidth(at, IsOmitted(width) ? 0 : int(ArgToLong(width)));
    return LONG(at + 1);
}

LONG CDlgList::InsertItem(const QString& text, const COleVariant& image, const COleVariant& item)
{
    QTreeWidget* view = list();
    if (!view)
        return -1;
    const int count = view->topLevelItemCount();
    // Without a position the row goes to the end. With 3 rows, position 2 puts it before the
    // second and returns 2; position 10 is cut to the end and returns 4.
    const int at = IsOmitted(item) ? count : std::clamp(int(ArgToLong(item) - 1), 0, count);
    auto* row = new QTreeWidgetItem;
    row->setText(0, text);
    row->setData(0, kParamRole, 0);
    // Qt edits an item only if it carries this flag. Whether the user can start editing is decided
    // by the view's edit triggers.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    const LONG picture = IsOmitted(image) ? 0 : ArgToLong(image);
    // Image numbers from scripts start at 1. For 0 or less nothing is stored, so GetItemImage
    // answers 0.
    if (picture > 0) {
        row->setData(0, kImageRole, int(picture - 1));
        ShowRowImage(row, smallImages());
    }
    // A tree without columns would show no text, so the first row brings one along. InsertColumn
    // later reuses it as the first column.
    if (view->columnCount() == 0)
        view->setColumnCount(1);
    const QSignalBlocker quiet(view);
    view->insertTopLevelItem(at, row);
    return LONG(at + 1);
}

void CDlgList::DeleteItem(LONG item)
{
    if (!list())
        return;
    checkItem(item);
    QTreeWidget* view = list();
    QTreeWidgetItem* row = view->topLevelItem(int(item - 1));
    // Read before the row leaves the tree. The deletion sends no OnSelChanged, even for the
    // selected row, as the signals are blocked.
    const bool selected = row->isSelected();
    const QSignalBlocker quiet(view);
    delete view->takeTopLevelItem(int(item - 1));
    // The deleted row takes its selection along: no other row becomes selected in its place.
    if (selected)
        view->clearSelection();
}

void CDlgList::SortItems(LONG column, bool descend)
{
    // The choice is remembered, so a click on a heading goes on from it: after an ascending
    // SortItems on column 2, clicking that heading sorts it in descending order.
    m_nSortColumn = int(column - 1);
    m_bSortDescending = descend;
    Sort();
}

void CDlgList::OnColumnClick(int column)
{
    // A heading sorts ascending at first and changes direction with further clicks; moving to
    // another column starts with ascending again.
    const bool descending = column == m_nSortColumn && !m_bSortDescending;
    m_nSortColumn = column;
    m_bSortDescending = descending;
    Sort();
}

void CDlgList::Sort()
{
    QTreeWidget* view = list();
    if (!view)
        return;
    view->header()->setSortIndicator(m_nSortColumn, m_bSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Taking the rows out loses the selection, so the item is remembered and selected again at the
    // end. The same item ends up selected, and with signals blocked the script hears nothing of
    // it.
    QTreeWidgetItem* selected = view->selectedItems().isEmpty() ? nullptr : view->selectedItems().front();
    const QSignalBlocker quiet(view);
    std::vector<QTreeWidgetItem*> rows;
    // Each row taken out belongs to this vector's user until it is added back below; returning in
    // between would lose the rows.
    while (view->topLevelItemCount())
        rows.push_back(view->takeTopLevelItem(0));
    const int column = m_nSortColumn;
    // The exact comparison of the character codes: "10" sorts before "9".
    std::stable_sort(rows.begin(), rows.end(), [column, this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        // SortItems with column 0 gives -1 here: the texts are then empty and equal, and the
        // stable sort keeps the present order. Descending order swaps the two texts instead of
        // reversing the result, so equal rows keep their order there too.
        const QString ta = column >= 0 ? a->text(column) : QString();
        const QString tb = column >= 0 ? b->text(column) : QString();
        return m_bSortDescending ? QString::compare(tb, ta, Qt::CaseSensitive) < 0
                                 : QString::compare(ta, tb, Qt::CaseSensitive) < 0;
    });
    for (QTreeWidgetItem* row : rows)
        view->addTopLevelItem(row);
    if (selected) {
        view->setCurrentItem(selected);
        selected->setSelected(true);
        view->scrollToItem(selected);
    }
}

bool CDlgList::FindNext(const QString& text, bool down, bool matchCase)
{
    QTreeWidget* view = list();
    if (!view || view->topLevelItemCount() == 0)
        return false;
    const int count = view->topLevelItemCount();
    // The search begins beside the selected row and ends on coming back to it. With 3 rows and row
    // 2 selected, searching down tests row 3, then row 1.
    const int start = std::max(0, GetSelectedItem() - 1);
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int i = start;
    for (;;) {
        // Adding count before subtracting keeps the remainder from going negative: upwards from
        // row 0 of 3 gives 2, the last row.
        i = down ? (i + 1) % count : (i + count - 1) % count;
        if (i == start)
            break;
        const QTreeWidgetItem* row = view->topLevelItem(i);
        // A hit in any column counts. Non-breaking spaces in the row are compared as ordinary
        // ones, so a typed space finds them.
        for (int c = 0; c < std::max(1, view->columnCount()); ++c)
            if (QString(row->text(c)).replace(QChar(0xA0), u' ').contains(text, cs)) {
                selectRow(i);
                return true;
            }
    }
    // Disabled while the message waits for its answer, so that a second search cannot be started
    // meanwhile. The pointer is tested again afterwards because the window may have gone in that
    // time.
    if (m_pFindDlg)
        m_pFindDlg->setEnabled(false);
    AfxMessageBox(DialogString(IDS_DLG_TEXT_NOT_FOUND), MB_OK);
    if (m_pFindDlg)
        m_pFindDlg->setEnabled(true);
    return false;
}

void CDlgList::ShowFind(const QString& text, const COleVariant& flags)
{
    QTreeWidget* view = list();
    if (!view)
        return;
    if (view->topLevelItemCount() == 0) {
        AfxMessageBox(DialogString(IDS_DLG_FIND_EMPTY_LIST), MB_OK);
        return;
    }
    // A second call brings the open window to the front and keeps what the user typed; the new
    // text and flags are not used.
    if (m_pFindDlg) {
        m_pFindDlg->show();
        m_pFindDlg->activateWindow();
        return;
    }
    // Bit 2 ticks the case box and bit 1 hides it. With 3 the box is hidden but ticked, so the
    // search still respects case.
    const LONG bits = IsOmitted(flags) ? 0 : ArgToLong(flags);
    auto* dialog = new QDialog(view);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The common find window's own texts: its title, the label of the text and Cancel.
    dialog->setWindowTitle(DialogString(IDS_VBFIND_FIND_TITLE));
    auto* layout = new QHBoxLayout(dialog);
    auto* label = new QLabel(DialogString(IDS_VBFIND_WHAT), dialog);
    auto* what = new QLineEdit(text, dialog);
    label->setBuddy(what);
    auto* matchCase = new QCheckBox(DialogString(IDS_DLG_FIND_MATCH_CASE), dialog);
    matchCase->setChecked(bits & 2);
    matchCase->setVisible(!(bits & 1));
    auto* up = new QRadioButton(DialogString(IDS_DLG_FIND_UP), dialog);
    auto* down = new QRadioButton(DialogString(IDS_DLG_FIND_DOWN), dialog);
    down->setChecked(true);
    auto* next = new QPushButton(DialogString(IDS_DLG_FIND_NEXT), dialog);
    next->setDefault(true);
    auto* cancel = new QPushButton(DialogString(IDS_BTN_CANCEL), dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);
    for (QWidget* w : std::initializer_list<QWidget*>{label, what, matchCase, up, down, next, cancel})
        layout->addWidget(w);
    // The dialog is the context of the connection and the parent of the captured fields, so they
    // end together. The window stays open after a search and Next can be pressed again.
    QObject::connect(next, &QPushButton::clicked, dialog, [this, what, matchCase, down] {
        FindNext(what->text(), down->isChecked(), matchCase->isChecked());
    });
    m_pFindDlg = dialog;
    dialog->show();
}

void CDlgList::DeleteColumn(LONG column)
{
    QTreeWidget* view = list();
    if (!view)
        return;
    const int at = int(column - 1);
    const int count = m_nColumns;
    // A wrong column is ignored here, whereas the column width members throw for it.
    if (at < 0 || at >= count)
        return;
    for (int r = 0; r < view->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = view->topLevelItem(r);
        // Texts move from left to right, the opposite of InsertColumn: deleting the first of 3
        // copies 1 to 0 and 2 to 1, and cutting the column count drops the rest.
        for (int c = at; c < count - 1; ++c)
            row->setText(c, row->text(c + 1));
    }
    // Deleting the sole column moves no text, and while there are rows the widget keeps one
    // column, so GetItemText still finds their texts.
    m_nColumns = count - 1;
    // The rows keep a column for their texts.
    view->setColumnCount(std::max(m_nColumns, view->topLevelItemCount() > 0 ? 1 : 0));
    m_mapCaptions.erase(at);
    rebuildCaptions();
}

LONG CDlgList::GetColumnWidth(LONG column)
{
    QTreeWidget* view = list();
    if (!view)
        return 0;
    if (column < 1 || column > m_nColumns)
        ThrowDialogError(DLG_E_BAD_ARGUMENT);
    return LONG(view->columnWidth(int(column - 1)));
}

void CDlgList::SetColumnWidth(LONG column, LONG width)
{
    QTreeWidget* view = list();
    if (!view)
        return;
    if (column < 1 || column > m_nColumns)
        ThrowDialogError(DLG_E_BAD_ARGUMENT);
    const int c = int(column - 1);
    // Cut to 16 bits before the special values are tested, so 65535 also arrives as -1. The value
    // -1 fits the contents, -2 fits the heading with 12 pixels to spare, and other negative widths
    // become 0.
    const SHORT w = SHORT(width);
    // A width the script sets is the width the column keeps: the last column no longer
    // stretches over the rest of the list.
    view->header()->setStretchLastSection(false);
    if (w == -1) {
        view->resizeColumnToContents(c);
    } else if (w == -2) {
        const QFontMetrics metrics(view->header()->font());
        view->setColumnWidth(c, metrics.horizontalAdvance(view->headerItem()->text(c)) + 12);
    } else {
        view->setColumnWidth(c, std::max<int>(0, w));
    }
}

QString CDlgList::GetItemText(LONG item)
{
    if (!list())
        return QString();
    checkItem(item);
    return list()->topLevelItem(int(item - 1))->text(0);
}

void CDlgList::SetItemText(LONG item, const QString& text)
{
    if (!list())
        return;
    checkItem(item);
    list()->topLevelItem(int(item - 1))->setText(0, text);
}

QString CDlgList::GetSubItemText(LONG item, const COleVariant& subItem)
{
    if (!list())
        return QString();
    checkItem(item);
    // Sub-item 1 is the row's own text, the one GetItemText returns, and also the default. Below 1
    // the result is empty, as it is for a column the row has no text for.
    const LONG column = IsOmitted(subItem) ? 1 : ArgToLong(subItem);
    return column < 1 ? QString() : list()->topLevelItem(int(item - 1))->text(int(column - 1));
}

void CDlgList::SetSubItemText(LONG item, const COleVariant& subItem, const QString& text)
{
    QTreeWidget* view = list();
    if (!view)
        return;
    checkItem(item);
    const LONG column = IsOmitted(subItem) ? 1 : ArgToLong(subItem);
    // Writing outside the existing columns is ignored. At least one column counts as present, so
    // the row's own text can be set at any time.
    if (column < 1 || column > std::max(1, view->columnCount()))
        return;
    view->topLevelItem(int(item - 1))->setText(int(column - 1), text);
}

LONG CDlgList::GetItemParam(LONG item)
{
    if (!list())
        return 0;
    checkItem(item);
    return LONG(list()->topLevelItem(int(item - 1))->data(0, kParamRole).toInt());
}

void CDlgList::SetItemParam(LONG item, LONG value)
{
    if (!list())
        return;
    checkItem(item);
    list()->topLevelItem(int(item - 1))->setData(0, kParamRole, int(value));
}

LONG CDlgList::GetItemImage(LONG item)
{
    if (!list())
        return 0;
    checkItem(item);
    const QVariant image = list()->topLevelItem(int(item - 1))->data(0, kImageRole);
    // Turns the stored number back into the script's count. A row set to image 0 holds -1 and thus
    // answers 0, the same as a row that never had an image.
    return image.isValid() ? LONG(image.toInt() + 1) : 0;
}

void CDlgList::SetItemImage(LONG item, LONG image)
{
    if (!list())
        return;
    checkItem(item);
    QTreeWidgetItem* row = list()->topLevelItem(int(item - 1));
    row->setData(0, kImageRole, int(image - 1));
    ShowRowImage(row, smallImages());
}

void CDlgList::Refresh()
{
    if (QTreeWidget* view = list())
        view->viewport()->update();
}

LONG CDlgList::GetView()
{
    // While running, the view comes from the property applyView sets, because the style keeps the
    // designed one.
    if (QTreeWidget* view = list(); view && view->property("zemView").isValid())
        return LONG(view->property("zemView").toInt());
    return LONG(ViewOfStyle(m_dwStyle));
}

void CDlgList::SetView(LONG value)
{
    if (value == GetView())
        return;
    if (list()) {
        // A running list takes an unknown number as 0, the icons view; in design the same number
        // throws. The running change is not written to the style.
        applyView(value >= 0 && value <= 3 ? int(value) : 0);
        return;
    }
    if (value < 0 || value > 3)
        ThrowDialogError(DLG_E_BAD_ARGUMENT);
    // Replaces the view bits and keeps the others: view 3 stores 1, view 2 stores 3.
    m_dwStyle = (m_dwStyle & ~LVS_TYPEMASK_) | kViewStyles[value];
    MarkModified();
}

// Null tells the script that the list has no images. One holder, made on first need, serves both
// image lists.
IDispatch* CDlgList::imageHolder(const CImageList& images)
{
    if (!images.IsCreated() || images.GetImageCount() == 0)
        return nullptr;
    // The item keeps the reference the new object starts with and releases it on its own end; the
    // AddRef below is the one the caller receives and must release.
    if (!m_pImageHolder)
        m_pImageHolder = (new ImageListHolder)->GetIDispatch(false);
    m_pImageHolder->AddRef();
    return m_pImageHolder;
}

void CDlgList::setImages(CImageList& images, IDispatch* picture)
{
    RequireDesign(DLG_E_RUNTIME_UNAVAILABLE);
    // The old images go in any case, so passing no picture simply empties the list. The new ones
    // are cut out with the mask colour in force now.
    images.DeleteImageList();
    MarkModified();
    if (picture)
        ImageListFromPicture(images, picture, m_clrMask);
}

LONG CDlgList::GetBackColor()
{
    // A running list reports the colour it really shows, even if that is the standard one; in
    // design the stored value comes back, with -1 for none.
    if (QTreeWidget* view = list()) {
        const QColor c = view->palette().color(QPalette::Base);
        return LONG(RGB(c.red(), c.green(), c.blue()));
    }
    return LONG(m_clrBack);
}

void CDlgList::SetBackColor(LONG color)
{
    COLORREF rgb = COLORREF(-1);
    if (color != -1) {
        if (!TranslateOleColor(color, rgb))
            ThrowDialogError(DLG_E_INVALID_VALUE);
        // Black is treated like -1 and selects the standard background, in line with how Serialize
        // reads a stored 0. A colour that cannot be translated throws before anything is changed.
        if (rgb == 0)
            rgb = COLORREF(-1);
    }
    if (QTreeWidget* view = list()) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base,
                         rgb == COLORREF(-1) ? QApplication::palette().color(QPalette::Base) : ToQColor(rgb));
        view->setPalette(palette);
        return;
    }
    if (rgb == m_clrBack)
        return;
    m_clrBack = rgb;
    MarkModified();
}

LONG CDlgList::GetForeColor()
{
    if (QTreeWidget* view = list()) {
        const QColor c = view->palette().color(QPalette::Text);
        return LONG(RGB(c.red(), c.green(), c.blue()));
    }
    return LONG(m_clrText);
}

void CDlgList::SetForeColor(LONG color)
{
    // For the text, -1 skips the translation and leaves 0, so it means black and not a system
    // colour.
    COLORREF rgb = 0;
    if (color != -1 && !TranslateOleColor(color, rgb))
        ThrowDialogError(DLG_E_INVALID_VALUE);
    if (QTreeWidget* view = list()) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Text, ToQColor(rgb));
        view->setPalette(palette);
        return;
    }
    if (rgb == m_clrText)
        return;
    m_clrText = rgb;
    MarkModified();
}

void CDlgList::SetSysImageList()
{
    QTreeWidget* view = list();
    if (!view)
        return;
    // Set before the rows are gone through, since smallImages chooses its list by this flag. It
    // holds for the present window; CreateControl resets it.
    m_bSysImages = true;
    // The rows keep their image numbers: those inserted before take the element images too.
    for (int r = 0; r < view->topLevelItemCount(); ++r)
        ShowRowImage(view->topLevelItem(r), smallImages());
    // Applied once more because the overlay takes its icon size from the small images, which may
    // differ in size now.
    applyView(GetView());
}

// Decides in one place which small images count, for rows, icons and sizes alike. The reference
// names the list in use at the moment, so fetch it again after the flag changes.
const CImageList& CDlgList::smallImages() const
{
    return m_bSysImages ? extGetAppData()->GetTreeImageList() : m_imlSmall;
}
