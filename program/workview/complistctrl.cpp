/*
 * Shows keyed rows as a report or as icons: two views over one CListModel and one selection model.
 * The model holds rows, captions and cell rules; the control around it handles column layout,
 * sorting, finding, cut and copy marks, renaming and commands. What depends on the items goes out
 * through calls such as OpenItem, RenameItem and FindItemByText. The model's signals drive the
 * width fitting and the idle update. SetupColumns has to come first, because fitting and saving
 * stop on an empty m_table. A key of zero marks a row with no item behind it, which cannot be
 * renamed, dragged or cut.
 */
#include "program/workview/complistctrl.h"

#include "platform/ui/cmdtarget.h"
#include "platform/ui/wnd.h"
#include "program/workview/comtreeview.h"
#include "program/workview/dragcursor.h"
#include "program/workview/findbar.h"

#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "platform/core/profilestore.h"
#include "platform/ui/docview.h"
#include "platform/ui/fontscale.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/workview/listlayout.h"
#include "base/foundation/commandids.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMenu>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSettings = QStringLiteral("Settings");

enum : UINT {
    ID_FIT_COLUMN = 30938,
    ID_HIDE_COLUMN = 30935,
    ID_LIST_SHOW_COLUMNS = 30933,
    ID_SORT_ASCENDING = 30936,
    ID_SORT_DESCENDING = 30937,
    IDR_LIST_MENU = 806,
};

// Options of the application state that the lists follow.
constexpr DWORD kOptOpenByDoubleClick = 0x1;
// While this is set, the edit key does nothing in the views and RenameSelected opens a dialog
// instead of an editor.
constexpr DWORD kOptRenameInDialog = 0x2;
constexpr DWORD kOptGridLines = 0x4;

// Read afresh on each call. Opening follows a change at once, while the edit triggers and grid
// lines are set on the views and must be applied again by OnAppOptionsChanged.
DWORD options()
{
    return extGetAppData()->m_dwOptions;
}

// A view of the list's rows that starts a drag of them only where the list lets one start.
template <class View>
class RowsView : public View {
public:
    explicit RowsView(CComListCtrl* list) : View(list), m_list(list) {}

protected:
    // The rows' own drag: it moves unless Ctrl is held, and its cursors show one document or
    // several, with a plus while Ctrl is held where the list copies.
    void startDrag(Qt::DropActions) override
    {
        // Asked before the selection is read, because MayStartDrag also runs PrepareDrag.
        if (!m_list->MayStartDrag())
            return;
        // selectedRows() gives one index per row, in column 0, which is the column mimeData()
        // takes the keys from.
        const QModelIndexList rows = this->selectionModel()->selectedRows();
        QMimeData* data = rows.isEmpty() ? nullptr : this->model()->mimeData(rows);
        if (!data)
            return;
        // The drag takes ownership of the data, and Qt deletes the drag itself once it has
        // finished.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const bool several = rows.size() > 1;
        drag->setDragCursor(RowsDragCursor(several, false), Qt::MoveAction);
        // Where the list cannot copy, the copy cursor is the same as the move cursor, without the
        // plus.
        drag->setDragCursor(RowsDragCursor(several, m_list->CanDragCopy()), Qt::CopyAction);
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }

private:
    CComListCtrl* m_list;
};

// The icon and list views show a row by its name with the picture the report shows in column 0.
class NameWithIconDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // These views show the name column, for which the model gives no picture, so the icon is
    // fetched from the same row's column 0. A row whose column 0 offers no icon is drawn as text
    // alone.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant picture = index.siblingAtColumn(0).data(Qt::DecorationRole);
        if (!picture.canConvert<QIcon>())
            return;
        option->icon = qvariant_cast<QIcon>(picture);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = option->icon.actualSize(QSize(16, 16));
    }
};

} // namespace

// ---- CListModel -----------------------------------------------------------------------------

void CListModel::SetColumns(std::span<const ColumnDescriptor> columns)
{
    // A reset, since the number of columns may change; the control answers it by fitting the
    // widths and giving the icon view its column again.
    beginResetModel();
    m_columns.assign(columns.begin(), columns.end());
    endResetModel();
}

// Replaces everything with a reset, which also drops the selection; AppendRows adds rows without
// that.
void CListModel::SetRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void CListModel::AppendRows(std::vector<Row> rows)
{
    // An empty batch must stop here: the range announced below would end before it begins.
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    // The last row is inclusive: three rows added to five are announced as 5 to 7.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

// The row must exist, as it is not checked. The change is announced for the full width of the row,
// which also makes the control fit its columns again.
void CListModel::UpdateRow(int row, Row data)
{
    m_rows[size_t(row)] = std::move(data);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The sort is stable, so rows that less() holds equal keep their present order. less() must be a
// strict ordering and return false for equal rows.
void CListModel::SortRows(const std::function<bool(const Row& a, const Row& b)>& less)
{
    emit layoutAboutToBeChanged();
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
    emit layoutChanged();
}

// A caption set here takes precedence over the column's own name in headerData; setting an empty
// text brings the own name back.
void CListModel::SetCaption(int column, const QString& text)
{
    if (size_t(column) >= m_captions.size())
        m_captions.resize(size_t(column) + 1);
    m_captions[size_t(column)] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void CListModel::SetText(int row, int column, const QString& text)
{
    Row& r = m_rows[size_t(row)];
    // A row may carry fewer texts than there are columns, so it grows on demand; readers treat the
    // missing ones as empty.
    if (size_t(column) >= r.texts.size())
        r.texts.resize(size_t(column) + 1);
    r.texts[size_t(column)] = text;
    emit dataChanged(index(row, column), index(row, column));
}

// The row must exist. A removal asks for an idle update but, unlike an insertion, does not fit the
// columns again.
void CListModel::RemoveRow(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void CListModel::SortByColumn(int column, bool descending)
{
    const size_t n = m_rows.size();
    // Format 1, the one data() aligns to the right, is compared as numbers; other columns are
    // compared as text.
    const bool numeric = size_t(column) < m_columns.size() && m_columns[size_t(column)].format == 1;
    // The result lists old row numbers in their new order: 2, 0, 1 puts the old third row first.
    // The texts are read before a row is moved, and a missing text sorts as an empty one.
    const std::vector<int> order = SortedRows(
        int(n),
        [&](int row) {
            const auto& texts = m_rows[size_t(row)].texts;
            return size_t(column) < texts.size() ? texts[size_t(column)] : QString();
        },
        numeric ? SortKind::Number : SortKind::Text, descending);
    emit layoutAboutToBeChanged();
    std::vector<Row> sorted;
    sorted.reserve(n);
    // Rows are moved out, not copied, so the order must name each old row exactly once.
    for (int i : order)
        sorted.push_back(std::move(m_rows[size_t(i)]));
    m_rows = std::move(sorted);
    emit layoutChanged();
}

int CListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children: the table is flat even when the tree
    // view shows it.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant CListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Row& r = m_rows[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The list and icon views show the name column in column 0's place.
        if (column == 0)
            return {};
        return size_t(column) < r.texts.size() ? r.texts[size_t(column)] : QString();
    case Qt::DecorationRole:
        // decorationOf, when set, decides alone; iconOf is asked only without it, and a negative
        // image means no picture.
        if (column == 0 && decorationOf)
            return decorationOf(r);
        if (column == 0 && r.image >= 0 && iconOf)
            return iconOf(r.image);
        return {};
    case Qt::TextAlignmentRole: {
        // Format 1 aligns right, 2 centres, and anything else, a column beyond the table included,
        // aligns left.
        const int format = size_t(column) < m_columns.size() ? m_columns[size_t(column)].format : 0;
        const Qt::Alignment h = format == 1 ? Qt::AlignRight : format == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole:
        // The cut mark comes before colorOf, so a cut row is grey whatever colour it has
        // otherwise. m_cut points at the control's own set, so a changed mark needs only a
        // repaint.
        if (m_cut && r.key && m_cut->count(r.key))
            return QColor(Qt::gray);
        if (colorOf)
            if (const QColor c = colorOf(r, column); c.isValid())
                return c;
        return {};
    case Qt::UserRole: return r.key;
    default: return {};
    }
}

QVariant CListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // A caption that was set wins unless it is empty; otherwise the column table names the
    // section.
    if (size_t(section) < m_captions.size() && !m_captions[size_t(section)].isEmpty())
        return m_captions[size_t(section)];
    return GetColumnName(m_columns, section);
}

// Editing needs the name column, a keyed row and an onRename handler; dragging needs a keyed row
// and a dragMime.
Qt::ItemFlags CListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == m_nameColumn && m_rows[size_t(index.row())].key && onRename)
        f |= Qt::ItemIsEditable;
    if (index.isValid() && !dragMime.isEmpty() && m_rows[size_t(index.row())].key)
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList CListModel::mimeTypes() const
{
    return dragMime.isEmpty() ? QStringList() : QStringList{dragMime};
}

QMimeData* CListModel::mimeData(const QModelIndexList& indexes) const
{
    // With no format set there is nothing to drag, and startDrag gives up on the null.
    if (dragMime.isEmpty())
        return nullptr;
    QStringList keys;
    // A selected row may come as one index per column; taking column 0 alone lists its key once.
    // Keys 12 and 40 travel as the text "12 40".
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.column() == 0 && m_rows[size_t(index.row())].key)
            keys << QString::number(m_rows[size_t(index.row())].key);
    auto* data = new QMimeData;
    data->setData(dragMime, keys.join(QLatin1Char(' ')).toLatin1());
    // The rows' list goes with them, so that a drop in this process finds it (a drag lives no
    // longer than the list it started from).
    data->setProperty(kListOfRows, QVariant::fromValue(parent()));
    return data;
}

// Decides whether the selected rows may be dragged now: not when read-only, not without a visible
// tree in the same window, and not while the tree stands on the recycle bin or the incomplete
// documents.
bool CComListCtrl::MayStartDrag()
{
    if (extIsReadOnly())
        return false;
    // Hidden with its pane, the tree is not visible either.
    const CComTreeView* tree = window()->findChild<CComTreeView*>();
    if (!tree || !tree->isVisible())
        return false;
    if (const QTreeWidgetItem* shown = tree->currentItem()) {
        const UINT place = shown->data(0, CComTreeView::VirtualRole).toUInt();
        if (place == ID_VIEW_TRASH || place == ID_VIEW_INCOMPLETE)
            return false;
    }
    // Runs before the selection is tested, so that the test sees the selection PrepareDrag leaves
    // behind.
    PrepareDrag();
    return !SelectedRows().empty();
}

// Receives the text when an in-place editor commits. False means the row keeps its old text.
bool CListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !onRename)
        return false;
    const QString text = value.toString();
    const Row& r = m_rows[size_t(index.row())];
    // An empty or unchanged text is refused here, so closing the editor without a real change does
    // not reach onRename.
    if (!r.key || text.isEmpty() || (size_t(index.column()) < r.texts.size() && r.texts[size_t(index.column())] == text))
        return false;
    // The cell takes the new text only after the handler has accepted it. The handler must leave
    // the row at its number, because SetText writes to that number afterwards.
    if (!onRename(index.row(), text))
        return false;
    SetText(index.row(), index.column(), text);
    return true;
}

// ---- CComListCtrl ---------------------------------------------------------------------------

CComListCtrl::CComListCtrl(QWidget* parent) : QWidget(parent)
{
    // The control is the model's parent, and mimeData() passes that parent on as the list the rows
    // came from.
    m_model = new CListModel(this);
    // The model keeps a pointer to the set, not a copy, so changes made by Cut and ClearCutMarks
    // show at the next repaint.
    m_model->SetCutKeys(&m_cutMarks);
    m_model->iconOf = [](int image) { return extGetAppData()->GetTreeImageList().ExtractIcon(image); };
    m_model->onRename = [this](int row, const QString& text) { return RenameItem(m_model->RowAt(row).key, text); };

    m_stack = new QStackedLayout(this);
    m_report = new RowsView<QTreeView>(this);
    m_report->setRootIsDecorated(false);
    m_report->setUniformRowHeights(true);
    m_report->setAllColumnsShowFocus(true);
    m_report->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_report->setModel(m_model);
    // With this policy Qt leaves the context menu to the parent widget, so the event reaches this
    // control.
    m_report->setContextMenuPolicy(Qt::NoContextMenu);
    QHeaderView* header = m_report->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    m_sort.SetHeader(header);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(8);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(header, &QHeaderView::sectionClicked, [this](int column) { OnHeaderClick(column); });
    QObject::connect(header, &QHeaderView::customContextMenuRequested, [this, header](const QPoint& pos) {
        const int column = header->logicalIndexAt(pos);
        if (column >= 0)
            headerMenu(header->mapToGlobal(pos), column);
    });
    // Column 0 keeps the subclass's width; a width set by other hands than the fitting's is the
    // user's from then on.
    QObject::connect(header, &QHeaderView::sectionResized, [this, header](int column, int, int size) {
        // Setting the width back raises this signal once more, now with the expected size, so it
        // ends there. Size 0 is let through because it means the section is being hidden.
        if (column == 0 && size != 0 && size != GetFirstColumnWidth())
            header->resizeSection(0, GetFirstColumnWidth());
        else if (column > 0 && !m_fitting)
            m_widthsChosen = true;
    });
    AfxInstallEventFilter(m_report->viewport(), this); // the pane's width bounds the fitting
    AfxInstallEventFilter(m_report, this); // the keys the list answers itself
    // The fitting depends on the contents, so it follows a reset, added rows and changed cells; it
    // returns at once when the user has chosen widths.
    QObject::connect(m_model, &QAbstractItemModel::modelReset, this, [this] { fitToContents(); });
    QObject::connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { fitToContents(); });
    QObject::connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { fitToContents(); });
    // The status bar's count is read at the idle update, which otherwise follows only the user's
    // input: a list filled or changed by a load, a script or another user asks for one itself.
    QObject::connect(m_model, &QAbstractItemModel::modelReset, this, [] { AfxRequestIdleUpdate(); });
    QObject::connect(m_model, &QAbstractItemModel::rowsInserted, this, [] { AfxRequestIdleUpdate(); });
    QObject::connect(m_model, &QAbstractItemModel::rowsRemoved, this, [] { AfxRequestIdleUpdate(); });

    m_icons = new RowsView<QListView>(this);
    m_icons->setModel(m_model);
    m_icons->setItemDelegate(new NameWithIconDelegate(m_icons));
    QObject::connect(m_model, &QAbstractItemModel::modelReset, this,
                     [this] { m_icons->setModelColumn(m_model->m_nameColumn); });
    // Has to follow setModel(): a view accepts only a selection model that works on its own model.
    // From here on both views share one selection.
    m_icons->setSelectionModel(m_report->selectionModel());
    QObject::connect(m_report->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [] { AfxRequestIdleUpdate(); });
    m_icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_icons->setUniformItemSizes(true);
    AfxInstallEventFilter(m_icons, this);
    m_stack->addWidget(m_report);
    m_stack->addWidget(m_icons);

    // Both signals are connected, and the option lets just one of them act, so a double click that
    // also counts as an activation does not open the row twice.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_report), static_cast<QAbstractItemView*>(m_icons)}) {
        QObject::connect(view, &QAbstractItemView::activated, [this] {
            if (!(options() & kOptOpenByDoubleClick))
                OpenSelected();
        });
        QObject::connect(view, &QAbstractItemView::doubleClicked, [this] {
            if (options() & kOptOpenByDoubleClick)
                OpenSelected();
        });
    }
    applyEditOptions();
    applyGridLines();
}

CComListCtrl::~CComListCtrl()
{
    // The find bar's callback holds a pointer to this list, so the bar must not outlive it.
    ClosePopup();
}

void CComListCtrl::applyGridLines()
{
    m_gridLines = options() & kOptGridLines;
    // The report view draws a line under and beside every cell; the other views have none.
    m_report->setStyleSheet(m_gridLines ? QStringLiteral("QTreeView::item { border: 1px solid palette(midlight); "
                                                         "border-top: none; border-left: none; }")
                                        : QString());
}

void CComListCtrl::applyEditOptions()
{
    const QAbstractItemView::EditTriggers triggers =
        (options() & kOptRenameInDialog) ? QAbstractItemView::NoEditTriggers : QAbstractItemView::EditKeyPressed;
    // Both views get the same triggers, so renaming by key works alike in each style.
    m_report->setEditTriggers(triggers);
    m_icons->setEditTriggers(triggers);
}

// Installs a column table and restores its layout: first the table's widths, then any saved widths
// over them, then the saved order. An empty entry name means that nothing is read or saved for
// that part.
void CComListCtrl::SetupColumns(std::span<const ColumnDescriptor> table, const QString& widthsEntry,
                                const QString& orderEntry)
{
    m_table.assign(table.begin(), table.end());
    m_widthsEntry = widthsEntry;
    m_orderEntry = orderEntry;
    m_model->SetColumns(table);
    // The table's widths are for the classic dialog font: they follow the font of the lists.
    // Saved widths are the user's and are taken as they stand.
    const QFont font = extGetAppData()->GetUIFont();
    // Zero stands for a hidden column, here as in ColumnWidths() and in the saved text.
    std::vector<int> widths;
    for (const ColumnDescriptor& c : table)
        widths.push_back(c.visible ? AfxScaleToFont(c.width, font) : 0);
    const QString saved = widthsEntry.isEmpty() ? QString() : GetUserProfile().GetProfileString(kSettings, widthsEntry);
    ParseColumnWidths(saved, widths);
    // Set after the saved widths are read, so a stored value cannot change the first column.
    if (!widths.empty())
        widths[0] = GetFirstColumnWidth();
    // The flag tells the sectionResized handler that these widths are not the user's; without it
    // the first set-up would switch the fitting off.
    m_fitting = true;
    for (size_t i = 0; i < widths.size(); ++i)
        SetColumnWidth(int(i), widths[i]);
    m_fitting = false;
    // Saved widths count as chosen, which makes the fitToContents() call below return without
    // touching them.
    m_widthsChosen = !saved.isEmpty();
    fitToContents();
    QHeaderView* header = m_report->header();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    const std::vector<int> order =
        ParseColumnOrder(orderEntry.isEmpty() ? QString() : GetUserProfile().GetProfileString(kSettings, orderEntry),
                         int(table.size()));
    // Positions are filled from the left, so a later move does not disturb those already set. From
    // 0, 1, 2 to the order 0, 2, 1: column 2 moves to position 1, which pushes column 1 to
    // position 2.
    for (int position = 0; position < int(order.size()); ++position)
        header->moveSection(header->visualIndex(order[size_t(position)]), position);
}

// Writes only while the report is shown and after SetupColumns. The order is stored whenever it
// has an entry, the widths only when they were chosen.
void CComListCtrl::SaveLayout()
{
    if (m_style != ViewReport || m_table.empty())
        return;
    // Widths fitted to the contents are fitted afresh next time; only the user's are kept.
    if (!m_widthsEntry.isEmpty() && m_widthsChosen)
        GetUserProfile().WriteProfileString(kSettings, m_widthsEntry, FormatColumnWidths(ColumnWidths()));
    if (!m_orderEntry.isEmpty())
        GetUserProfile().WriteProfileString(kSettings, m_orderEntry, FormatColumnOrder(ColumnOrder()));
}

// Indexed by column, not by position on the screen, so the result matches m_table even after
// sections were moved.
std::vector<int> CComListCtrl::ColumnWidths() const
{
    const QHeaderView* header = m_report->header();
    std::vector<int> widths;
    for (int i = 0; i < header->count(); ++i)
        widths.push_back(header->isSectionHidden(i) ? 0 : header->sectionSize(i));
    return widths;
}

// Indexed by position from the left, with the column's number as the value, the form in which
// SetupColumns applies it.
std::vector<int> CComListCtrl::ColumnOrder() const
{
    const QHeaderView* header = m_report->header();
    std::vector<int> order;
    for (int position = 0; position < header->count(); ++position)
        order.push_back(header->logicalIndex(position));
    return order;
}

// Zero or less hides the column. Outside the fitting, a change made here raises sectionResized, so
// hiding or resizing a column after the first also counts as the user's choice and ends the
// automatic fitting.
void CComListCtrl::SetColumnWidth(int column, int width)
{
    QHeaderView* header = m_report->header();
    if (column < 0 || column >= header->count())
        return;
    header->setSectionHidden(column, width <= 0);
    if (width > 0)
        header->resizeSection(column, width);
}

// A column already shown keeps its width. A hidden one reports zero, so its earlier width is not
// known here and it comes back at 90, scaled to the font.
void CComListCtrl::ShowColumn(int column, bool show)
{
    const std::vector<int> widths = ColumnWidths();
    if (column < 0 || size_t(column) >= widths.size())
        return;
    SetColumnWidth(column, show ? (widths[size_t(column)] > 0 ? widths[size_t(column)]
                                                              : AfxScaleToFont(90, extGetAppData()->GetUIFont()))
                                : 0);
}

// Leaves out column 0, whose width is fixed, and hidden columns. The new width counts as chosen,
// as m_fitting is not set here.
void CComListCtrl::FitColumn(int column)
{
    if (column > 0 && !m_report->header()->isSectionHidden(column))
        m_report->resizeColumnToContents(column);
}

// Gives each shown column after the first the width it needs, then shrinks or stretches the result
// to the pane. It does nothing once the user's widths apply.
void CComListCtrl::fitToContents()
{
    if (m_widthsChosen || m_table.empty())
        return;
    QHeaderView* header = m_report->header();
    std::vector<int> columns, want;
    int total = 0;
    for (int c = 1; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        columns.push_back(c);
        // The wider of caption and contents. The cast is needed because sizeHintForColumn() is
        // public in QAbstractItemView but protected in QTreeView.
        want.push_back(std::max(header->sectionSizeHint(c),
                                static_cast<const QAbstractItemView*>(m_report)->sizeHintForColumn(c)));
        total += want.back();
    }
    // Where the pane cannot take them all, the widest give way first: every column keeps what it
    // needs up to a common cap that makes them fit, and never less than its caption.
    const int room = m_report->viewport()->width() - header->sectionSize(0);
    if (total > room && room > 0) {
        // Finds the cap by going from the narrowest up and sharing what is left among the rest.
        // For a room of 300 and needs of 50, 100 and 250, the shares are 100, 125 and 150: the
        // first two fit, the third does not, so the cap is 150 and the sum is exactly 300.
        std::vector<int> sorted = want;
        std::sort(sorted.begin(), sorted.end());
        int cap = sorted.back(), below = 0;
        for (size_t i = 0; i < sorted.size(); ++i) {
            const int left = int(sorted.size() - i);
            const int share = (room - below) / left;
            if (sorted[i] > share) {
                cap = share;
                break;
            }
            below += sorted[i];
        }
        // The caption's width outranks the cap, so with many columns the total may still exceed
        // the pane.
        for (size_t i = 0; i < want.size(); ++i)
            want[i] = std::max(std::min(want[i], cap), header->sectionSizeHint(columns[i]));
    } else if (total < room && !columns.empty()) {
        // A wider pane than the contents need: the column shown last takes the free width, so
        // that the list fills its pane and the last texts are not cut.
        size_t last = 0;
        // The last column is sought by its place on the screen, since the user may have moved
        // sections.
        for (size_t i = 1; i < columns.size(); ++i)
            if (header->visualIndex(columns[i]) > header->visualIndex(columns[last]))
                last = i;
        want[last] += room - total;
    }
    // Keeps the sectionResized handler from taking these widths for the user's, which would make
    // this the last fitting.
    m_fitting = true;
    for (size_t i = 0; i < columns.size(); ++i)
        header->resizeSection(columns[i], want[i]);
    m_fitting = false;
}

bool CComListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && m_report && watched == m_report->viewport())
        fitToContents();
    if (event->type() == QEvent::KeyPress && (watched == m_report || watched == m_icons)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Plain Insert has its own action; with Ctrl or Shift it goes on to RunKeyCommand as copy
        // or paste.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            OnInsertKey();
            return true;
        }
        // Returning true keeps the key from the view, which would otherwise apply its own meaning
        // to it.
        if (RunKeyCommand(*key))
            return true;
        if (PostNextPaneOnTab(*key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
// The keys of a list's rows: Delete (with Ctrl held the list deletes for good), copy, cut and
// paste with both the Ctrl and the Shift/Insert forms, and Alt+Enter for the row's properties (the
// view would otherwise take it for Enter and open the row).
UINT rowCommandOfKey(const QKeyEvent& key)
{
    // Keys on the numeric pad carry an extra modifier; without removing it their Delete and Enter
    // would fail the exact comparisons below. Those comparisons also mean that Ctrl+Shift+C, for
    // example, matches nothing.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier, shift = mods == Qt::ShiftModifier;
    const int k = key.key();
    if (k == Qt::Key_Delete && (ctrl || mods == Qt::NoModifier))
        return ID_EDIT_CLEAR;
    if ((k == Qt::Key_C || k == Qt::Key_Insert) && ctrl)
        return ID_EDIT_COPY;
    if ((k == Qt::Key_X && ctrl) || (k == Qt::Key_Delete && shift))
        return ID_EDIT_CUT;
    if ((k == Qt::Key_V && ctrl) || (k == Qt::Key_Insert && shift))
        return ID_EDIT_PASTE;
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && mods == Qt::AltModifier)
        return ID_PROPERTIES;
    return 0;
}
} // namespace

bool CComListCtrl::RunKeyCommand(const QKeyEvent& key)
{
    // The list answers its own row keys, enabled as its context menu's entries are: the frame
    // routes commands to the shown list and asks its own state, not the focused list's.
    const UINT id = rowCommandOfKey(key);
    // The cast succeeds only where the concrete list is a command target as well; otherwise the
    // key is passed on.
    auto* target = dynamic_cast<CCmdTarget*>(this);
    AFX_CMDHANDLERINFO handler;
    // Passing a handler record only asks whether the command has a handler and does not run it.
    if (!id || !target || !target->OnCmdMsg(id, CN_COMMAND, &handler))
        return false;
    // Stands in for a menu entry: the command's update handler sets its state on the probe, so a
    // key obeys the same condition as the menu.
    struct EnabledProbe : CCmdUI {
        bool on = true; // a command without an update handler is left to its handler
        void Enable(BOOL bOn) override { on = bOn, m_bEnableChanged = true; }
        void SetCheck(int) override {}
        void SetText(const QString&) override {}
    } probe;
    probe.m_nID = id;
    probe.DoUpdate(target, FALSE);
    if (probe.on)
        target->OnCmdMsg(id, CN_COMMAND, nullptr);
    // The key is used up even when the command is disabled; otherwise the view would act on it,
    // and Alt+Enter would open the row.
    return true;
}

void CComListCtrl::FitAllColumns()
{
    for (int column = 1; column < m_model->columnCount(); ++column)
        FitColumn(column);
}

// m_sort works out the column and direction that a click leads to, and SortItems() then puts the
// rows in that order.
void CComListCtrl::OnHeaderClick(int column)
{
    m_sort.Click(column);
    SortItems();
}

void CComListCtrl::SortBy(int column, bool descending)
{
    m_sort.Set(column, descending);
    SortItems();
}

// Switches the visible view and records the style. Only the stack's current widget changes between
// report and icons; the model stays as it is.
void CComListCtrl::SetViewStyle(ViewStyle style)
{
    if (style == ViewLarge)
        return; // large icons are offered and change nothing
    m_style = style;
    if (style == ViewReport) {
        m_stack->setCurrentWidget(m_report);
        return;
    }
    // The view takes a column only once the model has it: set again when the model is reset.
    m_icons->setModelColumn(m_model->m_nameColumn);
    m_icons->setViewMode(style == ViewList ? QListView::ListMode : QListView::IconMode);
    m_icons->setFlow(QListView::TopToBottom);
    m_icons->setWrapping(true);
    m_icons->setResizeMode(QListView::Adjust);
    // Small icons are the list mode as well, but filled row by row on a fixed grid; the empty grid
    // size in the other branch undoes that grid.
    if (style == ViewSmallIcons) {
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setGridSize(QSize(160, 22));
        m_icons->setViewMode(QListView::ListMode);
    } else {
        m_icons->setGridSize(QSize());
    }
    m_stack->setCurrentWidget(m_icons);
}

// Tab and Shift+Tab both ask for the next pane; Shift is allowed because Backtab comes with it.
// True is returned even without a main frame, so the view does not use Tab to move between rows.
bool PostNextPaneOnTab(const QKeyEvent& key)
{
    if ((key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab)
        || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // Posted rather than run directly, so the focus moves only after this key event has been dealt
    // with.
    if (CMainFrame* frame = extGetMainFrame())
        frame->PostMessage(WM_COMMAND, ID_NEXT_PANE);
    return true;
}

QLineEdit* CComListCtrl::InPlaceEditor() const
{
    // The editor of a view stands on its viewport while it edits; a closed one is hidden at once.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_report), static_cast<QAbstractItemView*>(m_icons)})
        if (view->isVisibleTo(this))
            for (QLineEdit* edit : view->viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
                if (edit->isVisibleTo(view))
                    return edit;
    return nullptr;
}

// While a name is being edited, cut, copy and paste belong to its text. FALSE leaves the command
// to the rows, which happens when no editor is open or the command is another one.
BOOL CComListCtrl::EditorCmdMsg(UINT id, int code, void* extra)
{
    QLineEdit* edit = InPlaceEditor();
    if (!edit || (id != ID_EDIT_CUT && id != ID_EDIT_COPY && id != ID_EDIT_PASTE))
        return FALSE;
    if (code == CN_UPDATE_COMMAND_UI) {
        static_cast<CCmdUI*>(extra)->Enable(TRUE);
        return TRUE;
    }
    if (code != CN_COMMAND)
        return FALSE;
    if (extra) // only whether a handler exists
        return TRUE;
    if (id == ID_EDIT_PASTE) {
        edit->paste();
        return TRUE;
    }
    // Cut and Copy drop the rows' marks first, as they do for rows.
    ClearCutMarks();
    ClearIdList();
    id == ID_EDIT_CUT ? edit->cut() : edit->copy();
    return TRUE;
}

BOOL CComListCtrl::ListCmdMsg(UINT id, int code, void* extra)
{
    // The open editor is asked first; otherwise Ctrl+C during a rename would mark the row instead
    // of copying the text.
    if (EditorCmdMsg(id, code, extra))
        return TRUE;
    // The values of ViewStyle serve as command ids too, which is why an id can be compared with
    // them and cast to a style below.
    const bool style = id >= ViewSmallIcons && id <= ViewReport;
    const bool marks = id == ID_EDIT_CUT || id == ID_EDIT_COPY;
    if (!style && !marks && id != ID_LIST_VIEW_STYLE)
        return FALSE;
    if (code == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(extra);
        // Marking rows needs a list that can copy, write access and at least one selected row.
        if (marks)
            ui->Enable(CanCopyItems() && !extIsReadOnly() && !SelectedRows().empty());
        else
            ui->Enable(TRUE);
        if (style)
            ui->SetRadio(UINT(m_style) == id);
        return TRUE;
    }
    if (code != CN_COMMAND)
        return FALSE;
    if (extra) // only whether a handler exists
        return TRUE;
    if (style)
        SetViewStyle(ViewStyle(id));
    else if (id == ID_LIST_VIEW_STYLE)
        CycleViewStyle();
    else if (id == ID_EDIT_CUT)
        Cut();
    else
        Copy();
    return TRUE;
}

// Goes round report, small icons, list and back to the report; another style stays as it is.
void CComListCtrl::CycleViewStyle()
{
    switch (m_style) {
    case ViewReport: SetViewStyle(ViewSmallIcons); break;
    case ViewSmallIcons: SetViewStyle(ViewList); break;
    case ViewList: SetViewStyle(ViewReport); break;
    default: break;
    }
}

// The rows come in the order of the selection, not sorted by number; a caller that needs the
// topmost one must look for it, as FindNext does.
std::vector<int> CComListCtrl::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_report->selectionModel()->selectedRows())
        rows.push_back(index.row());
    return rows;
}

// Rows with key zero are left out, so the result can be shorter than SelectedRows() and must not
// be paired with it by position.
std::vector<quint32> CComListCtrl::CollectSelectedItemData() const
{
    std::vector<quint32> keys;
    for (int row : SelectedRows())
        if (quint32 key = m_model->RowAt(row).key)
            keys.push_back(key);
    return keys;
}

std::vector<long> CComListCtrl::SelectedIds() const
{
    std::vector<long> ids;
    for (quint32 key : CollectSelectedItemData())
        ids.push_back(long(key));
    return ids;
}

void CComListCtrl::SelectRow(int row)
{
    const QModelIndex index = m_model->index(row, 1);
    m_report->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves only the current item, so the selection made in the line above stays.
    m_report->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_report->scrollTo(index);
}

void CComListCtrl::DeselectAllItems()
{
    m_report->selectionModel()->clearSelection();
}

// Passes over rows with key zero. The selection is collected first and applied once, so listeners
// are not called row by row.
void CComListCtrl::SelectAll()
{
    QItemSelection selection;
    for (int row = 0; row < m_model->RowCount(); ++row)
        if (m_model->RowAt(row).key)
            selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    m_report->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Gives the first row with this key, or -1 when there is none.
int CComListCtrl::FindRow(quint32 key) const
{
    for (int row = 0; row < m_model->RowCount(); ++row)
        if (m_model->RowAt(row).key == key)
            return row;
    return -1;
}

// Takes out the first row with this key and stops there, so the removal cannot disturb the loop.
// False means that no row had it.
bool CComListCtrl::DeleteItemByData(quint32 key)
{
    for (int row = 0; row < m_model->RowCount(); ++row) {
        if (m_model->RowAt(row).key == key) {
            m_model->RemoveRow(row);
            return true;
        }
    }
    return false;
}

QString CComListCtrl::CountText() const
{
    const qsizetype selected = m_report->selectionModel()->selectedRows().size();
    // A single selected row still shows the total; only from two on is the selection counted.
    if (selected >= 2)
        return CResources::LoadString(IDS_COUNT_SELECTED).arg(selected);
    return CResources::LoadString(IDS_COUNT_TOTAL).arg(m_model->RowCount());
}

void CComListCtrl::Cut()
{
    // Old marks go first, even in a list that cannot copy, which therefore ends up with none.
    ClearCutMarks();
    ClearIdList();
    if (!CanCopyItems())
        return;
    for (quint32 key : CollectSelectedItemData())
        m_cutMarks.insert(key);
    m_report->viewport()->update();
}

void CComListCtrl::Copy()
{
    ClearCutMarks();
    ClearIdList();
    // Copied rows are remembered by key but not drawn differently; the repaint that removes
    // earlier grey marks comes from ClearCutMarks().
    if (CanCopyItems())
        m_copyMarks = CollectSelectedItemData();
}

void CComListCtrl::ClearCutMarks()
{
    m_cutMarks.clear();
    m_report->viewport()->update();
}

bool CComListCtrl::FindNext(const QString& text, bool backwards)
{
    FIND_BAR_PARAMS request;
    request.text = text;
    request.upward = backwards;
    return FindNext(request);
}

void CComListCtrl::OpenFindBar()
{
    CFindFlatDialog::Open(m_findBar, this, CanFindBySum(), [this](const FIND_BAR_PARAMS& request) { FindNext(request); });
}

void CComListCtrl::ClosePopup()
{
    CFindFlatDialog::Close(m_findBar);
}

// Walks the rows in a circle from the selection, by sum or by text, and selects the first match.
// On a miss it shows a message and leaves the selection alone.
bool CComListCtrl::FindNext(const FIND_BAR_PARAMS& request)
{
    const bool backwards = request.upward;
    const bool bySum = request.bySum == 1;
    const int count = m_model->RowCount();
    const std::vector<int> selected = SelectedRows();
    const bool fromSelection = !selected.empty();
    // With several rows selected the walk starts from the topmost, in either direction.
    int row = fromSelection ? *std::min_element(selected.begin(), selected.end()) : (backwards ? 0 : count - 1);
    // Without a selection the walk starts one step before the first row tested.
    const int tests = fromSelection ? count - 1 : count;
    // With five rows and row 2 selected, a forward search tests 3, 4, 0 and 1, leaving out the
    // starting row. Without a selection it starts from 4 and tests 0 to 4; backwards it starts
    // from 0 and tests 4 down to 0. An empty list makes no test.
    for (int k = 0; k < tests; ++k) {
        row = backwards ? (row > 0 ? row - 1 : count - 1) : (row + 1 < count ? row + 1 : 0);
        const int found = bySum ? FindItemBySum(row, request.sum) : FindItemByText(row, request.text);
        if (found >= 0) {
            DeselectAllItems();
            SelectRow(found);
            return true;
        }
    }
    AfxMessageBox(bySum ? IDS_SUM_NOT_FOUND : IDS_TEXT_NOT_FOUND, MB_OK | MB_ICONINFORMATION);
    return false;
}

void CComListCtrl::RenameSelected()
{
    if (extIsReadOnly())
        return;
    const std::vector<int> rows = SelectedRows();
    // Needs exactly one selected row, and one with a key.
    if (rows.size() != 1 || !m_model->RowAt(rows[0]).key)
        return;
    if (options() & kOptRenameInDialog) {
        RenameItemByDialog(rows[0]);
        return;
    }
    QAbstractItemView* view = m_style == ViewReport ? static_cast<QAbstractItemView*>(m_report) : m_icons;
    // When the editor commits, the text goes through CListModel::setData() to onRename and so to
    // RenameItem().
    view->edit(m_model->index(rows[0], m_model->m_nameColumn));
}

void CComListCtrl::OpenSelected()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    ClosePopup();
    // A row without a key can be told only by its number, so it goes to a separate handler.
    if (quint32 key = m_model->RowAt(rows[0]).key)
        OpenItem(key);
    else
        OpenItemWithoutData(rows[0]);
}

void CComListCtrl::OnAppOptionsChanged(long what)
{
    // The values are the option bits themselves, 0x2 for renaming in a dialog and 0x4 for grid
    // lines, and are compared whole, so one call reports one option.
    if (what == 2)
        applyEditOptions();
    else if (what == 4)
        applyGridLines();
    // Opening follows the option at each activation.
}

void CComListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    QWidget::contextMenuEvent(event);
}

// Updates the entries from the target's handlers before the menu shows, then sends the chosen
// command to that same target.
void CComListCtrl::RunContextMenu(CCmdTarget* target, UINT menu, int subMenu, const QPoint& global)
{
    const UINT chosen = extTrackPopupMenuUpdated(menu, subMenu, this, global, 0, [target](QMenu* popup) {
        for (QAction* a : popup->actions()) {
            CCmdUI ui;
            ui.m_nID = AfxActionId(a);
            ui.m_pAction = a;
            // Entries without an id, such as separators, have no command to ask about. Of the
            // rest, those with ids from 0xF000 up are not greyed for lack of a handler.
            if (!ui.m_nID)
                continue;
            // An entry the list has no handler for is grey: choosing it would do nothing.
            ui.DoUpdate(target, ui.m_nID < 0xF000);
        }
    });
    // Zero means the menu was closed without a choice.
    if (chosen)
        target->OnCmdMsg(chosen, CN_COMMAND, nullptr);
}

void CComListCtrl::headerMenu(const QPoint& global, int column)
{
    const UINT chosen =
        extTrackPopupMenuUpdated(IDR_LIST_MENU, m_usesFirstHeaderSubmenu ? 1 : 2, this, global, 0, [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                const UINT id = AfxActionId(a);
                // Only the two sort entries can carry a check, and it appears only when the list
                // is sorted by this very column in that direction.
                const bool sort = id == ID_SORT_ASCENDING || id == ID_SORT_DESCENDING;
                a->setCheckable(sort);
                a->setChecked(sort && SortColumn() == column && SortDescending() == (id == ID_SORT_DESCENDING));
                if (id == ID_HIDE_COLUMN)
                    a->setEnabled(column > 0); // the icon column stays
            }
        });
    // A dismissed menu gives zero, which no case there matches, so nothing happens.
    RunHeaderCommand(chosen, column);
}

void CComListCtrl::RunHeaderCommand(UINT id, int column)
{
    switch (id) {
    case ID_SORT_ASCENDING: SortBy(column, false); break;
    case ID_SORT_DESCENDING: SortBy(column, true); break;
    case ID_FIT_COLUMN: FitColumn(column); break;
    case ID_FIT_COLUMNS: FitAllColumns(); break;
    case ID_HIDE_COLUMN:
        // Tested here as well as in the menu, so that column 0 stays for callers that come without
        // the menu.
        if (column > 0)
            SetColumnWidth(column, 0);
        break;
    case ID_LIST_SHOW_COLUMNS: hiddenColumnsDialog(); break;
    default: break;
    }
}

// Offers the columns as a checklist whose ticks act at once; closing the dialog neither confirms
// nor undoes anything.
void CComListCtrl::hiddenColumnsDialog()
{
    if (m_table.empty())
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(CResources::LoadString(ID_LIST_SHOW_COLUMNS).section(QLatin1Char('\n'), 0, 0));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setFont(extGetAppData()->GetUIFont());
    const std::vector<int> widths = ColumnWidths();
    bool filling = true;
    // Column 0 cannot be hidden and is not offered, so row 0 of the checklist is column 1, which
    // the handler below makes up for with + 1.
    for (size_t i = 1; i < m_table.size(); ++i) {
        // Captioned as the header is: a column that the book names (a document's own field)
        // is offered under that name.
        auto* item = new QListWidgetItem(Model()->headerData(int(i), Qt::Horizontal, Qt::DisplayRole).toString(), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(widths[i] > 0 ? Qt::Checked : Qt::Unchecked);
    }
    filling = false;
    QObject::connect(list, &QListWidget::itemChanged, [&](QListWidgetItem* item) {
        if (!filling)
            ShowColumn(list->row(item) + 1, item->checkState() == Qt::Checked);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button has the reject role, so it reports through rejected() and needs no other
    // connection.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.exec();
}
