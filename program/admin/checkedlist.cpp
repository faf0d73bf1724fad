/*
 * Turns a dialog's QTreeWidget into a three-column rights list whose check boxes are painted
 * pictures, not real controls. A cell's text is its whole state: SetState writes it,
 * CheckedDelegate turns it into a picture number through stateImage, and DrawRightStateImage
 * paints that picture. A click goes from the tree's itemClicked signal to ClickCell, which changes
 * the texts of the row and then sends the parent a WM_COMMAND. SubclassDlgItem has to succeed
 * before rows are added, since the row methods work on the attached tree.
 */
#include "program/admin/checkedlist.h"

#include "platform/ui/resources.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

constexpr QRgb kOddRow = 0xF0F0F0;

// The same "1" gives a tick (1) in column 1 and a cross (3) in column 2, so the column decides
// between allowed and denied. Texts other than "1" and "2" give the empty box.
int stateImage(const QString& state, int column)
{
    if (state == QLatin1String("1"))
        return column == 1 ? 1 : 3;
    if (state == QLatin1String("2"))
        return 2;
    return 0;
}

// Odd rows on a grey ground; the check-box columns show their pictures in place of the texts.
class CheckedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // DrawRightStateImage needs 14 pixels of height for the box with its outline; 18 leaves 2
        // above and 2 below.
        return s.expandedTo(QSize(20, 18)); // room for a whole box
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Rows count from 0, so the second, fourth and so on get the grey. A selected row keeps
        // its highlight instead.
        if (index.row() % 2 == 1 && !(option.state & QStyle::State_Selected))
            painter->fillRect(option.rect, QColor(kOddRow));
        if (index.column() == 0) {
            QStyleOptionViewItem o = option;
            o.rect.adjust(5, 0, 0, 0);
            o.textElideMode = Qt::ElideRight;
            o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            QStyledItemDelegate::paint(painter, o, index);
            return;
        }
        // The check-box columns never reach the base class's paint, so the highlight has to be
        // filled here.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        // Column 1 decides for both check-box columns: a row whose column 1 is empty, as AddRow
        // leaves it, shows no boxes until SetState fills that cell.
        const QString col1 = index.sibling(index.row(), 1).data().toString();
        if (col1.isEmpty())
            return;
        DrawRightStateImage(*painter, option.rect, stateImage(index.data().toString(), index.column()));
    }
};

} // namespace

void DrawRightStateImage(QPainter& painter, const QRect& cell, int image)
{
    // Centres the box in the cell. With a cell top of 0 and a height of 18 the box starts at 0 +
    // (18 - 14) / 2 = 2.
    const QRect box(cell.center().x() - 7, cell.top() + (cell.height() - 14) / 2, 13, 13);
    // Pen, brush and render hint belong to the caller's painter, which the view goes on using for
    // other cells; restore at the end puts them back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const bool disabled = image == 2;
    painter.setPen(QPen(disabled ? QColor(0xB0B0B0) : QColor(0x606060), 1));
    painter.setBrush(disabled ? QColor(0xE4E4E4) : QColor(Qt::white));
    if (image == 5 || image == 6) // the deciding entries of the analysis: a filled box
        painter.setBrush(image == 5 ? QColor(0xD8F0D0) : QColor(0xF6D4D0));
    painter.drawRect(box);
    if (image == 1 || image == 5) {
        painter.setPen(QPen(QColor(0x1E8A28), 2));
        painter.drawPolyline(
            QPolygon({box.topLeft() + QPoint(3, 6), box.topLeft() + QPoint(5, 9), box.topLeft() + QPoint(10, 3)}));
    } else if (image == 3 || image == 6) {
        painter.setPen(QPen(QColor(0xC0281E), 2));
        painter.drawLine(box.topLeft() + QPoint(3, 3), box.bottomRight() - QPoint(3, 3));
        painter.drawLine(box.topRight() + QPoint(-3, 3), box.bottomLeft() + QPoint(3, -3));
    }
    painter.restore();
}

// Null until a tree is attached, and also when the attached widget is of another class.
QTreeWidget* CCheckedList::list() const
{
    return qobject_cast<QTreeWidget*>(m_hWnd);
}

bool CCheckedList::SubclassDlgItem(int id, CWnd* parent)
{
    auto* tw = parent ? qobject_cast<QTreeWidget*>(parent->GetDlgItemWidget(id)) : nullptr;
    if (!tw || !Attach(tw))
        return false;
    m_parent = parent;
    m_id = id;
    tw->setColumnCount(3);
    tw->setHeaderLabels(AfxLoadString(IDS_CHECKED_LIST_COLUMNS).split(QLatin1Char('|')));
    tw->setRootIsDecorated(false);
    tw->setSelectionMode(QAbstractItemView::NoSelection);
    tw->setItemDelegate(new CheckedDelegate(tw));
    QHeaderView* header = tw->header();
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignCenter);
    tw->setColumnWidth(0, 200);
    // The tree is the context object, so the connection ends with it. The lambda also holds this,
    // so the CCheckedList must live as long as the tree can send clicks.
    QObject::connect(tw, &QTreeWidget::itemClicked, tw, [this, tw](QTreeWidgetItem* item, int column) {
        ClickCell(tw->indexOfTopLevelItem(item), column);
    });
    return true;
}

int CCheckedList::AddRow(const QString& text, DWORD data)
{
    // The constructor appends the item to the tree, which then owns it.
    auto* item = new QTreeWidgetItem(list(), QStringList{text, QString(), QString()});
    item->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(data));
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
    return list()->indexOfTopLevelItem(item);
}

int CCheckedList::GetRowCount() const
{
    return list() ? list()->topLevelItemCount() : 0;
}

QString CCheckedList::GetState(int row, int column) const
{
    const QTreeWidgetItem* item = list()->topLevelItem(row);
    return item ? item->text(column) : QString();
}

void CCheckedList::SetState(int row, int column, const QString& state)
{
    if (QTreeWidgetItem* item = list()->topLevelItem(row))
        item->setText(column, state);
}

// A row that does not exist gives 0, the same as a row that was added with 0.
DWORD CCheckedList::GetRowData(int row) const
{
    const QTreeWidgetItem* item = list()->topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).value<quint32>() : 0;
}

void CCheckedList::DeleteAllRows()
{
    list()->clear();
}

bool CCheckedList::ClickCell(int row, int column)
{
    if (row < 0 || row >= GetRowCount() || (column != 1 && column != 2))
        return false;
    const QString state = GetState(row, column);
    if (state == QLatin1String("2"))
        return false;
    const bool ticked = state != QLatin1String("1");
    SetState(row, column, ticked ? QStringLiteral("1") : QStringLiteral("0"));
    // 3 - column is the other check box: 1 gives 2, and 2 gives 1. Unticking skips this step, so a
    // row may end with neither box ticked.
    if (ticked)
        SetState(row, 3 - column, QStringLiteral("0"));
    // Sent after both cells are written, so the parent's handler reads the new states. The code
    // travels as a WORD: -125 arrives as 65411, and the receiver has to compare it in that form.
    // SetState by itself sends nothing.
    if (m_parent)
        m_parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(m_id), WORD(CLN_CHANGED)), LPARAM(m_hWnd));
    return true;
}
