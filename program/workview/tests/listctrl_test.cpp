// The report list control: the user's column layout in the profile, sorting by the header,
// find next, the count text, selecting all and the cut marks.
#include "program/workview/tests/workviewfixture.h"

#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "platform/core/profilestore.h"
#include "platform/ui/fontscale.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/modal.h"
#include "platform/ui/tests/testlibs.h"
#include "program/workview/complistctrl.h"
#include "program/workview/listlayout.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QTreeView>

namespace {

TEST(ListLayout, WidthsKeepTheDefaultForPiecesThatAreNoWidth)
{
    std::vector<int> widths{40, 65, 110, 100};
    ParseColumnWidths(QStringLiteral("abc,-5,120"), widths);
    // "abc" is no number: column 0 keeps its width instead of being hidden.
    EXPECT_EQ(widths, (std::vector<int>{40, 65, 120, 100}));
    ParseColumnWidths(QStringLiteral("0, 7"), widths);
    EXPECT_EQ(widths, (std::vector<int>{0, 7, 120, 100}));
    ParseColumnWidths(QString(), widths);
    EXPECT_EQ(FormatColumnWidths(widths), QStringLiteral("0,7,120,100"));
}

TEST(ListLayout, OrderNeedsOnePiecePerColumn)
{
    const std::vector<int> identity{0, 1, 2, 3, 4};
    const struct {
        const char* text;
        std::vector<int> order;
    } cases[] = {
        {"4,3,2,1,0", {4, 3, 2, 1, 0}},
        {"4,3,2,1", identity}, // one too few
        {"4,3,2,1,0,5", identity}, // one too many
        {"0,7,2,3,4", identity}, // 7 keeps position 1's own column
        {"1,0,x,3,4", {1, 0, 2, 3, 4}},
        {"1,1,2,3,4", identity}, // a column twice is no order
        {"", identity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseColumnOrder(QString::fromLatin1(c.text), 5), c.order);
    }
    EXPECT_EQ(FormatColumnOrder({2, 0, 1}), QStringLiteral("2,0,1"));
}

// A list of named rows with a number column, as a document list would fill it.
class NamedList : public CComListCtrl {
public:
    static constexpr ColumnDescriptor kColumns[] = {{0, 20, 0, true},
                                                    {22975, 120, 0, true},
                                                    {22979, 80, 1, true},
                                                    {22980, 100, 0, false}};
    NamedList()
    {
        SetupColumns(kColumns, QStringLiteral("TestColWidths"), QStringLiteral("TestListOrder"));
        std::vector<CListModel::Row> rows;
        const std::pair<const char16_t*, const char16_t*> data[] = {
            {u"Касса", u"1 200,50"}, {u"банк", u"30"}, {u"Аванс", u"-4"}, {u"", u""}, {u"Касса", u"7"}};
        quint32 key = 10;
        for (const auto& [name, sum] : data) {
            CListModel::Row row;
            row.key = name[0] ? key++ : 0;
            row.texts = {QString(), QString::fromUtf16(name), QString::fromUtf16(sum), QString()};
            rows.push_back(row);
        }
        Model()->SetRows(std::move(rows));
    }
    std::vector<QString> Names() const
    {
        std::vector<QString> names;
        for (int r = 0; r < Model()->RowCount(); ++r)
            names.push_back(Model()->RowAt(r).texts[1]);
        return names;
    }
    int sorts = 0;

protected:
    void SortItems() override
    {
        ++sorts;
        Model()->SortByColumn(SortColumn(), SortDescending());
    }
    int FindItemByText(int row, const QString& text) override
    {
        return Model()->RowAt(row).texts[1].contains(text, Qt::CaseInsensitive) ? row : -1;
    }
};

using ListControl = WorkViewTest;

TEST_F(ListControl, HeaderMenuOffersTheColumnCommandsOfTheLanguageLibrary)
{
    NamedList list;
    list.resize(400, 200);
    QHeaderView* header = list.ReportView()->header();
    struct Seen {
        std::vector<UINT> ids;
        std::vector<UINT> checked;
        bool hideEnabled = false;
    } seen;
    UINT choose = 0;
    const auto old = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        seen = {};
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            const UINT id = AfxActionId(a);
            if (!id)
                continue;
            seen.ids.push_back(id);
            if (a->isChecked())
                seen.checked.push_back(id);
            if (id == 30935)
                seen.hideEnabled = a->isEnabled();
            if (id == choose)
                chosen = a;
        }
        return chosen;
    });
    const auto rightClick = [&](int column, UINT command) {
        choose = command;
        emit header->customContextMenuRequested(QPoint(header->sectionViewportPosition(column) + 3, 3));
    };

    rightClick(2, 30937);
    EXPECT_EQ(seen.ids, (std::vector<UINT>{30936, 30937, 30938, 30979, 30935, 30933}));
    EXPECT_TRUE(seen.checked.empty());
    EXPECT_EQ(list.SortColumn(), 2);
    EXPECT_TRUE(list.SortDescending());
    // The menu marks the column's sort direction; hiding takes the column away.
    rightClick(2, 30935);
    EXPECT_EQ(seen.checked, std::vector<UINT>{30937});
    EXPECT_TRUE(seen.hideEnabled);
    EXPECT_EQ(list.ColumnWidths()[2], 0);
    // The icon column cannot be hidden: the item is disabled and choosing it does nothing.
    rightClick(0, 30935);
    EXPECT_FALSE(seen.hideEnabled);
    EXPECT_EQ(list.ColumnWidths()[0], 20);
    AfxSetPopupMenuHook(old);
}

// The hidden-columns dialog of the header's menu offers every column but the icon, captioned as
// the header is (a column the book names under that name), ticked when shown; a tick shows it.
TEST_F(ListControl, HiddenColumnsDialogOffersTheHeadersCaptions)
{
    NamedList list;
    list.resize(400, 200);
    list.Model()->SetCaption(2, QStringLiteral("Сумма по счёту"));
    QHeaderView* header = list.ReportView()->header();
    const auto old = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        for (QAction* a : menu->actions())
            if (AfxActionId(a) == 30933)
                return a;
        return nullptr;
    });
    const auto restore = qScopeGuard([&] { AfxSetPopupMenuHook(old); });
    QStringList offered;
    whileModal([&] {
        auto* items = QApplication::activeModalWidget()->findChild<QListWidget*>();
        ASSERT_TRUE(items);
        for (int k = 0; k < items->count(); ++k)
            offered << items->item(k)->text() + QChar(items->item(k)->checkState() == Qt::Checked ? u'+' : u'-');
        items->item(2)->setCheckState(Qt::Checked);
        QApplication::activeModalWidget()->close();
    });
    emit header->customContextMenuRequested(QPoint(header->sectionViewportPosition(1) + 3, 3));
    EXPECT_EQ(offered, (QStringList{CResources::LoadString(22975) + u'+', QStringLiteral("Сумма по счёту+"),
                                    CResources::LoadString(22980) + u'-'}));
    EXPECT_GT(list.ColumnWidths()[3], 0);
}

TEST_F(ListControl, ReadsAndWritesItsLayoutInTheProfile)
{
    const auto scaled = [](int width) { return AfxScaleToFont(width, extGetAppData()->GetUIFont()); };
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TestColWidths"),
                                        QStringLiteral("99,abc,55,x"));
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TestListOrder"),
                                        QStringLiteral("0,2,1,3"));
    {
        NamedList list;
        // Column 0 keeps the list's own width; "abc" leaves the default, which follows the
        // font; the saved 55 stands as saved; the hidden column stays hidden.
        EXPECT_EQ(list.ColumnWidths(), (std::vector<int>{20, scaled(120), 55, 0}));
        EXPECT_EQ(list.ColumnOrder(), (std::vector<int>{0, 2, 1, 3}));
        list.ShowColumn(3, true);
        list.SetColumnWidth(1, 0);
        list.SaveLayout();
    }
    EXPECT_EQ(GetUserProfile().GetProfileString(QStringLiteral("Settings"), QStringLiteral("TestColWidths")),
              QStringLiteral("20,0,55,%1").arg(scaled(90)));
    EXPECT_EQ(GetUserProfile().GetProfileString(QStringLiteral("Settings"), QStringLiteral("TestListOrder")),
              QStringLiteral("0,2,1,3"));
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TestColWidths"), QString());
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TestListOrder"), QString());
}

// Without widths of the user's the columns take what their contents need, the last one the rest
// of a wider pane, and where the pane is narrower the widest gives way; those widths are not
// written. Sizing a column makes them the
// user's, and they are kept.
TEST_F(ListControl, ColumnsFitTheirContentsAndThePaneUntilTheUserSizesThem)
{
    const QString entry = QStringLiteral("TestColWidths");
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), entry, QString());
    NamedList list;
    const QString longName = QStringLiteral("Приходный кассовый ордер на оплату по счёту № 1234");
    list.Model()->UpdateRow(0, {10, 0, 0, {QString(), longName, QStringLiteral("34 560,00"), QString()}});
    QHeaderView* header = list.ReportView()->header();
    const int needed = QFontMetrics(list.ReportView()->font()).horizontalAdvance(longName);

    list.resize(900, 300);
    list.show();
    QApplication::processEvents();
    EXPECT_GE(header->sectionSize(1), needed);
    EXPECT_GE(header->sectionSize(2),
              QFontMetrics(list.ReportView()->font()).horizontalAdvance(QStringLiteral("34 560,00")));
    // The free width goes to the last column: the list fills its pane.
    const std::vector<int> wide = list.ColumnWidths();
    EXPECT_EQ(wide[0] + wide[1] + wide[2] + wide[3], list.ReportView()->viewport()->width());
    EXPECT_GT(wide[2], header->sectionSizeHint(2));

    list.resize(260, 300);
    QApplication::processEvents();
    const std::vector<int> narrow = list.ColumnWidths();
    EXPECT_LE(narrow[0] + narrow[1] + narrow[2], list.ReportView()->viewport()->width());
    EXPECT_LT(narrow[1], needed);
    EXPECT_GE(narrow[2], header->sectionSizeHint(2)); // the number keeps at least its caption
    EXPECT_FALSE(list.WidthsChosen());
    list.SaveLayout();
    EXPECT_TRUE(GetUserProfile().GetProfileString(QStringLiteral("Settings"), entry).isEmpty());

    header->resizeSection(1, 77); // as a drag of the divider does
    list.resize(900, 300);
    QApplication::processEvents();
    EXPECT_TRUE(list.WidthsChosen());
    EXPECT_EQ(header->sectionSize(1), 77);
    list.SaveLayout();
    EXPECT_TRUE(GetUserProfile().GetProfileString(QStringLiteral("Settings"), entry).startsWith(QStringLiteral("20,77,")));
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), entry, QString());
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TestListOrder"), QString());
}

TEST_F(ListControl, SortsByTheHeaderReversingOnlyTheSameColumn)
{
    NamedList list;
    list.OnHeaderClick(1);
    EXPECT_EQ(list.SortColumn(), 1);
    EXPECT_FALSE(list.SortDescending());
    EXPECT_EQ(list.Names(), (std::vector<QString>{"", "Аванс", "банк", "Касса", "Касса"}));
    list.OnHeaderClick(1);
    EXPECT_TRUE(list.SortDescending());
    EXPECT_EQ(list.Names().front(), QStringLiteral("Касса"));
    // Another column keeps the direction; figures compare as numbers.
    list.OnHeaderClick(2);
    EXPECT_TRUE(list.SortDescending());
    EXPECT_EQ(list.Names(), (std::vector<QString>{"Касса", "банк", "Касса", "", "Аванс"}));
    list.SortBy(2, false);
    EXPECT_EQ(list.Names().front(), QStringLiteral("Аванс"));
    EXPECT_EQ(list.sorts, 4);
    EXPECT_EQ(list.ReportView()->header()->sortIndicatorSection(), 2);
}

TEST_F(ListControl, FindsNextAroundTheListAndSaysWhenNothingMatches)
{
    NamedList list;
    // Rows: Касса, банк, Аванс, (none), Касса. Without a selection forwards starts at row 0 ...
    ASSERT_TRUE(list.FindNext(QStringLiteral("касса"), false));
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{0});
    // ... and the selected row itself is not tested again.
    ASSERT_TRUE(list.FindNext(QStringLiteral("касса"), false));
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{4});
    ASSERT_TRUE(list.FindNext(QStringLiteral("касса"), false));
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{0});
    list.DeselectAllItems();
    ASSERT_TRUE(list.FindNext(QStringLiteral("касса"), true)); // backwards: the last row first
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{4});
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_FALSE(list.FindNext(QStringLiteral("склад"), false));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Текст не найден")});
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{4});

    list.Model()->SetRows({});
    EXPECT_FALSE(list.FindNext(QStringLiteral("x"), false));
    EXPECT_EQ(m_messages.size(), 2);
}

TEST_F(ListControl, CountsSelectsAllWithObjectsAndMarksCutRows)
{
    NamedList list;
    EXPECT_EQ(list.CountText(), QStringLiteral("Всего: 5"));
    list.SelectRow(1);
    EXPECT_EQ(list.CountText(), QStringLiteral("Всего: 5"));
    list.SelectAll();
    EXPECT_EQ(list.SelectedRows().size(), 4u); // not the row without an object
    EXPECT_EQ(list.CountText(), QStringLiteral("Выбрано: 4"));
    // The count speaks the interface's language.
    {
        const auto russian = qScopeGuard([] { LoadTestLibraries("rus"); });
        ASSERT_TRUE(LoadTestLibraries("eng"));
        EXPECT_EQ(list.CountText(), QStringLiteral("Selected: 4"));
    }
    list.Cut();
    EXPECT_EQ(list.CutMarks().size(), 4u);
    list.Copy();
    EXPECT_TRUE(list.CutMarks().empty());
    EXPECT_EQ(list.CopyMarks(), (std::vector<quint32>{10, 11, 12, 13}));
    EXPECT_TRUE(list.DeleteItemByData(11));
    EXPECT_FALSE(list.DeleteItemByData(11));
    EXPECT_EQ(list.Model()->RowCount(), 4);
}

TEST_F(ListControl, LargeIconsChangeNothingAndTheStyleCycles)
{
    NamedList list;
    list.SetViewStyle(CComListCtrl::ViewLarge);
    EXPECT_EQ(list.GetViewStyle(), CComListCtrl::ViewReport);
    list.CycleViewStyle();
    EXPECT_EQ(list.GetViewStyle(), CComListCtrl::ViewSmallIcons);
    list.CycleViewStyle();
    EXPECT_EQ(list.GetViewStyle(), CComListCtrl::ViewList);
    list.CycleViewStyle();
    EXPECT_EQ(list.GetViewStyle(), CComListCtrl::ViewReport);
}

} // namespace
