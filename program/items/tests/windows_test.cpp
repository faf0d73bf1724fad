// The items' windows on a fresh book of each engine: the price lists and the price grid with the
// history of a price, the recipes, an item's type, units and series, and the misc analytics'
// dialogs. Each opens on a small fixture, a change is written and read back, and a refused
// right keeps the window open with its message and the book as it was.
#include "data/tests/dbfixture.h"
#include "program/items/tests/dialogprobe.h"

#include "base/foundation/datetext.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "data/access/accessmessages.h"
#include "data/access/acl.h"
#include "data/reference/currencies.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "data/reference/miscattr.h"
#include "data/reference/series.h"
#include "data/reference/units.h"
#include "data/values/prices.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/modal.h"
#include "platform/ui/tests/pictures.h"
#include "program/items/entitysheet.h"
#include "program/items/entitytype.h"
#include "program/items/entityunitspage.h"
#include "program/items/entunits.h"
#include "program/items/miscattrpages.h"
#include "program/items/miscrefdialog.h"
#include "program/items/miscsheet.h"
#include "program/items/itemsupport.h"
#include "program/items/pricecache.h"
#include "program/items/pricegrid.h"
#include "program/items/pricekinddialogs.h"
#include "program/items/pricelistdialogs.h"
#include "program/items/recipedialogs.h"
#include "program/items/recipes.h"
#include "program/items/series.h"
#include "program/items/seriesdialogs.h"
#include "program/items/units.h"
#include "outside/reports/reportmanager.h"
#include "outside/reports/reportwindow.h"
#include "program/workview/findbar.h"
#include "program/workview/updatehint.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTest>

namespace windows_test {

// Maps Qt's active modal widget back to its window object and casts it to T. The result is null
// when the window on top is of another class, so a caller checks it before use.
template <class T>
T* modal()
{
    return dynamic_cast<T*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
}

// Reads the top-level rows from top to bottom, so comparing the result with a QStringList checks
// the number of rows and their order as well as the texts. An empty list gives an empty result.
QStringList column(const QTreeWidget* list, int c)
{
    QStringList texts;
    for (int k = 0; k < list->topLevelItemCount(); ++k)
        texts << list->topLevelItem(k)->text(c);
    return texts;
}

// Presses a button of the sheet up now.
void pressSheet(UINT button)
{
    auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
    // A failed assertion returns from this helper only; the calling test goes on, with the sheet
    // still open.
    ASSERT_TRUE(sheet);
    sheet->PressButton(int(button));
}

// Common ground for the window tests: a fresh book with one group and one item in it, and a hook
// that stores message box texts in m_boxes and answers with m_answer. Messages reported through
// the session gather in messages_ instead and are read with reported(), so a test can tell a box
// from a reported refusal.
class ItemWindows : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the steps
        // below would still run for a skipped test.
        if (IsSkipped())
            return;
        // Loads the resource libraries only while no neutral path is set, so later tests in the
        // same process go on with the ones already loaded.
        if (CResources::NeutralPath().isEmpty()) {
            ASSERT_TRUE(CResources::LoadLibraries(QStringLiteral(ZEM_RLL_DIR "/lngneu74.rll"),
                                                  QStringLiteral(ZEM_RLL_DIR "/lngrus74.rll")));
        }
        // The hook captures this fixture, so TearDown has to take it off before the object is
        // gone. It answers at once, which lets a command that asks a question run through without
        // a user.
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            m_boxes << text;
            return m_answer;
        });
        ASSERT_TRUE(opened());
        // Parent 0 puts the group at the top of the tree, and type 0 makes it a group. The item is
        // created below it with type 1001, so the group's id must be known first.
        group = SHORT_ENTITY_INFO::DB_CreateNew(0, 0, QStringLiteral("Бакалея"), GUID_NULL);
        item = SHORT_ENTITY_INFO::DB_CreateNew(group, 1001, QStringLiteral("Мука"), GUID_NULL);
        ASSERT_NE(item, 0);
    }
    void TearDown() override
    {
        // SetUp returns before setting the hook when the test is skipped, so there is nothing to
        // take off then.
        if (!IsSkipped()) {
            AfxSetMessageBoxHook(nullptr);
        }
        DbFixture::TearDown();
    }
    // Joins the messages of the test so far and keeps no position, so a second call gives the
    // earlier ones again. Comparing the result with a single text therefore also proves that just
    // one message came.
    QString reported() const
    {
        QStringList texts;
        for (const Message& m : messages_)
            texts << m.text;
        return texts.join(QLatin1Char('|'));
    }
    // Without the administrator's mode the access list decides, and Clear empties that list.
    // Rights a test needs have to be enabled after this call, because earlier ones are dropped by
    // it.
    static void asUser()
    {
        extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
        extGetAcl().Clear();
    }
    // Returns the id that DB_Save gave the new currency. The check is an EXPECT because a gtest
    // ASSERT cannot be used in a function that returns a value.
    long currency(const QString& shortName, const QString& code)
    {
        CURRENCY_INFO c;
        c.Code = code;
        c.ShortName = shortName;
        c.Denom = 1;
        EXPECT_TRUE(c.DB_Save());
        return c.ID;
    }
    // No id is set before DB_Update, so the kind is written as a new one and the id it received is
    // returned. The currency must exist already, since the kind only stores its id.
    long priceKind(const QString& name, long currencyId)
    {
        PRICE_ITEM_INFO k;
        k.Name = name;
        k.CurrencyID = currencyId;
        EXPECT_TRUE(k.DB_Update());
        return k.ID;
    }
    // Writes the list first, because the kinds are linked to its id. A kind's id is enough to link
    // it, and the kinds go in one by one in the order given, which is the order the grid's columns
    // and kindsOf() show.
    long priceList(const QString& name, std::initializer_list<long> kinds)
    {
        PRICE_LIST_INFO l;
        l.Name = name;
        EXPECT_TRUE(l.DB_Update());
        for (long kind : kinds) {
            PRICE_ITEM_INFO k;
            k.ID = kind;
            EXPECT_TRUE(k.DB_InsertToPrice(l.ID));
        }
        return l.ID;
    }
    // The kinds of a list in its order, by name.
    static QStringList kindsOf(long listId)
    {
        // The query hands its rows to the virtual OnRow, so a small local subclass is enough to
        // collect the names in the order in which the rows arrive.
        struct Names : DBC_PRICENAME {
            QStringList names;
            void OnRow(PRICE_ITEM_INFO& row) override { names << row.Name.toQString(); }
        } names;
        names.QueryPrice(listId);
        return names.names;
    }
    QVariant count(const QString& table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table); }

    long group = 0, item = 0;
    QStringList m_boxes;
    // The answer the hook gives to a box. IDOK means that questions, such as the one before a
    // recipe is deleted, are agreed to.
    UINT m_answer = IDOK;
};

// ---- price lists --------------------------------------------------------------------------------

// A list made in its sheet becomes the default; its kinds are added, reordered and removed in the
// book's order, and a kind already in the list is refused in the kind dialog.
TEST_P(ItemWindows, PriceListsAreMadeAndTheirKindsKeptInOrder)
{
    const long rouble = currency(QStringLiteral("руб."), QStringLiteral("643"));
    const long retail = priceKind(QStringLiteral("Розничная"), rouble);
    const long wholesale = priceKind(QStringLiteral("Оптовая"), rouble);
    const long old = priceList(QStringLiteral("Старый"), {retail});
    ASSERT_TRUE(PRICE_LIST_INFO::DB_SetDefault(old));
    // The list and its default were written straight to the book. Dropping the cached lists makes
    // the dialog read them again.
    extPriceLists().ReleaseAll();

    CPriceListDlg dlg;
    // The steps are registered before DoModal, which does not return until the dialog ends. The
    // inner blocks work the same way: each one runs in the window that the next command opens,
    // while that command waits.
    whileModal([&] {
        // The star marks the default list. It stands before the old list here and moves to the new
        // one once that is saved as the default.
        EXPECT_EQ(column(dlg.list(), 0), QStringList{"*Старый"});
        EXPECT_EQ(column(dlg.kinds(), 0), QStringList{"Розничная"});
        whileModal([&] {
            QWidget* sheet = QApplication::activeModalWidget();
            ASSERT_TRUE(sheet);
            EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Прайс-лист <новый>"));
            // The name is still empty, so OK leaves the sheet open and puts the first text into
            // m_boxes. The same sheet is then filled in and accepted.
            pressSheet(IDOK);
            EXPECT_TRUE(sheet->isVisible()) << "no name: still open";
            type(sheet, IDC_PRICE_LIST_NAME, QStringLiteral("Весенний"));
            control<QCheckBox>(sheet, IDC_PRICE_LIST_DEFAULT)->setChecked(true);
            EXPECT_FALSE(control<QCheckBox>(sheet, IDC_PRICE_LIST_DEFAULT)->isEnabled())
                << "a default list stays the default";
            pressSheet(IDOK);
        });
        dlg.OnNew();
        EXPECT_EQ(column(dlg.list(), 0), (QStringList{"Старый", "*Весенний"}));
        EXPECT_TRUE(ShowsPicture(dlg.list()->topLevelItem(0)->icon(0)));
        EXPECT_NE(PictureOf(dlg.list()->topLevelItem(0)->icon(0)), PictureOf(dlg.list()->topLevelItem(1)->icon(0)))
            << "the default list stands out";
        EXPECT_TRUE(dlg.kinds()->topLevelItemCount() == 0) << "the new list is selected";
        // The kinds are added one at a time, retail first, so the list holds retail in row 0 and
        // wholesale in row 1 before the move below.
        for (long kind : {retail, wholesale}) {
            whileModal([&] {
                auto* kinds = modal<CPriceKindDialog>();
                ASSERT_TRUE(kinds);
                reflist::SelectId(kinds->list(), kind);
                kinds->OnOK();
            });
            dlg.OnAddKind();
        }
        whileModal([&] {
            auto* kinds = modal<CPriceKindDialog>();
            ASSERT_TRUE(kinds);
            reflist::SelectId(kinds->list(), retail);
            kinds->OnOK();
            EXPECT_TRUE(kinds->list()->isVisible()) << "already in the list";
            // A refused choice leaves the kind dialog open, so it has to be cancelled here;
            // otherwise OnAddKind would not return.
            kinds->EndDialog(IDCANCEL);
        });
        dlg.OnAddKind();
        EXPECT_FALSE(dlg.GetDlgItem(33237)->IsWindowEnabled()) << "the last kind cannot go down";
        // Command 33236 moves the selected kind up. Wholesale was added last and is selected in
        // row 1, so it changes places with retail and ends in row 0. Row 1 is then retail, and
        // that is the kind removed below.
        dlg.OnMove(33236);
        EXPECT_EQ(column(dlg.kinds(), 0), (QStringList{"Оптовая", "Розничная"}));
        EXPECT_TRUE(ShowsPicture(dlg.kinds()->topLevelItem(0)->icon(0)));
        EXPECT_EQ(reflist::SelectedRow(dlg.kinds()), 0) << "the selection moves with the kind";
        picture(dlg.GetSafeHwnd(), QStringLiteral("price_lists"));
        reflist::Select(dlg.kinds(), 1);
        dlg.OnRemoveKind();
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // The dialog writes to the book as it goes. Closing it with IDCANCEL therefore undoes nothing,
    // and m_bChanged still tells the caller that something changed.
    EXPECT_TRUE(dlg.m_bChanged);
    // The boxes in the order of the steps: the missing name of the new list, then the kind that
    // was in the list already. Removing a kind asked nothing.
    EXPECT_EQ(m_boxes, (QStringList{AfxLoadString(28048), AfxLoadString(28049)}));
    const long made = scalar(QStringLiteral("SELECT pl_id FROM price_lists WHERE pl_name = 'Весенний'")).toInt();
    EXPECT_EQ(kindsOf(made), QStringList{"Оптовая"});
    // Without this the default could come from the cached lists instead of from what the dialog
    // wrote to the book.
    extPriceLists().ReleaseAll();
    EXPECT_EQ(GetDefaultPriceListId(), made);

    // The choice of a list for parameters and scripts.
    whileModal([&] {
        auto* choose = modal<CSelectPriceListDialog>();
        ASSERT_TRUE(choose);
        EXPECT_EQ(reflist::SelectedId(choose->list()), old);
        reflist::SelectId(choose->list(), made);
        choose->OnOK();
    });
    // The id goes in as the list to preselect and comes back as the one chosen. It starts as the
    // old list, so the chooser must open on that one although the new list is the default.
    long chosen = old;
    EXPECT_TRUE(SelectPriceList(chosen));
    EXPECT_EQ(chosen, made);
}

// Without the right to the list its properties, kinds and deletion are refused; the book keeps it.
TEST_P(ItemWindows, ARefusedPriceListKeepsTheListAndSaysSo)
{
    // The list has to be written before asUser(), which leaves only the rights that are enabled
    // after it.
    const long list = priceList(QStringLiteral("Основной"), {});
    asUser();
    // The visible right alone lets the list appear in the dialog, where it is the one row, but
    // does not allow it to be changed or deleted.
    extGetAcl().EnableElement(AccessListKey(alPriceList), list, aclVisible);
    CPriceListDlg dlg;
    whileModal([&] {
        EXPECT_FALSE(dlg.GetDlgItem(30111)->IsWindowEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(30112)->IsWindowEnabled());
        // Both handlers are called directly rather than through their buttons, so the refusal must
        // come from the handlers themselves.
        dlg.OnDelete();
        dlg.OnNew();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 1);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_FALSE(dlg.m_bChanged);
    // One message for the deletion and one for the new list, joined in the same way as reported()
    // joins them.
    EXPECT_EQ(reported(), QStringList(2, AccessLoadString(IDS_ACCESS_DENIED)).join('|'));
    EXPECT_TRUE(m_boxes.isEmpty()) << "refused before asking";
    EXPECT_EQ(count(QStringLiteral("price_lists")).toInt(), 1);
}

// ---- the price grid -----------------------------------------------------------------------------

class PriceGridTest : public ItemWindows {
protected:
    void SetUp() override
    {
        ItemWindows::SetUp();
        if (IsSkipped())
            return;
        rouble = currency(QStringLiteral("руб."), QStringLiteral("643"));
        dollar = currency(QStringLiteral("$"), QStringLiteral("840"));
        retail = priceKind(QStringLiteral("Розничная"), rouble);
        export_ = priceKind(QStringLiteral("Экспортная"), dollar);
        // The order of the kinds fixes the grid's columns: retail is column 2 and export is column
        // 3 in the tests below.
        list = priceList(QStringLiteral("Основной"), {retail, export_});
        sugar = SHORT_ENTITY_INFO::DB_CreateNew(group, 1001, QStringLiteral("Сахар"), GUID_NULL);
        // A group beside the items, so that the tests can see that the grid and the report leave
        // groups out.
        SHORT_ENTITY_INFO::DB_CreateNew(group, 0, QStringLiteral("Крупы"), GUID_NULL);
        // Flour has its price from 1 March and sugar from 10 March, the day the pane shows. One
        // price is thus carried over from an earlier day and the other is dated on the day itself.
        // No export price is set, so that column stays empty.
        setPrice(item, retail, kEarlier, 40);
        setPrice(sugar, retail, kToday, 75);
    }
    // Writes one dated entry in whole roubles. COleCurrency counts in ten-thousandths, so 40 is
    // held as 400000, which is the scale of the amounts that the tests read from the book.
    void setPrice(long entity, long kind, const COleDateTime& day, qint64 roubles)
    {
        PRICE_BODY_INFO p;
        p.EntityID = entity;
        p.PriceKindID = kind;
        p.Date = COleVariant(day);
        p.Price = COleVariant(COleCurrency(roubles, 0));
        ASSERT_TRUE(p.DB_Update(list));
    }
    // The pane on the group, showing the list on the day.
    std::unique_ptr<CPricePane> pane()
    {
        auto p = std::make_unique<CPricePane>();
        p->resize(720, 220);
        // The box must be filled before findData can look for the list's id in it. The list and
        // the day are both set before the rows are loaded.
        p->FillLists();
        p->ListBox()->setCurrentIndex(p->ListBox()->findData(QVariant::fromValue<qlonglong>(list)));
        p->DateBox()->setDate(QDate(2026, 3, 10));
        p->show();
        // A path with just the group's id makes the grid show what lies directly in that group. An
        // empty path stands for no group at all.
        CTreePath path;
        path.Add(DWORD(group));
        p->Grid().LoadRows(path);
        return p;
    }
    inline static const COleDateTime kEarlier{2026, 3, 1, 0, 0, 0};
    // The same day that pane() sets in its date box; the two must be changed together. It is a
    // fixed date, so the results do not depend on the clock.
    inline static const COleDateTime kToday{2026, 3, 10, 0, 0, 0};
    long rouble = 0, dollar = 0, retail = 0, export_ = 0, list = 0, sugar = 0;
};

// The grid shows the group's items (not its groups) in the list's kinds with the prices of the
// day; a typed price is written as an entry of the grid's day, the same amount writes nothing.
TEST_P(PriceGridTest, ShowsTheDaysPricesAndWritesTypedOnesForTheDay)
{
    auto p = pane();
    CPriceGridCtrl& grid = p->Grid();
    ASSERT_EQ(grid.Rows().size(), 2u) << "the group of groats is no row";
    EXPECT_EQ(p->CountText(), QStringLiteral("Всего: 2")) << "the status bar's count pane";
    EXPECT_EQ(grid.GetTopHeaderText(2), QStringLiteral("Розничная"));
    EXPECT_EQ(grid.GetTopHeaderText(3), QStringLiteral("Экспортная"));
    // The order of the items is not taken for granted: Rows() holds their ids, and flour's row is
    // found from them. With two rows the other one is 1 - flour. Cells are addressed as {column,
    // row}.
    const int flour = grid.Rows()[0] == item ? 0 : 1, sugarRow = 1 - flour;
    EXPECT_EQ(grid.GetCellText({0, flour}), QStringLiteral("Мука"));
    EXPECT_FALSE(grid.GetCellText({2, flour}).isEmpty()) << "the price from the 1st holds";
    EXPECT_TRUE(grid.GetCellText({3, flour}).isEmpty());
    EXPECT_EQ(grid.GetCellForeColor({2, sugarRow}), RGB(0, 0, 255)) << "dated on the grid's day";
    EXPECT_NE(grid.GetCellForeColor({2, flour}), RGB(0, 0, 255));
    // This cell has no price, so its colour comes from the kind, whose currency is the dollar, and
    // not from an amount.
    EXPECT_EQ(grid.GetCellBkColor({3, flour}), RGB(210, 255, 210)) << "a foreign currency";
    EXPECT_EQ(grid.GetCellType({2, flour}), gctSelector);
    EXPECT_EQ(grid.GetCellType({0, flour}), gctLabel);
    // Lets the waiting layout and paint events run, so that the picture shows the finished pane.
    QApplication::processEvents();
    picture(p.get(), QStringLiteral("price_grid"));

    whileModal([&] {
        auto* history = modal<CPriceHistoryDlg>();
        ASSERT_TRUE(history);
        EXPECT_EQ(history->list()->topLevelItemCount(), 1) << "the cell's own item and kind";
        history->EndDialog(IDCANCEL);
    });
    // Opening the history is what runs the steps above. The dialog is closed without a change, so
    // the result is false and the grid keeps its prices.
    EXPECT_FALSE(grid.OpenHistory({2, flour})) << "nothing changed, nothing read again";

    // The count starts at 2, one entry for each item. Typing 75 over sugar's 75 keeps it at 2.
    // Flour's 42,50 has no entry on 10 March yet, so it adds one and makes 3. Sugar's 80 replaces
    // its entry of that day, and the count stays at 3.
    const int entries = count(QStringLiteral("prices")).toInt();
    grid.SetCellText({2, sugarRow}, QStringLiteral("75"));
    EXPECT_EQ(count(QStringLiteral("prices")).toInt(), entries) << "the same amount writes nothing";
    grid.SetCellText({2, flour}, QStringLiteral("42,50"));
    EXPECT_EQ(count(QStringLiteral("prices")).toInt(), entries + 1) << "a new entry for the day";
    grid.SetCellText({2, sugarRow}, QStringLiteral("80"));
    EXPECT_EQ(count(QStringLiteral("prices")).toInt(), entries + 1) << "the day's entry changed";
    // Reads sugar's entry of the grid's day directly from the table: 80 roubles are stored as 80 ×
    // 10000 = 800000.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT pr_price FROM prices WHERE ent_id = %1 AND pr_date = %2").arg(sugar).arg(kToday.m_dt))
            .toLongLong(),
        800000);
    // Reads the prices from the book again, so the checks below see the stored values and not what
    // the grid kept after typing. 42,50 comes back as 425000.
    grid.LoadPrices();
    EXPECT_EQ(grid.PriceAt({2, flour})->price.m_cur.int64, 425000) << "read back";
    EXPECT_EQ(grid.PriceAt({2, flour})->date.m_dt, kToday.m_dt);
    EXPECT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join('\n'));
}

// A user without the right to edit the list's prices sees them in the pane colour and cannot
// type; a write that gets through is refused with the message and the book keeps its prices.
TEST_P(PriceGridTest, ARefusedPriceIsNotWritten)
{
    asUser();
    // The list and the group get the visible right and nothing more. That is enough for the rows
    // and prices to be shown, while the missing edit right turns the price cells into plain
    // buttons.
    extGetAcl().EnableElement(AccessListKey(alPriceList), list, aclVisible);
    extGetAcl().EnableElement(etEntity, group, aclVisible);
    auto p = pane();
    CPriceGridCtrl& grid = p->Grid();
    ASSERT_FALSE(grid.Rows().empty());
    EXPECT_EQ(grid.GetCellType({2, 0}), gctButton) << "opens the history only";
    EXPECT_EQ(grid.GetCellBkColor({2, 0}), grid.GetCellBkColor({0, 0}));
    const int entries = count(QStringLiteral("prices")).toInt();
    // The cell offers no typing, so the text is put in directly. This checks that the write itself
    // tests the right and not only the cell's type.
    grid.SetCellText({2, 0}, QStringLiteral("99"));
    EXPECT_EQ(reported(), AccessLoadString(IDS_ACCESS_DENIED));
    EXPECT_EQ(count(QStringLiteral("prices")).toInt(), entries);
}

// The history lists the dated entries, the latest first; a date already listed is refused before
// the book is asked, a new one is added, an entry changed and deleted.
// The find bar finds item names by text (case as typed) and prices by amount, stepping round
// the grid either way from where the last search stopped; a miss says so and starts over.
TEST_P(PriceGridTest, FindBarFindsNamesAndPricesRoundTheGrid)
{
    auto p = pane();
    CPriceGridCtrl& grid = p->Grid();
    ASSERT_EQ(grid.Rows().size(), 2u);
    const int flour = grid.Rows()[0] == item ? 0 : 1, sugarRow = 1 - flour;
    // Indexed by the kind of search: entry 0 is the message for a text that was not found, entry 1
    // the one for an amount.
    const QString notFound[] = {AfxLoadString(28087), AfxLoadString(28086)};
    struct Case {
        const char* what;
        // The cell the search starts after, as {column, row}.
        QPoint from;
        const char* text;
        qint64 sum; // roubles; 0: a text search
        bool upward;
        QPoint found; // (-1, -1): nothing matches
    };
    // The start cell comes last, so a search for sugar that begins on sugar goes round the grid
    // and ends there. Upward from {0, 0} the search wraps to the last row; both names contain "а",
    // so {0, 1} is the hit whichever item stands there. The amount 40 finds flour's price although
    // its entry dates from 1 March.
    const Case cases[] = {
        {"a name", {0, 0}, "Сахар", 0, false, {0, sugarRow}},
        {"the start cell last", {0, sugarRow}, "Сахар", 0, false, {0, sugarRow}},
        {"a price in effect", {0, 0}, "", 40, false, {2, flour}},
        {"a price dated today", {0, 0}, "", 75, false, {2, sugarRow}},
        {"forward from the last cell wraps", {3, 1}, "Мука", 0, false, {0, flour}},
        {"upward from the first cell wraps", {0, 0}, "а", 0, true, {0, 1}},
        {"case as typed", {0, 0}, "мука", 0, false, {-1, -1}},
        {"units and prices are no names", {0, 0}, "40", 0, false, {-1, -1}},
        {"no such price", {0, 0}, "", 12, false, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        // Each case sets its own start, because a hit leaves the position on the cell found and a
        // miss puts it back to {0, 0}.
        grid.m_findPos = c.from;
        FIND_BAR_PARAMS request;
        request.text = QString::fromUtf8(c.text);
        // A sum of 0 in the table means a search by text, so the table cannot hold a case that
        // looks for a price of 0.
        request.bySum = c.sum ? 1 : 0;
        request.sum = COleCurrency(c.sum, 0);
        request.upward = c.upward;
        const bool hit = grid.OnFindNext(request);
        if (c.found.x() < 0) {
            EXPECT_FALSE(hit);
            EXPECT_EQ(m_boxes, QStringList{notFound[c.sum ? 1 : 0]});
            // After a miss the next search begins at the first cell again, whatever cell this one
            // started from.
            EXPECT_EQ(grid.m_findPos, QPoint(0, 0));
            continue;
        }
        EXPECT_TRUE(hit);
        EXPECT_TRUE(m_boxes.isEmpty());
        EXPECT_EQ(grid.m_findPos, c.found);
        EXPECT_EQ(grid.m_ptEdit.y(), c.found.y());
        // A name selects its row; a price does not.
        EXPECT_EQ(grid.m_rcRowSelection.top, c.sum ? -1 : c.found.y());
    }

    // The bar itself: a name typed into it and Find; leaving the tab closes it.
    grid.ClearRowSelection(false);
    grid.SetEditPos(QPoint(2, 0));
    grid.OnFind();
    ASSERT_NE(grid.FindBar(), nullptr);
    QWidget* bar = grid.FindBar()->widget();
    bar->findChild<QComboBox*>()->setEditText(QStringLiteral("Сахар"));
    QPushButton* find = nullptr;
    // The button is recognised by its control id, so the search for it does not depend on the
    // caption.
    for (QPushButton* b : bar->findChildren<QPushButton*>())
        if (b->property("zemCtrlId").toInt() == IDC_FIND_NEXT)
            find = b;
    ASSERT_NE(find, nullptr);
    find->click();
    EXPECT_EQ(grid.m_rcRowSelection.top, sugarRow);
    picture(p.get(), QStringLiteral("price_grid_find"));
    p->OnViewUpdate(HINT_PANE_HIDING, nullptr);
    // Hiding the pane removes the bar and also clears the row that its search had selected; -1
    // means that no row is selected.
    EXPECT_EQ(grid.FindBar(), nullptr);
    EXPECT_EQ(grid.m_rcRowSelection.top, -1);
}

// The price-list report of the grid: the group's items in the list's kinds on the grid's day,
// titled with the list's name.
TEST_P(PriceGridTest, PriceListReportShowsTheGridsListOnItsDay)
{
    auto p = pane();
    CPriceGridCtrl& grid = p->Grid();
    // Collects the report windows that are visible now. Hidden ones are left out, so a window that
    // was closed but still exists is not counted.
    const auto windows = [] {
        std::vector<ReportWindow*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportWindow*>(w); r && r->isVisible())
                shown.push_back(r);
        return shown;
    };
    // The number is taken before the command, so the test asks for one more window and does not
    // rely on there being none at the start.
    const size_t before = windows().size();
    grid.OnPriceListReport();
    const std::vector<ReportWindow*> after = windows();
    ASSERT_EQ(after.size(), before + 1) << qPrintable(m_boxes.join('\n'));
    const ReportWindow* report = after.back();
    EXPECT_EQ(report->windowTitle().contains(QStringLiteral("\"Основной\"")), true) << qPrintable(report->windowTitle());
    const ReportDocument& doc = report->document();
    EXPECT_EQ(report->request().priceList, list);
    EXPECT_EQ(report->request().to, QDate(2026, 3, 10));
    // One column for the item's name and one for each of the list's two kinds; column 1 is retail.
    ASSERT_EQ(doc.columns.size(), 3u);
    EXPECT_EQ(doc.columns[1].caption, QStringLiteral("Розничная"));
    // Keyed by item name, so the order of the report's rows does not matter. Comparing whole maps
    // also shows that no other name got in, such as that of the group of groats.
    std::map<QString, QString> retailOf;
    for (const ReportRow& row : doc.rows)
        retailOf[doc.cellText(row, 0)] = doc.cellText(row, 1);
    EXPECT_EQ(retailOf, (std::map<QString, QString>{{QStringLiteral("Мука"), QStringLiteral("40,00")},
                                                    {QStringLiteral("Сахар"), QStringLiteral("75,00")}}));
    const_cast<ReportWindow*>(report)->resize(640, 300);
    picture(const_cast<ReportWindow*>(report), QStringLiteral("price_list_report"));
    // The report window does not belong to the pane, so it is closed here and does not stay open
    // for the tests that follow.
    extGetReportManager()->CloseAllOwned();
}

// On a group the price grid's Build price command only announces itself.
TEST_P(PriceGridTest, BuildingTheGroupsPricesIsAnnounced)
{
    auto p = pane();
    struct Probe : CCmdUI {
        // Starts as false, so the check below passes only if the grid's update handler calls
        // Enable with a true value.
        bool on = false;
        void Enable(BOOL b) override { on = b; }
    } state;
    state.m_nID = ID_BUILD_PRICE;
    // This notification is how MFC asks whether a command is available; nothing is run by it. The
    // WM_COMMAND sent afterwards carries the command out.
    p->Grid().OnCmdMsg(ID_BUILD_PRICE, CN_UPDATE_COMMAND_UI, &state);
    EXPECT_TRUE(state.on);
    p->Grid().SendMessage(WM_COMMAND, ID_BUILD_PRICE, 0);
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("Build price here!")});
}

// The pane's bar carries the price-list report and Build price: a click sends each to the grid,
// and Build price is offered only while a group is shown.
TEST_P(PriceGridTest, ThePanesBarSendsTheReportAndBuildPrice)
{
    auto p = pane();
    // Looks through the pane's toolbars for the action with the command's id and returns the
    // button that shows it. The result is null when no bar has the command, so both buttons are
    // checked before they are used.
    const auto button = [&](UINT command) -> QToolButton* {
        for (QToolBar* bar : p->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (AfxActionId(a) == command)
                    return qobject_cast<QToolButton*>(bar->widgetForAction(a));
        return nullptr;
    };
    QToolButton* build = button(ID_BUILD_PRICE);
    QToolButton* report = button(ID_PRICE_LIST_REPORT);
    ASSERT_TRUE(build && report);
    ASSERT_TRUE(build->isEnabled());
    // A real click, which a disabled button would ignore; that is why the enabled state is
    // asserted first.
    QTest::mouseClick(build, Qt::LeftButton);
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("Build price here!")});
    const auto reports = [] {
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += qobject_cast<ReportWindow*>(w) && w->isVisible();
        return shown;
    };
    const int before = reports();
    ASSERT_TRUE(report->isEnabled());
    QTest::mouseClick(report, Qt::LeftButton);
    EXPECT_EQ(reports(), before + 1);
    extGetReportManager()->CloseAllOwned();
    // Without a group there is nothing to build.
    p->Grid().LoadRows(CTreePath());
    EXPECT_FALSE(build->isEnabled());
}

// Drives the history of flour's retail price from two entries, 40 on 1 March and 45 on 10 March.
// The same entry dialog serves for adding and for editing, and the history's own list is checked
// between the steps before the book is read at the end.
TEST_P(PriceGridTest, TheHistoryKeepsTheDatedEntriesOfAPrice)
{
    setPrice(item, retail, kToday, 45);
    CPriceHistoryDlg dlg;
    // The list, the kind and the item together say whose history is shown; they are set before
    // DoModal, since the dialog fills its list from them when it opens.
    dlg.m_nListID = list;
    dlg.m_nKindID = retail;
    dlg.m_nItemID = item;
    whileModal([&] {
        EXPECT_EQ(dlg.GetDlgItemText(IDC_BOLD_CAPTION), QStringLiteral("Мука"));
        EXPECT_EQ(column(dlg.list(), 0), (QStringList{extFormatDateTime(kToday), extFormatDateTime(kEarlier)}));
        whileModal([&] {
            auto* one = modal<CPriceHistoryItemDlg>();
            ASSERT_TRUE(one);
            one->SetDlgItemText(IDC_PRICE_ITEM_PRICE, QString());
            one->OnOK();
            EXPECT_TRUE(one->GetSafeHwnd()->isVisible()) << "no price";
            one->SetDlgItemText(IDC_PRICE_ITEM_PRICE, QStringLiteral("50"));
            auto* date = control<QComboBox>(one->GetSafeHwnd(), IDC_PRICE_ITEM_DATE);
            ASSERT_TRUE(date);
            date->setEditText(extFormatDateTime(kToday));
            // Text set from code leaves a line edit marked as unmodified. The flag is set by hand
            // so that the date counts as typed by the user.
            date->lineEdit()->setModified(true);
            one->OnOK();
        });
        dlg.OnNew();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 2) << "the day is listed";
        whileModal([&] {
            auto* one = modal<CPriceHistoryItemDlg>();
            ASSERT_TRUE(one);
            one->SetDlgItemText(IDC_PRICE_ITEM_PRICE, QStringLiteral("38"));
            auto* date = control<QComboBox>(one->GetSafeHwnd(), IDC_PRICE_ITEM_DATE);
            ASSERT_TRUE(date);
            date->setEditText(extFormatDateTime(COleDateTime(2026, 2, 15, 0, 0, 0)));
            date->lineEdit()->setModified(true);
            one->OnOK();
        });
        dlg.OnNew();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 3);
        // Row 0 is the latest entry, 10 March. Its price goes from 45 to 46, and the date field is
        // locked, so an edit cannot move an entry to another day.
        reflist::Select(dlg.list(), 0);
        whileModal([&] {
            auto* one = modal<CPriceHistoryItemDlg>();
            ASSERT_TRUE(one);
            EXPECT_FALSE(control<QComboBox>(one->GetSafeHwnd(), IDC_PRICE_ITEM_DATE)->isEnabled()) << "the date stays";
            one->SetDlgItemText(IDC_PRICE_ITEM_PRICE, QStringLiteral("46"));
            one->OnOK();
        });
        dlg.OnEdit();
        reflist::Select(dlg.list(), 1);
        // The rows are now 10 March, 1 March and 15 February. Deleting row 1 takes out 1 March,
        // and 15 February moves up into the selected row. Two entries remain, and the one of 10
        // March holds 46, stored as 460000.
        dlg.OnDelete();
        EXPECT_EQ(reflist::SelectedRow(dlg.list()), 1) << "the next row takes the place";
        picture(dlg.GetSafeHwnd(), QStringLiteral("price_history"));
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(dlg.m_bChanged);
    // In the order of the steps: the empty price, the day that is already listed, and the question
    // before the deletion, which the hook answers with IDOK.
    EXPECT_EQ(m_boxes, (QStringList{AfxLoadString(28015), AfxLoadString(28078), AfxLoadString(28077)}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM prices WHERE ent_id = %1").arg(item)).toInt(), 2);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT pr_price FROM prices WHERE ent_id = %1 AND pr_date = %2").arg(item).arg(kToday.m_dt))
            .toLongLong(),
        460000);
}

// ---- recipes ------------------------------------------------------------------------------------

// A recipe and an entry made in their sheets are in the book and in the window; the total follows
// the entries, and the tree's command needs the right to the item's recipes.
TEST_P(ItemWindows, RecipesAndTheirEntriesAreMadeInTheirWindow)
{
    // A second item is needed as the component of the recipe for flour.
    const long sugar = SHORT_ENTITY_INFO::DB_CreateNew(group, 1001, QStringLiteral("Сахар"), GUID_NULL);
    CRecipesDialog dlg(item);
    whileModal([&] {
        EXPECT_EQ(dlg.GetWindowText(), QStringLiteral("Состав для \"Мука\" []"));
        EXPECT_EQ(dlg.recipes()->topLevelItemCount(), 0);
        EXPECT_FALSE(dlg.GetDlgItem(30113)->IsWindowEnabled()) << "no recipe, no entry";
        whileModal([&] {
            QWidget* sheet = QApplication::activeModalWidget();
            ASSERT_TRUE(sheet);
            EXPECT_EQ(control<QLineEdit>(sheet, IDC_RECIPE_QTY)->text(), CCrcPattern::FormatForEditor(COleCurrency(1, 0)))
                << "a new recipe makes one";
            EXPECT_FALSE(control<QWidget>(sheet, IDOK)->isEnabled()) << "no name yet";
            type(sheet, IDC_RECIPE_NAME, QStringLiteral("Основной"));
            EXPECT_TRUE(control<QWidget>(sheet, IDOK)->isEnabled());
            pressSheet(IDOK);
        });
        dlg.OnNewRecipe();
        ASSERT_EQ(column(dlg.recipes(), 0), QStringList{"Основной"});
        whileModal([&] {
            QWidget* sheet = QApplication::activeModalWidget();
            ASSERT_TRUE(sheet);
            EXPECT_FALSE(control<QWidget>(sheet, IDOK)->isEnabled()) << "no component yet";
            // Only the start of the name is typed. TakeTypedNames() has to find the item that it
            // belongs to and put the full name into the field.
            type(sheet, IDC_RECIPE_ENTRY_ITEM, QStringLiteral("Сах"));
            auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
            ASSERT_TRUE(s);
            auto* page = dynamic_cast<CRecipeEntryDialog*>(s->GetPage(0));
            ASSERT_TRUE(page);
            page->TakeTypedNames(); // as leaving the field does
            EXPECT_EQ(control<QLineEdit>(sheet, IDC_RECIPE_ENTRY_ITEM)->text(), QStringLiteral("Сахар"));
            type(sheet, IDC_RECIPE_ENTRY_QTY, QStringLiteral("2,5"));
            type(sheet, IDC_RECIPE_ENTRY_TAG, QStringLiteral("S"));
            pressSheet(IDOK);
        });
        dlg.OnNewEntry();
        EXPECT_EQ(column(dlg.entries(), 0), QStringList{"Сахар"});
        EXPECT_TRUE(ShowsPicture(dlg.recipes()->topLevelItem(0)->icon(0))) << "the recipe";
        EXPECT_TRUE(ShowsPicture(dlg.entries()->topLevelItem(0)->icon(0))) << "its component";
        // The total is that of the single entry, 2.5. The second argument of COleCurrency counts
        // ten-thousandths, so (2, 5000) is two and a half.
        EXPECT_EQ(dlg.GetDlgItemText(IDC_BOLD_CAPTION),
                  CCrcPattern::FormatForEditor(COleCurrency(2, 5000)) + QLatin1Char(' '));
        picture(dlg.GetSafeHwnd(), QStringLiteral("recipes"));
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join('\n'));
    const long recipe = scalar(QStringLiteral("SELECT rc_id FROM recipes WHERE rc_name = 'Основной'")).toInt();
    // Drops the recipes held in memory, so GetRecipe has to load this one from the book. The
    // quantities are in ten-thousandths: 10000 is the 1 a new recipe starts with, and 25000 is the
    // 2,5 that was typed.
    ReleaseAllRecipes();
    CRecipe* stored = GetRecipe(recipe);
    ASSERT_EQ(stored->Entries().size(), 1u);
    EXPECT_EQ(stored->m_entId, item);
    EXPECT_EQ(stored->m_qty.m_cur.int64, 10000);
    EXPECT_EQ(stored->Entries()[0]->m_entId, sugar);
    EXPECT_EQ(stored->Entries()[0]->m_qty.m_cur.int64, 25000);
    EXPECT_EQ(stored->Entries()[0]->m_tag, QStringLiteral("S"));

    // Without the right to the item's recipes the tree's command only says so.
    asUser();
    extGetAcl().EnableElement(etEntity, item, aclVisible);
    // No steps are registered for a window here: the command must return by itself. The box it
    // shows is the only one, as m_boxes was empty until now.
    EXPECT_FALSE(ShowEntityRecipes(item));
    EXPECT_EQ(m_boxes, QStringList{AfxLoadString(28057)});
}

// Insert, F2 and Delete pressed in the recipes list add, change and delete a recipe, as the
// buttons do.
TEST_P(ItemWindows, TheRecipesListsKeysAddChangeAndDelete)
{
    CRecipesDialog dlg(item);
    whileModal([&] {
        QTreeWidget* r = dlg.recipes();
        // The key goes in before the sheet's steps are registered, so the sheet opens later, from
        // the event loop that qWaitFor runs. The lambda waits until the steps have run, because
        // they use seen and inSheet by reference and the next key needs the sheet to be closed.
        const auto press = [r](Qt::Key key, std::function<void(QWidget*)> inSheet) {
            r->setFocus();
            QTest::keyClick(r, key);
            bool seen = false;
            whileModal([&] {
                seen = true;
                inSheet(QApplication::activeModalWidget());
            });
            EXPECT_TRUE(QTest::qWaitFor([&] { return seen; })) << key;
        };
        press(Qt::Key_Insert, [](QWidget* sheet) {
            type(sheet, IDC_RECIPE_NAME, QStringLiteral("Основной"));
            pressSheet(IDOK);
        });
        ASSERT_EQ(column(r, 0), QStringList{"Основной"});
        press(Qt::Key_F2, [](QWidget* sheet) {
            EXPECT_EQ(control<QLineEdit>(sheet, IDC_RECIPE_NAME)->text(), QStringLiteral("Основной"));
            type(sheet, IDC_RECIPE_NAME, QStringLiteral("Запасной"));
            pressSheet(IDOK);
        });
        EXPECT_EQ(column(r, 0), QStringList{"Запасной"});
        QTest::keyClick(r, Qt::Key_Delete);
        // The deletion also happens after keyClick has returned, so its result is waited for. No
        // sheet opens: the question comes as a message box, and the hook agrees to it.
        EXPECT_TRUE(QTest::qWaitFor([r] { return r->topLevelItemCount() == 0; }));
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // The question before the deletion is the only box; adding and renaming the recipe showed
    // none.
    EXPECT_EQ(m_boxes, QStringList{AfxLoadString(28101)});
    EXPECT_EQ(count(QStringLiteral("recipes")).toInt(), 0);
}

// In a book open read-only a new recipe is refused with the message; its sheet stays open with
// what was typed and the book keeps no recipe.
TEST_P(ItemWindows, ARefusedRecipeKeepsItsSheetOpen)
{
    // Set only after SetUp has written the group and the item, which need a book that can be
    // written.
    extGetAppData()->m_dwMode |= 1;
    CRecipesDialog dlg(item);
    whileModal([&] {
        EXPECT_FALSE(dlg.GetDlgItem(30110)->IsWindowEnabled());
        whileModal([&] {
            QWidget* sheet = QApplication::activeModalWidget();
            ASSERT_TRUE(sheet);
            type(sheet, IDC_RECIPE_NAME, QStringLiteral("Основной"));
            pressSheet(IDOK);
            EXPECT_TRUE(sheet->isVisible()) << "refused: still open";
            EXPECT_EQ(control<QLineEdit>(sheet, IDC_RECIPE_NAME)->text(), QStringLiteral("Основной"));
            // The refused OK leaves the sheet open, so it is cancelled here; otherwise OnNewRecipe
            // would not return.
            pressSheet(IDCANCEL);
        });
        dlg.OnNewRecipe();
        EXPECT_EQ(dlg.recipes()->topLevelItemCount(), 0);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // The refusal arrives as a reported message and not as a message box, and there is just one,
    // although the sheet was first accepted and then cancelled.
    EXPECT_EQ(reported(), AccessLoadString(IDS_ACCESS_DENIED));
    EXPECT_EQ(count(QStringLiteral("recipes")).toInt(), 0);
}

// ---- an item's type, units and series ------------------------------------------------------------

// The type dialog offers the item types with the current one chosen; another type is written, the
// same type writes nothing, and without the right to edit the item no dialog opens.
TEST_P(ItemWindows, AnItemsTypeIsChangedInItsDialog)
{
    // Goes in as the item's current type and comes back as the new one, so it must match the type
    // that the item was created with.
    short type = 1001;
    whileModal([&] {
        auto* dlg = modal<CEntityTypeDialog>();
        ASSERT_TRUE(dlg);
        auto* box = control<QComboBox>(dlg->GetSafeHwnd(), IDC_ENTITY_TYPE);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->count(), 19);
        for (int k = 0; k < box->count(); ++k)
            EXPECT_TRUE(ShowsPicture(box->itemIcon(k))) << box->itemText(k).toStdString();
        EXPECT_NE(PictureOf(box->itemIcon(0)), PictureOf(box->itemIcon(3))) << "money and goods";
        EXPECT_EQ(box->currentText(), QStringLiteral("Денежный"));
        EXPECT_EQ(dlg->GetDlgItemText(IDC_BOLD_CAPTION), QStringLiteral("Мука"));
        // The types are listed from 1001 upward, so index 0 is 1001 and index 3 is 1004, the value
        // expected below.
        box->setCurrentIndex(3);
        dlg->OnOK();
    });
    EXPECT_TRUE(ChangeEntityType(item, type));
    EXPECT_EQ(type, 1004);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ent_type FROM entities WHERE ent_id = %1").arg(item)).toInt(), 1004);
    // The dialog opens on the type just written and is accepted as it stands. The result is false
    // because nothing was changed.
    whileModal([&] { modal<CEntityTypeDialog>()->OnOK(); });
    EXPECT_FALSE(ChangeEntityType(item, type)) << "the same type";

    asUser();
    extGetAcl().EnableElement(etEntity, item, aclVisible);
    // No steps are registered, since no dialog may open. The type passed in is 1004 from the first
    // change, and the book still holds it afterwards.
    EXPECT_FALSE(ChangeEntityType(item, type));
    EXPECT_EQ(reported(), AccessLoadString(IDS_ACCESS_DENIED));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ent_type FROM entities WHERE ent_id = %1").arg(item)).toInt(), 1004);
}

// The units page lists the item's further units with their conversions to its own unit; a new
// unit is written at once, the same unit twice is refused, an edited one is rewritten in place, a
// move keeps the selection; the series page lists the item's series.
TEST_P(ItemWindows, AnItemsFurtherUnitsAndSeriesAreKeptOnItsSheet)
{
    UNIT_INFO kg, bag, box;
    kg.ShortName = QStringLiteral("кг");
    bag.ShortName = QStringLiteral("мешок");
    box.ShortName = QStringLiteral("ящик");
    for (UNIT_INFO* u : {&kg, &bag, &box})
        ASSERT_TRUE(u->DB_Save());
    // Gives the item its own unit, the kilogram, to which the further units are converted. The
    // statement needs the ids, so the units are saved first.
    exec(QStringLiteral("UPDATE entities SET ent_unit = %1, ent_unself = 1 WHERE ent_id = %2").arg(kg.ID).arg(item));
    auto* units = new CEntUnits(item);
    // A box of 10 kilograms. The first amount counts the item's own unit and is the one kept in
    // m_num; the second is the number of boxes it belongs to.
    ASSERT_NE(units->Create(box.ID, COleCurrency(10, 0), COleCurrency(1, 0)), nullptr);
    // Create has already written the unit to the book, so the collection can be let go; the sheet
    // finds the unit there.
    units->ExternalRelease();
    SERIES_INFO lot;
    lot.EntID = item;
    lot.Code = QStringLiteral("П-1");
    ASSERT_TRUE(lot.DB_Save());

    whileModal([&] {
        auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_TRUE(sheet);
        // A property page gets its window when it is first activated, so the page is brought up
        // before its list is used. The series page further down is treated the same way.
        sheet->SetActivePage(1);
        auto* page = dynamic_cast<CEntityPPUnits*>(sheet->GetPage(1));
        ASSERT_TRUE(page);
        EXPECT_EQ(column(page->list(), 0), QStringList{"ящик"});
        whileModal([&] {
            auto* one = modal<CEntUnitItemDlg>();
            ASSERT_TRUE(one);
            EXPECT_EQ(one->GetDlgItemText(IDC_ENT_UNIT_BASE_NAME), QStringLiteral("кг"));
            // The beginning of a unit's name is enough: OK finds the sack from it. The count of 50
            // then gives the conversion of one sack to 50 kilograms.
            type(one->GetSafeHwnd(), IDC_ENT_UNIT_UNIT, QStringLiteral("меш"));
            one->SetDlgItemText(IDC_ENT_UNIT_BASE_COUNT, QStringLiteral("50"));
            one->OnOK();
        });
        page->OnNew();
        EXPECT_EQ(column(page->list(), 0), (QStringList{"ящик", "мешок"}));
        EXPECT_TRUE(column(page->list(), 1).value(1).contains(QStringLiteral("мешок = 50")));
        whileModal([&] {
            auto* one = modal<CEntUnitItemDlg>();
            ASSERT_TRUE(one);
            // These letters lead to the box, which the item has already. The dialog stays open
            // with a message and must be cancelled before OnNew can return.
            type(one->GetSafeHwnd(), IDC_ENT_UNIT_UNIT, QStringLiteral("ящ"));
            one->OnOK();
            EXPECT_TRUE(one->GetSafeHwnd()->isVisible()) << "the unit is listed";
            one->EndDialog(IDCANCEL);
        });
        page->OnNew();
        // Row 0 is the box. Its count goes from 10 to 12, and it stays in its row.
        reflist::Select(page->list(), 0);
        whileModal([&] {
            auto* one = modal<CEntUnitItemDlg>();
            ASSERT_TRUE(one);
            EXPECT_EQ(control<QLineEdit>(one->GetSafeHwnd(), IDC_ENT_UNIT_UNIT)->text(), QStringLiteral("ящик"));
            one->SetDlgItemText(IDC_ENT_UNIT_BASE_COUNT, QStringLiteral("12"));
            one->OnOK();
        });
        page->OnEdit();
        EXPECT_TRUE(column(page->list(), 1).value(0).contains(QStringLiteral("ящик = 12")))
            << qPrintable(column(page->list(), 1).value(0));
        reflist::Select(page->list(), 1);
        // The sack is selected in row 1 and moves up, so the order becomes sack, box and the
        // selection goes along to row 0.
        page->OnMove(33236);
        EXPECT_EQ(column(page->list(), 0), (QStringList{"мешок", "ящик"}));
        EXPECT_EQ(reflist::SelectedRow(page->list()), 0);
        picture(sheet->GetSafeHwnd(), QStringLiteral("entity_units"));
        sheet->SetActivePage(3);
        auto* series = dynamic_cast<CEntPPSeries*>(sheet->GetPage(3));
        ASSERT_TRUE(series);
        EXPECT_EQ(column(series->list(), 0), QStringList{"П-1"});
        sheet->PressButton(IDCANCEL);
    });
    // Opening the sheet runs the steps above. They end with IDCANCEL, yet the units stay changed,
    // since the page writes each change at once.
    ShowEntityProperties(item);
    EXPECT_EQ(m_boxes, QStringList{AfxLoadString(28052)});
    // A new collection for the same item, so the checks look at what the book holds and not at the
    // page's own objects. 50 and 12 are stored as 500000 and 120000.
    auto* stored = new CEntUnits(item);
    ASSERT_EQ(stored->Entries().size(), 2u);
    EXPECT_EQ(stored->Entries()[0]->m_unitId, bag.ID) << "moved up in the book";
    EXPECT_EQ(stored->Entries()[0]->m_num.m_cur.int64, 500000);
    EXPECT_EQ(stored->Entries()[1]->m_unitId, box.ID);
    EXPECT_EQ(stored->Entries()[1]->m_num.m_cur.int64, 120000) << "edited";
    stored->ExternalRelease();
}

// ---- misc analytics -----------------------------------------------------------------------------

// A reference analytic is named, its target chosen (the folder of the kind chosen last counts)
// and created hidden; without the right to create below the element no dialog opens.
TEST_P(ItemWindows, AReferenceAnalyticIsCreatedThroughItsDialog)
{
    const long buyers = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Покупатели"), GUID_NULL);
    auto& select = extRegisterArea<CDocumentFactories>().selectElement;
    const auto kept = select;
    // Stands in for the program's element chooser: it checks what the dialog asks for and answers
    // with the buyers' folder. It refers to local variables of this test, so it must not outlive
    // it.
    select = [&](SELECTOR_PARAMS& request, long kind) {
        EXPECT_EQ(kind, etAgent);
        EXPECT_TRUE(request.Flags & 2) << "groups may be chosen";
        request.SelectedID = buyers;
        return true;
    };
    long id = 0;
    whileModal([&] {
        auto* dlg = modal<CMiscRefDlg>();
        ASSERT_TRUE(dlg);
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->IsWindowEnabled()) << "no name yet";
        EXPECT_FALSE(dlg->GetDlgItem(IDC_MISC_REF_ENTITY_FOLDER)->IsWindowEnabled());
        type(dlg->GetSafeHwnd(), IDC_MISC_REF_NAME, QStringLiteral("Склад"));
        EXPECT_TRUE(dlg->GetDlgItem(IDOK)->IsWindowEnabled());
        dlg->SendMessage(WM_COMMAND, IDC_MISC_REF_AGENT_FOLDER); // the counterparties' dots
        EXPECT_EQ(control<QLineEdit>(dlg->GetSafeHwnd(), IDC_MISC_REF_AGENT_FOLDER)->text(),
                  QStringLiteral("Покупатели"));
        // Turns the target from counterparties to items. The buyers' folder chosen before belongs
        // to the other kind, so it must not be stored, and RefFolderID is expected to be 0.
        control<QAbstractButton>(dlg->GetSafeHwnd(), IDC_MISC_REF_ENTITIES)->click();
        EXPECT_TRUE(dlg->GetDlgItem(IDC_MISC_REF_ENTITY_FOLDER)->IsWindowEnabled());
        control<QAbstractButton>(dlg->GetSafeHwnd(), IDC_MISC_REF_HIDE_ATTRS)->click();
        picture(dlg->GetSafeHwnd(), QStringLiteral("misc_ref"));
        dlg->OnOK();
    });
    const bool made = CreateMiscRefType(id);
    // Put back before the first ASSERT that can leave the test; otherwise the chooser would go on
    // pointing at variables that no longer exist.
    select = kept;
    ASSERT_TRUE(made);
    FULL_MISC_INFO stored;
    stored.ID = id;
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.Name.toQString(), QStringLiteral("Склад"));
    EXPECT_EQ(stored.RefKind, SHORT_MISC_INFO::kRefEntities);
    EXPECT_EQ(stored.RefFolderID, 0) << "no item folder was chosen";
    // The result of the click on the box that hides the attributes. The flag is kept under the
    // analytic's MscNo, which DB_Load has just filled in.
    EXPECT_TRUE(MISC_ATTR_INFO::DB_IsHidden(stored.MscNo));

    asUser();
    long other = 0;
    // Refused before a dialog could open, so no steps are registered for one. The count below
    // still finds only the analytic made first.
    EXPECT_FALSE(CreateMiscRefType(other));
    EXPECT_EQ(reported(), AccessLoadString(IDS_ACCESS_DENIED));
    EXPECT_EQ(count(QStringLiteral("misc_items")).toInt(), 1);
}

// The attribute set of an analytic: attributes in use need captions, a link kind that is set is
// replaced only when the user agrees; an item of the analytic shows and stores exactly the
// attributes in use; a refused write keeps the sheet open and the book as it was.
TEST_P(ItemWindows, AnAnalyticsAttributesAreSetAndAnItemsValuesKept)
{
    SHORT_MISC_INFO root;
    root.Name = QStringLiteral("Сорта");
    root.Type = SHORT_MISC_INFO::kAnalyticType;
    ASSERT_TRUE(root.DB_CreateNew(0, GUID_NULL));
    SHORT_MISC_INFO value;
    value.Name = QStringLiteral("Первый");
    value.Type = SHORT_MISC_INFO::kItem;
    // The item carries the number of its analytic, and through it shares the attribute set. The
    // analytic must be created first, because that is when it gets the number.
    value.MscNo = root.MscNo;
    ASSERT_TRUE(value.DB_CreateNew(root.ID, GUID_NULL));

    whileModal([&] {
        auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_TRUE(sheet);
        auto* page = dynamic_cast<CMiscPPForType*>(sheet->GetPage(0));
        ASSERT_TRUE(page);
        CMiscTypeGrid& grid = page->m_grid;
        EXPECT_EQ(grid.GetCellText({1, 4}), AfxLoadString(23205));
        EXPECT_EQ(grid.GetCellType({3, 4}), gctCombo);
        EXPECT_EQ(grid.GetCellType({3, 7}), gctLabel) << "only integers refer to something";
        // A click in column 0 puts an attribute to use. Rows 2 and 9 are String3 and Date1, and
        // both have no caption yet, which is why the first OK is refused.
        grid.OnCellClick({0, 2});
        grid.OnCellClick({0, 9});
        sheet->PressButton(IDOK);
        EXPECT_TRUE(sheet->GetSafeHwnd()->isVisible()) << "attributes in use need captions";
        grid.SetCellText({2, 2}, QStringLiteral("Сорт"));
        // The text has 8 + 60 = 68 characters, more than the 50 that are stored.
        grid.SetCellText({2, 9}, QStringLiteral("Годен до") + QString(60, QLatin1Char('!')));
        grid.SetCellData({3, 4}, COleVariant(LONG(3))); // counterparty: nothing to replace
        grid.SetCellData({3, 4}, COleVariant(LONG(4))); // item: asked first
        EXPECT_EQ(grid.GetCellText({3, 4}), AfxLoadString(23149));
        picture(sheet->GetSafeHwnd(), QStringLiteral("misc_attribute_set"));
        sheet->PressButton(IDOK);
    });
    EXPECT_TRUE(ShowMiscProperties(root.ID));
    // In the order of the steps: the missing captions, then the question before the link kind is
    // replaced.
    EXPECT_EQ(m_boxes, (QStringList{AfxLoadString(28037), AfxLoadString(28036)}));
    MISC_ATTR_INFO set;
    set.MscNo = root.MscNo;
    ASSERT_EQ(set.DB_Load(), LoadResultLoaded);
    // One bit for each row in use: row 2 gives 4 and row 9 gives 512, together 516, which is
    // 0x204.
    EXPECT_EQ(set.UsedMask, 0x204u);
    EXPECT_EQ(set.String3Caption.toQString(), QStringLiteral("Сорт"));
    EXPECT_EQ(set.Date1Caption.toQString().size(), 50) << "a caption is cut to 50";
    // Row 4 is not in use and has no bit in the mask, yet its link kind is stored. The value 4
    // shows that the hook agreed to the replacement; a refusal would have left 3.
    EXPECT_EQ(set.Long2RefKind, 4);

    const COleDateTime best(2027, 5, 1, 0, 0, 0);
    whileModal([&] {
        auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_TRUE(sheet);
        sheet->SetActivePage(1);
        auto* page = dynamic_cast<CMiscPPForItem*>(sheet->GetPage(1));
        ASSERT_TRUE(page);
        CMiscItemGrid& grid = page->m_grid;
        // Translates the grid's rows to attribute numbers: row 0 shows attribute 2 and row 1 shows
        // attribute 9. The cells below are therefore {1, 0} for the text and {1, 1} for the date.
        ASSERT_EQ(grid.m_rows, (std::vector<int>{2, 9})) << "String3, then Date1";
        EXPECT_EQ(grid.GetCellText({0, 0}), QStringLiteral("Сорт"));
        EXPECT_EQ(grid.GetCellType({1, 1}), gctDate);
        grid.SetCellText({1, 0}, QStringLiteral("Высший"));
        grid.SetCellText({1, 1}, extFormatDateTime(best));
        EXPECT_EQ(grid.GetCellText({1, 1}), extFormatDateTime(best));
        picture(sheet->GetSafeHwnd(), QStringLiteral("misc_item_values"));
        sheet->PressButton(IDOK);
    });
    EXPECT_TRUE(ShowMiscProperties(value.ID));
    FULL_MISC_INFO stored;
    stored.ID = value.ID;
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.String3.toQString(), QStringLiteral("Высший"));
    EXPECT_EQ(ItemsDateOf(stored.Date1).m_dt, best.m_dt);

    // The book turned read-only while the sheet was open: the write is refused, the sheet stays.
    m_boxes.clear();
    whileModal([&] {
        auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_TRUE(sheet);
        sheet->SetActivePage(1);
        auto* page = dynamic_cast<CMiscPPForItem*>(sheet->GetPage(1));
        ASSERT_TRUE(page);
        page->m_grid.SetCellText({1, 0}, QStringLiteral("Второй"));
        // Switched only now, so the sheet opens and takes the new text as usual and the refusal
        // can come only from the write.
        extGetAppData()->m_dwMode |= 1;
        sheet->PressButton(IDOK);
        EXPECT_TRUE(sheet->GetSafeHwnd()->isVisible()) << "refused: still open";
        // The refused sheet has to be cancelled so that ShowMiscProperties can return; nothing was
        // written, so it returns false.
        sheet->PressButton(IDCANCEL);
    });
    EXPECT_FALSE(ShowMiscProperties(value.ID));
    EXPECT_EQ(reported(), AccessLoadString(IDS_ACCESS_DENIED));
    // Loads the row once more into the same object, so the comparison is with the book and not
    // with the values read earlier.
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.String3.toQString(), QStringLiteral("Высший"));
}

// Tests written with TEST_P run only once their suite is given its parameters. PriceGridTest
// inherits from ItemWindows but is a suite of its own, so it needs its own line.
ZDB_BOTH_ENGINES(ItemWindows);
ZDB_BOTH_ENGINES(PriceGridTest);

} // namespace windows_test
