/*
 * Orders the rows of report lists by the texts of one column, keeps the header's arrow in step,
 * and shows progress in the main frame's status bar. A header click goes to CListSort, which
 * settles the column and direction and redraws the arrow; the list then asks SortedRows for an
 * order and moves its items to match. SortedRows turns each text into a key once and sorts row
 * numbers by those keys, so it needs no widget.
 */
#include "base/ui/controls.h"

#include "platform/core/datetime.h"
#include "platform/core/lcid.h"
#include "platform/ui/docview.h"

#include <QCollator>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>
#include <limits>
#include <numeric>

double DateSortKey(const COleDateTime& date)
{
    // Negative infinity equals itself, so rows without a date tie and keep their order; a NaN
    // would break the ordering that the sort relies on.
    return date.GetStatus() == COleDateTime::valid ? double(date) : -std::numeric_limits<double>::infinity();
}

QCollator ListCollator()
{
    QLocale locale(QLocale::English, QLocale::UnitedStates);
    switch (ResolveLCID(LOCALE_USER_DEFAULT)) {
    case LCID_RUSSIAN: locale = QLocale(QLocale::Russian, QLocale::Russia); break;
    case LCID_UKRAINIAN: locale = QLocale(QLocale::Ukrainian, QLocale::Ukraine); break;
    default: break;
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

namespace {

// A figure as the user writes it: digit groups apart, the locale's decimal separator.
double sortNumber(QString text, const LocaleConventions& locale)
{
    // The group separators go before the decimal one is replaced: where "." groups and "," is
    // decimal, "1.234,50" becomes "1234,50" and then "1234.50". In the other order the decimal
    // point would be removed too.
    text.remove(QChar(0xA0)).remove(QLatin1Char(' ')).remove(locale.thousandSeparator);
    text.replace(locale.decimalSeparator, QLatin1Char('.'));
    return text.toDouble();
}

double sortDate(const QString& text)
{
    COleDateTime date;
    date.ParseDateTime(text.trimmed());
    return DateSortKey(date);
}

// Sorts row numbers, not keys. Descending swaps the arguments of less instead of reversing the
// result, so ties stay in their first order: keys 2, 1, 2 give rows 1, 0, 2 ascending and 0, 2, 1
// descending, where a reversal would give 2, 0, 1.
template <class Key, class Less>
std::vector<int> stableOrder(const std::vector<Key>& keys, bool descending, Less less)
{
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? less(keys[size_t(b)], keys[size_t(a)]) : less(keys[size_t(a)], keys[size_t(b)]);
    });
    return order;
}

} // namespace

std::vector<int> SortedRows(int count, const std::function<QString(int row)>& textOf, SortKind kind, bool descending)
{
    // A negative count gives an empty order.
    const size_t n = size_t(std::max(count, 0));
    switch (kind) {
    case SortKind::Number:
    case SortKind::Date: {
        const LocaleConventions& locale = GetLocaleConventions(LOCALE_USER_DEFAULT);
        std::vector<double> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = kind == SortKind::Number ? sortNumber(textOf(int(i)), locale) : sortDate(textOf(int(i)));
        return stableOrder(keys, descending, std::less<double>());
    }
    case SortKind::CaseText: {
        std::vector<QString> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = textOf(int(i));
        return stableOrder(keys, descending,
                           [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    }
    case SortKind::Text: break;
    }
    QCollator collator = ListCollator();
    // ListCollator leaves numeric mode off; with it on, "Item 2" comes before "Item 10".
    collator.setNumericMode(true);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(n);
    for (size_t i = 0; i < n; ++i)
        keys.push_back(collator.sortKey(textOf(int(i))));
    return stableOrder(keys, descending,
                       [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
}

void CListSort::SetHeader(QHeaderView* header)
{
    m_header = header;
    drawArrow();
}

void CListSort::Set(int column, bool descending)
{
    m_column = column;
    m_descending = descending;
    drawArrow();
}

// With column 2 ascending, a click on 2 makes it descending; a click on 3 after that sorts 3
// ascending, or descending under NewColumnKeepsDirection.
void CListSort::Click(int column)
{
    if (column == m_column)
        Set(column, !m_descending);
    else
        Set(column, m_newColumn == NewColumnKeepsDirection && m_descending);
}

void CListSort::drawArrow()
{
    if (!m_header)
        return;
    m_header->setSortIndicatorShown(m_column >= 0 || m_room == RoomAlways);
    m_header->setSortIndicator(m_column, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

QTreeWidget* CListCtrlWithArrows::list() const
{
    return qobject_cast<QTreeWidget*>(m_hWnd);
}

void CListCtrlWithArrows::SetCaptions(UINT nIDCaptions)
{
    SetCaptions(AfxLoadString(nIDCaptions));
}

// The string is kept even while there is no list, because GetHeaderWidth reads it. Empty parts
// count as columns: "A|B|" makes three.
void CListCtrlWithArrows::SetCaptions(const QString& captions)
{
    m_strCaptions = captions;
    if (QTreeWidget* l = list()) {
        const QStringList captions = m_strCaptions.split(QLatin1Char('|'));
        l->setColumnCount(int(captions.size()));
        l->setHeaderLabels(captions);
        l->setRootIsDecorated(false);
    }
}

// The header is looked up at each call, since the list may not have existed at the last one;
// without a list the sort keeps its state and draws nothing.
void CListCtrlWithArrows::SetSortMode(int column, bool ascending)
{
    m_sort.SetHeader(list() ? list()->header() : nullptr);
    m_sort.Set(column, !ascending);
}

void CListCtrlWithArrows::OnHeaderClick(int column)
{
    m_sort.SetHeader(list() ? list()->header() : nullptr);
    m_sort.Click(column);
    SortItems();
}

void CListCtrlWithArrows::SortItemsBy(int column, bool ascending)
{
    QTreeWidget* l = list();
    if (!l || column < 0)
        return;
    const int count = l->topLevelItemCount();
    const SortKind kind = size_t(column) < m_sortKinds.size() ? m_sortKinds[size_t(column)] : SortKind::Text;
    // The order is worked out while the rows are still in the list, because the callback reads
    // them by position.
    const std::vector<int> order = SortedRows(
        count, [&](int row) { return l->topLevelItem(row)->text(column); }, kind, !ascending);
    // The rows are taken out and put back in order; a sort changes neither the selection nor the
    // current row, so the list says nothing of them meanwhile.
    QTreeWidgetItem* current = l->currentItem();
    const QList<QTreeWidgetItem*> selected = l->selectedItems();
    const QSignalBlocker quiet(l);
    // takeChildren hands the items over without deleting them, so the pointers in current and
    // selected stay good.
    QList<QTreeWidgetItem*> rows = l->invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(rows.size());
    // Order 2, 0, 1 puts old row 2 first, then 0, then 1.
    for (int row : order)
        sorted.append(rows[row]);
    l->addTopLevelItems(sorted);
    if (current)
        l->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}

// A column outside the caption string reads as an empty caption and gets 0. A caption 40 pixels
// wide needs 48, or 64 on the sort column.
int CListCtrlWithArrows::GetHeaderWidth(int column) const
{
    const QString caption = m_strCaptions.split(QLatin1Char('|')).value(column);
    if (caption.isEmpty())
        return 0;
    const QFont font = list() ? list()->font() : QFont();
    return QFontMetrics(font).horizontalAdvance(caption) + 8 + (column == SortColumn() ? 16 : 0);
}

void CListCtrlWithArrows::InvalidateHeader()
{
    // The header paints on its viewport, so that is the widget to update.
    if (QTreeWidget* l = list())
        l->header()->viewport()->update();
}

CMeter::CMeter(UINT nIDCaption, int lower, int upper) : CMeter(AfxLoadString(nIDCaption), lower, upper) {}

// Without a main frame that has a status bar and a window, both pointers stay null and SetPos
// answers -1.
CMeter::CMeter(const QString& caption, int lower, int upper)
{
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!frame || !frame->HasStatusBar() || !frame->mainWindow())
        return;
    QStatusBar* bar = frame->mainWindow()->statusBar();
    m_label = new QLabel(caption, bar);
    m_bar = new QProgressBar(bar);
    m_bar->setRange(lower, upper);
    // A new progress bar's value lies below its range; starting at lower makes the first SetPos
    // return lower.
    m_bar->setValue(lower);
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(bar->fontMetrics().height());
    m_bar->setMaximumWidth(250);
    bar->insertWidget(0, m_label);
    bar->insertWidget(1, m_bar, 1);
    // Shown at once, even while the caller keeps the event loop busy.
    m_label->repaint();
    m_bar->repaint();
}

CMeter::~CMeter()
{
    delete m_bar;
    delete m_label;
}

int CMeter::SetPos(int position)
{
    if (!m_bar)
        return -1;
    int previous = m_bar->value();
    // QProgressBar ignores a position outside its range, unless the range is 0 to 0, so the bar
    // then stays where it was.
    m_bar->setValue(position);
    return previous;
}
