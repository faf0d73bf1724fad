// The sort of report lists: header clicks turn the direction, the arrow follows, and the rows
// order by the kind of their column's values.
#include "base/ui/controls.h"
#include "base/ui/tests/uitest.h"
#include "platform/core/lcid.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeWidget>

namespace {

class ListSortTest : public UiTest {};

// A dialog's list with a column of each kind: name (text), sum (number), date, code (case-counted).
struct KindsList {
    QTreeWidget tree;
    CListCtrlWithArrows list;

    KindsList()
    {
        list.Attach(&tree);
        list.SetCaptions(QStringLiteral("Наименование|Сумма|Дата|Код"));
        list.m_sortKinds = {SortKind::Text, SortKind::Number, SortKind::Date, SortKind::CaseText};
        const char16_t* rows[][4] = {{u"касса", u"1 200,50", u"15.01.2024", u"b"},
                                     {u"Аванс", u"30", u"", u"B"},
                                     {u"банк", u"-4", u"01.02.2023", u"a"},
                                     {u"Ёлка", u"", u"31.12.2023", u"A"},
                                     {u"Банк", u"7,5", u"15.01.2024", u"b"}};
        for (const auto& row : rows) {
            QStringList texts;
            for (const char16_t* text : row)
                texts << QString::fromUtf16(text);
            new QTreeWidgetItem(&tree, texts);
        }
    }

    // The rows by their place at the start (0 "касса" ... 4 "Банк").
    std::vector<int> Order() const
    {
        const QStringList names{QStringLiteral("касса"), QStringLiteral("Аванс"), QStringLiteral("банк"),
                                QStringLiteral("Ёлка"), QStringLiteral("Банк")};
        std::vector<int> order;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            order.push_back(int(names.indexOf(tree.topLevelItem(i)->text(0))));
        return order;
    }
};

TEST_F(ListSortTest, ClicksOrderTheRowsByTheKindOfTheColumn)
{
    const struct {
        const char* kind;
        int column;
        std::vector<int> ascending, descending;
    } cases[] = {
        // The user's collation: case ignored (the two banks keep their order), Ё beside Е.
        {"text", 0, {1, 2, 4, 3, 0}, {0, 3, 2, 4, 1}},
        // Groups of digits and the decimal comma; no figure is 0.
        {"number", 1, {2, 3, 4, 1, 0}, {0, 1, 4, 3, 2}},
        // Day, month, year; no date first.
        {"date", 2, {1, 2, 3, 0, 4}, {0, 4, 3, 2, 1}},
        // Case counted: capitals first.
        {"case-counted text", 3, {3, 1, 2, 0, 4}, {0, 4, 2, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        KindsList l;
        QHeaderView* header = l.tree.header();
        EXPECT_FALSE(header->isSortIndicatorShown());
        l.list.OnHeaderClick(c.column);
        EXPECT_EQ(l.Order(), c.ascending);
        EXPECT_EQ(l.list.SortColumn(), c.column);
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), c.column);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
        l.list.OnHeaderClick(c.column);
        EXPECT_EQ(l.Order(), c.descending);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // Another column starts ascending.
        l.list.OnHeaderClick((c.column + 1) % 4);
        EXPECT_TRUE(l.list.SortAscending());
        EXPECT_EQ(header->sortIndicatorSection(), (c.column + 1) % 4);
    }
}

TEST_F(ListSortTest, SortingKeepsTheSelectionAndSaysNothingOfIt)
{
    KindsList l;
    QTreeWidgetItem* fir = l.tree.topLevelItem(3);
    l.tree.setCurrentItem(fir);
    int changes = 0;
    QObject::connect(&l.tree, &QTreeWidget::itemSelectionChanged, [&] { ++changes; });
    QObject::connect(&l.tree, &QTreeWidget::currentItemChanged, [&] { ++changes; });
    l.list.OnHeaderClick(0);
    EXPECT_EQ(l.tree.topLevelItem(3), fir);
    EXPECT_EQ(l.tree.currentItem(), fir);
    EXPECT_EQ(l.tree.selectedItems(), QList<QTreeWidgetItem*>{fir});
    EXPECT_EQ(changes, 0);
    // An arrow taken away leaves the rows as they are; sorting by another column does not show it.
    l.list.SetSortMode(-1, true);
    EXPECT_FALSE(l.tree.header()->isSortIndicatorShown());
    l.list.SortItemsBy(1, true);
    EXPECT_EQ(l.Order(), (std::vector<int>{2, 3, 4, 1, 0}));
    EXPECT_FALSE(l.tree.header()->isSortIndicatorShown());
    EXPECT_EQ(l.list.SortColumn(), -1);
}

// The work area's lists: another column keeps the direction, and the captions keep the arrow's
// room before any sort.
TEST_F(ListSortTest, TheWorkAreaKindKeepsTheDirectionAndTheArrowsRoom)
{
    QTreeWidget tree;
    tree.setColumnCount(3);
    CListSort sort(CListSort::NewColumnKeepsDirection, CListSort::RoomAlways);
    sort.SetHeader(tree.header());
    EXPECT_TRUE(tree.header()->isSortIndicatorShown());
    EXPECT_EQ(tree.header()->sortIndicatorSection(), -1);
    const struct {
        int click;
        int column;
        bool descending;
    } steps[] = {{1, 1, false}, {1, 1, true}, {2, 2, true}, {0, 0, true}, {0, 0, false}};
    for (const auto& s : steps) {
        sort.Click(s.click);
        EXPECT_EQ(sort.Column(), s.column);
        EXPECT_EQ(sort.Descending(), s.descending);
        EXPECT_EQ(tree.header()->sortIndicatorSection(), s.column);
        EXPECT_EQ(tree.header()->sortIndicatorOrder(), s.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

TEST_F(ListSortTest, TextsFollowTheUsersLocale)
{
    const std::vector<QString> sums{QStringLiteral("1,200.50"), QStringLiteral("30"), QStringLiteral("-4")};
    const auto textOf = [&](int row) { return sums[size_t(row)]; };
    struct English {
        English() { SetUserDefaultLCID(LCID_ENGLISH_US); }
        ~English() { SetUserDefaultLCID(0); }
    };
    {
        English english;
        EXPECT_EQ(SortedRows(3, textOf, SortKind::Number, false), (std::vector<int>{2, 1, 0}));
        const std::vector<QString> dates{QStringLiteral("12/31/2023"), QStringLiteral("2/1/2023")};
        EXPECT_EQ(SortedRows(
                      2, [&](int row) { return dates[size_t(row)]; }, SortKind::Date, false),
                  (std::vector<int>{1, 0}));
    }
    // "1,200.50" is no figure to a Russian reader: it counts as 0.
    EXPECT_EQ(SortedRows(3, textOf, SortKind::Number, false), (std::vector<int>{2, 0, 1}));
}

} // namespace
