// The item dialogs that scripts and the frame open, on a fresh book of each engine: each fills
// from the book, an edit writes and reads back, a refused right keeps the dialog and the data,
// and a script's Browse answers what the user picked in the dialog.
#include "data/tests/dbfixture.h"
#include "program/shell/tests/scriptprobe.h"
#include "program/items/tests/dialogprobe.h"

#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "data/access/accessmessages.h"
#include "data/access/acl.h"
#include "data/reference/agents.h"
#include "data/reference/currencies.h"
#include "data/reference/entities.h"
#include "data/reference/enums.h"
#include "data/reference/series.h"
#include "data/reference/units.h"
#include "data/values/prices.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/modal.h"
#include "program/items/entitypickers.h"
#include "program/items/entunits.h"
#include "program/items/enums.h"
#include "program/items/enumsdialog.h"
#include "program/items/normdialogs.h"
#include "program/items/norms.h"
#include "program/items/pricecache.h"
#include "program/items/pricekinddialogs.h"
#include "program/items/recipes.h"
#include "program/items/series.h"
#include "program/items/seriesdialogs.h"
#include "program/items/units.h"
#include "program/shell/node.h"
#include "program/shell/commandhooks.h"
#include "program/shell/objecthooks.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

namespace {

// Null when no modal window is open or when the one on top is of another class, so a test that
// meets an unexpected dialog stops at its ASSERT_TRUE. With nested dialogs it finds the innermost,
// since that is the active modal widget.
template <class T>
T* modal()
{
    return dynamic_cast<T*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
}

// Ends the label edit under way in the tree with the text, as typing it and Enter do.
void endLabelEdit(QTreeWidget* tree, const QString& text)
{
    // Editors of edits that ended may still wait for their deletion.
    QLineEdit* editor = nullptr;
    // The loop has no break, so of several visible editors the last one found is taken.
    for (QLineEdit* e : tree->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    // A fatal assertion leaves just this helper: the calling test goes on with its next line,
    // where the missing edit shows as further failures.
    ASSERT_TRUE(editor) << "a label is edited";
    editor->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents(); // the delegate commits on the next turn of the loop
}

// Looks at direct children and compares the first column exactly. Null means not found, and the
// tests use that both to require an item and to prove that one is gone.
QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& name)
{
    for (int k = 0; k < parent->childCount(); ++k)
        if (parent->child(k)->text(0) == name)
            return parent->child(k);
    return nullptr;
}

// The texts of one column over the top-level rows, in the order shown. An empty list gives an
// empty result, so one comparison with the expected list checks the count, the order and the
// texts.
QStringList column(const QTreeWidget* list, int c)
{
    QStringList texts;
    for (int k = 0; k < list->topLevelItemCount(); ++k)
        texts << list->topLevelItem(k)->text(c);
    return texts;
}

// Each test starts with an opened book that holds one entity, item. Message boxes never show:
// their texts gather in m_boxes in order, and each is answered OK, which also confirms the
// questions before a delete.
class ItemDialogs : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before anything touches a book.
        if (IsSkipped())
            return;
        // The resource libraries stay loaded from one test to the next, so they are loaded just
        // when no path is set yet.
        if (CResources::NeutralPath().isEmpty()) {
            ASSERT_TRUE(CResources::LoadLibraries(QStringLiteral(ZEM_RLL_DIR "/lngneu74.rll"),
                                                  QStringLiteral(ZEM_RLL_DIR "/lngrus74.rll")));
        }
        // The hook holds this fixture's pointer, so TearDown must remove it before the fixture is
        // destroyed.
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            m_boxes << text;
            return IDOK;
        });
        ASSERT_TRUE(opened());
        item = SHORT_ENTITY_INFO::DB_CreateNew(0, 1001, QStringLiteral("Мука"), GUID_NULL);
        ASSERT_NE(item, 0);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The probe goes before the base fixture ends, so the script objects it was given do
            // not outlive the book they work on.
            m_probe.reset();
            AfxSetMessageBoxHook(nullptr);
        }
        DbFixture::TearDown();
    }
    // Made on first use, so tests without scripts do not pay for it. Later calls in the same test
    // get the same probe, which is why variables set through Run, such as a and b, can still be
    // read by eval.
    ScriptProbe& probe()
    {
        if (!m_probe)
            m_probe = std::make_unique<ScriptProbe>();
        return *m_probe;
    }
    std::string eval(const char* expression) { return probe().Eval(QString::fromUtf8(expression)); }
    // Saves a series of the fixture's entity and returns the ID that the save filled in. A failed
    // save marks the test as failed but does not stop it.
    long series(const QString& code, const QString& name)
    {
        SERIES_INFO s;
        s.EntID = item;
        s.Code = code;
        s.Name = name;
        EXPECT_TRUE(s.DB_Save());
        return s.ID;
    }
    long unit(const QString& shortName)
    {
        UNIT_INFO u;
        u.ShortName = shortName;
        EXPECT_TRUE(u.DB_Save());
        return u.ID;
    }
    // What the data layer reported (the access messages among them), joined by "|".
    QString reported() const
    {
        QStringList texts;
        for (const Message& m : messages_)
            texts << m.text;
        return texts.join(QLatin1Char('|'));
    }
    // Drops the administrator bit and empties the access list, so that the rights a test grants
    // afterwards are what counts. Call it after the test's own data is saved, because later writes
    // are checked against those rights.
    static void asUser()
    {
        extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
        extGetAcl().Clear();
    }

    long item = 0;
    QStringList m_boxes;
    std::unique_ptr<ScriptProbe> m_probe;
};

// The frame's enumerations command: the tree lists the book's enumerations (only those with values
// can open), values are added, renamed and described in place and written at once, an empty
// name is refused, a delete removes the enumeration.
TEST_P(ItemDialogs, EnumerationsAreKeptInTheirTree)
{
    ENUM_INFO colours, empty, red;
    colours.Name = QStringLiteral("Цвета");
    ASSERT_TRUE(colours.DB_UpdateName());
    empty.Name = QStringLiteral("Пустое");
    ASSERT_TRUE(empty.DB_UpdateName());
    red.Name = QStringLiteral("Красный");
    // The ID exists only after colours was written above, so the enumeration has to be stored
    // before its value.
    red.EnumID = colours.ID;
    ASSERT_TRUE(red.DB_UpdateValue());
    RegisterEnumsCommand();
    const CShellCommand* command = extFindShellCommand(ID_ENUMS_COMMAND);
    ASSERT_TRUE(command && command->run && command->update);
    // Joins each value as name:tag. A value without a tag ends in the colon, as in "Синий:", and
    // an unknown enumeration gives an empty list.
    const auto values = [](long enumId) {
        QStringList names;
        if (CEnum* e = FindEnum(enumId))
            for (const CEnum::Entry& v : e->Values())
                names << v.name + QLatin1Char(':') + v.tag;
        return names;
    };
    // A script held the cache before: the dialog reads the book anew.
    ASSERT_NE(FindEnum(colours.ID), nullptr);

    QStringList shown;
    // Starts as true so that the check after the dialog fails, rather than passes by default, if
    // the steps inside stop early.
    bool emptyOpens = true;
    // The steps are handed over before the dialog exists. They run once command->run() below has
    // opened it, and run() returns after EndDialog, so the locals filled here are ready for the
    // checks that follow.
    whileModal([&] {
        auto* dlg = modal<CEnumsDialog>();
        ASSERT_TRUE(dlg);
        QTreeWidget* tree = dlg->tree();
        QTreeWidgetItem* root = dlg->root();
        EXPECT_EQ(root->text(0), QStringLiteral("Перечисления"));
        QTreeWidgetItem* colourItem = childNamed(root, QStringLiteral("Цвета"));
        QTreeWidgetItem* emptyItem = childNamed(root, QStringLiteral("Пустое"));
        ASSERT_TRUE(colourItem && emptyItem);
        emptyOpens = emptyItem->childCount() != 0;
        colourItem->setExpanded(true);
        for (int k = 0; k < colourItem->childCount(); ++k)
            shown << colourItem->child(k)->text(0);

        // A new value under the enumeration, named in place.
        tree->setCurrentItem(colourItem);
        dlg->OnNew();
        endLabelEdit(tree, QStringLiteral("Синий"));
        ASSERT_TRUE(childNamed(colourItem, QStringLiteral("Синий")));
        // An empty name: told, and the new item goes.
        tree->setCurrentItem(colourItem);
        dlg->OnNew();
        endLabelEdit(tree, QString());
        // Two values remain, "Красный" from the book and "Синий" added above; the unnamed third is
        // gone and the selection is back on the enumeration.
        EXPECT_EQ(colourItem->childCount(), 2);
        EXPECT_EQ(tree->currentItem(), colourItem);

        // Renamed in place, and described in its own dialog.
        tree->setCurrentItem(childNamed(colourItem, QStringLiteral("Красный")));
        dlg->OnRename();
        endLabelEdit(tree, QStringLiteral("Алый"));
        // The steps for the inner dialog must be set before OnProperties, since that call does not
        // return until the inner dialog is closed.
        whileModal([&] {
            auto* item = modal<CEnumItemDialog>();
            ASSERT_TRUE(item);
            EXPECT_EQ(item->GetWindowText(), QStringLiteral("Свойства элемента перечисления (ID: %1)").arg(red.ID));
            type(item->GetSafeHwnd(), IDC_ENUM_ITEM_TAG, QStringLiteral("R"));
            picture(item->GetSafeHwnd(), QStringLiteral("enum_item"));
            item->OnOK();
        });
        dlg->OnProperties();
        picture(dlg->GetSafeHwnd(), QStringLiteral("enums"));

        // The tree's pop-up menu: the item under the cursor becomes the current one and the
        // commands that apply to it are enabled ("-" marks a disabled one).
        QStringList offered;
        UINT choose = 0;
        // Stands in for showing the menu: it notes the commands offered and returns the one whose
        // id equals choose. While choose is 0 nothing matches, because entries without an id are
        // passed over, and the menu ends as if dismissed.
        const auto old = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
            offered.clear();
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions())
                if (const UINT id = AfxActionId(a)) {
                    offered << QString::number(id) + (a->isEnabled() ? "" : "-");
                    if (id == choose)
                        chosen = a;
                }
            return chosen;
        });
        dlg->ShowContextMenu(tree->visualItemRect(root).center());
        EXPECT_EQ(offered, (QStringList{"30110", "30111-", "30112-", "33014-"}));
        // Another item is made current on purpose. The delete has to hit "Пустое" under the
        // cursor; if the click did not move the current item, "Синий" would be lost instead.
        tree->setCurrentItem(childNamed(colourItem, QStringLiteral("Синий")));
        choose = 30112;
        dlg->ShowContextMenu(tree->visualItemRect(emptyItem).center());
        // The hook refers to locals of this block, so the previous one is put back before they go
        // out of scope.
        AfxSetPopupMenuHook(old);
        EXPECT_EQ(offered, (QStringList{"30110", "30111", "30112", "33014"}));
        EXPECT_FALSE(childNamed(root, QStringLiteral("Пустое")));
        // Closed with Cancel, yet the edits are expected in the book below: they were written as
        // they were made, and Cancel takes nothing back.
        dlg->EndDialog(IDCANCEL);
    });
    command->run();
    EXPECT_FALSE(emptyOpens) << "an enumeration without values has nothing to open";
    EXPECT_EQ(shown, QStringList{QStringLiteral("Красный")});
    // Exactly two boxes in this order: the refusal of the empty name, then the question before the
    // delete. Renaming and describing a value show none.
    EXPECT_EQ(m_boxes.join(QLatin1Char('|')).toStdString(),
              QStringList(
                  {QStringLiteral("Имя перечисления не может быть пустым"),
                   QStringLiteral("Вы действительно хотите удалить перечисление?\n(все значения также будут удалены)")})
                  .join(QLatin1Char('|'))
                  .toStdString());
    EXPECT_EQ(values(colours.ID).join(QLatin1Char('|')).toStdString(), "Алый:R|Синий:");
    EXPECT_EQ(FindEnum(empty.ID), nullptr) << "deleted";
}

// Opened from the menu, the dialog's keys work at once: the tree has the focus, so Insert there
// starts a new enumeration named in place.
TEST_P(ItemDialogs, TheEnumerationsDialogTakesItsKeysFromTheStart)
{
    RegisterEnumsCommand();
    const CShellCommand* command = extFindShellCommand(ID_ENUMS_COMMAND);
    ASSERT_TRUE(command && command->run);
    whileModal([&] {
        auto* dlg = modal<CEnumsDialog>();
        ASSERT_TRUE(dlg);
        // The key is sent to whatever widget holds the focus, as a real key press would be, and
        // not straight to the tree. Otherwise the test would pass even if the dialog opened with
        // the focus elsewhere.
        QWidget* focus = QApplication::activeModalWidget()->focusWidget();
        ASSERT_EQ(focus, dlg->tree());
        QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
        QApplication::sendEvent(focus, &insert);
        // The new item may appear only on a later turn of the event loop, so the loop is run until
        // it is there or the wait times out. The book has no enumerations at the start, hence a
        // count of one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->root()->childCount() == 1; })) << "Insert made nothing";
        endLabelEdit(dlg->tree(), QStringLiteral("Цвета"));
        EXPECT_EQ(dlg->root()->child(0)->text(0), QStringLiteral("Цвета"));
        dlg->EndDialog(IDCANCEL);
    });
    command->run();
    // Reads the names through a query of the book rather than from the dialog or the cache, so it
    // shows what was really stored.
    struct Names : DBC_ENUMS {
        QStringList names;
        void OnRow(ENUM_INFO& row) override { names << row.Name; }
    } stored;
    ASSERT_TRUE(stored.QueryNames());
    EXPECT_EQ(stored.names, QStringList{QStringLiteral("Цвета")});
}

// The scripts' Browse of series, recipes and units: the dialog lists the entity's own, starts at
// the given one, and answers the row picked, or 0 when cancelled.
TEST_P(ItemDialogs, ScriptsBrowseAnEntitysSeriesRecipesAndUnits)
{
    const long first = series(QStringLiteral("П-1"), QStringLiteral("Первая"));
    const long second = series(QStringLiteral("П-2"), QStringLiteral("Вторая"));
    probe().Add(QStringLiteral("S"), GetEntitySeriesDispatch(item));
    whileModal([&] {
        auto* dlg = modal<CSeriesSelectDialog>();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->GetWindowText(), QStringLiteral("Партии муки"));
        EXPECT_EQ(dlg->GetDlgItemText(IDC_BOLD_CAPTION), QStringLiteral("Мука"));
        EXPECT_EQ(column(dlg->list(), 0), (QStringList{"П-1", "П-2"}));
        EXPECT_EQ(reflist::SelectedId(dlg->list()), second) << "the series given";
        picture(dlg->GetSafeHwnd(), QStringLiteral("series_select"));
        // The dialog starts at the second series and the first is picked, so an answer that merely
        // repeated the given ID would fail.
        reflist::SelectId(dlg->list(), first);
        dlg->OnOK();
    });
    EXPECT_EQ(eval(QStringLiteral("S.Browse(%1, \"Партии муки\")").arg(second).toUtf8().constData()),
              std::to_string(first));
    whileModal([] { modal<CSeriesSelectDialog>()->EndDialog(IDCANCEL); });
    EXPECT_EQ(eval("S.Browse()"), "0");

    probe().Add(QStringLiteral("R"), GetEntityRecipesDispatch(item));
    // The recipes are created in the reverse of the order expected in the list, so a list in order
    // of creation would fail. The script keeps a and b for the comparison after Browse.
    ASSERT_EQ(probe().Run(QStringLiteral("Set a = R.Create(\"Основной\", 2) : Set b = R.Create(\"Запасной\", 1)")), "");
    whileModal([&] {
        auto* dlg = modal<CSelectRecipeDialog>();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(column(dlg->list(), 0), (QStringList{"Запасной", "Основной"})) << "in the book's order";
        dlg->list()->clearSelection();
        dlg->OnOK();
        EXPECT_TRUE(dlg->list()->isVisible()) << "nothing picked: still open";
        // Row 1 is "Основной", the recipe held in the script variable a.
        reflist::Select(dlg->list(), 1);
        picture(dlg->GetSafeHwnd(), QStringLiteral("recipe_select"));
        dlg->OnOK();
    });
    EXPECT_EQ(eval("R.Browse() = a.ID"), "True");

    const long kg = unit(QStringLiteral("кг")), bag = unit(QStringLiteral("мешок"));
    exec(QStringLiteral("UPDATE entities SET ent_unit = %1, ent_unself = 1 WHERE ent_id = %2").arg(kg).arg(item));
    // Reference counted: it is given up through ExternalRelease at the end and must not be deleted
    // directly.
    auto* units = new CEntUnits(item);
    ASSERT_NE(units->Create(bag, COleCurrency(50, 0), COleCurrency(1, 0)), nullptr);
    whileModal([&] {
        auto* dlg = modal<CUnitsEntDialog>();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(column(dlg->list(), 0), QStringList{"мешок"});
        // Browse gets an empty variant, so no unit is given to start from and no row is selected.
        EXPECT_EQ(reflist::SelectedRow(dlg->list()), -1);
        reflist::Select(dlg->list(), 0);
        dlg->OnOK();
    });
    EXPECT_EQ(units->Browse(COleVariant()), bag);
    units->ExternalRelease();
    EXPECT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join('\n'));
}

// A series made and changed in its sheet is in the book and in the list; a delete asks first.
TEST_P(ItemDialogs, SeriesAreMadeChangedAndDeletedInTheirSheet)
{
    const long supplier = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Поставщик партий"), GUID_NULL);
    long askedKind = -1;
    // Replaces the element selector for this test: it notes which kind was asked for and answers
    // at once with the supplier, as if the user had picked it.
    extRegisterArea<CDocumentFactories>().selectElement = [&](SELECTOR_PARAMS& request, long kind) {
        askedKind = kind;
        request.SelectedID = supplier;
        return true;
    };
    CSeriesSelectDialog dlg;
    dlg.m_nEntityID = item;
    whileModal([&] {
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 0);
        EXPECT_FALSE(dlg.GetDlgItem(30111)->IsWindowEnabled());
        whileModal([&] {
            QWidget* sheet = QApplication::activeModalWidget();
            ASSERT_TRUE(sheet);
            EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Партия <новый>"));
            type(sheet, IDC_SERIES_PAGE_CODE, QStringLiteral("П-7"));
            type(sheet, IDC_SERIES_PAGE_NAME, QStringLiteral("Осенняя"));
            type(sheet, IDC_SERIES_PAGE_PRICE_IN, QStringLiteral("12,50"));
            CPropertySheet* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
            ASSERT_TRUE(s);
            // The supplier is typed: a text no agent bears is said and stays to be corrected,
            // a fragment of the name finds the agent.
            auto* page = dynamic_cast<CSerialPP1*>(s->GetActivePage());
            ASSERT_TRUE(page);
            type(sheet, IDC_SERIES_PAGE_SUPPLIER, QStringLiteral("Нет такого"));
            // The typed text has not been looked up yet at this point, so OK has to do that first.
            // No agent matches: the message is shown, the ID stays 0, the text is left to be
            // corrected and the sheet does not close.
            s->PressButton(IDOK);
            EXPECT_TRUE(sheet->isVisible()) << "OK looks the typed supplier up first";
            EXPECT_EQ(m_boxes, QStringList{AfxLoadString(28505)});
            EXPECT_EQ(page->m_nSupplierID, 0);
            EXPECT_EQ(control<QLineEdit>(sheet, IDC_SERIES_PAGE_SUPPLIER)->text(), QStringLiteral("Нет такого"));
            // The fragment lies inside "Поставщик партий", across the space. Once the agent is
            // found, the field shows the full name in place of the fragment.
            type(sheet, IDC_SERIES_PAGE_SUPPLIER, QStringLiteral("щик парт"));
            page->OnSupplierTake();
            EXPECT_EQ(page->m_nSupplierID, supplier);
            EXPECT_EQ(control<QLineEdit>(sheet, IDC_SERIES_PAGE_SUPPLIER)->text(), QStringLiteral("Поставщик партий"));
            m_boxes.clear();
            // ... or chosen in the element selector of agents.
            page->OnSupplierDots();
            EXPECT_EQ(askedKind, etAgent);
            EXPECT_EQ(control<QLineEdit>(sheet, IDC_SERIES_PAGE_SUPPLIER)->text(), QStringLiteral("Поставщик партий"));
            picture(sheet, QStringLiteral("series_sheet"));
            s->PressButton(IDOK);
        });
        // Returns after the inner sheet has closed, so the list can be checked right away. The new
        // row is also the selected one: OK below picks it without any selection made here.
        dlg.OnNew();
        ASSERT_EQ(column(dlg.list(), 1), QStringList{"Осенняя"});
        dlg.OnOK();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    SERIES_INFO stored;
    stored.ID = dlg.m_nSeriesID;
    ASSERT_TRUE(stored.DB_Load());
    EXPECT_EQ(QString(stored.Code), QStringLiteral("П-7"));
    // A currency counts in ten-thousandths, so the "12,50" typed with a decimal comma is stored as
    // 12.5 * 10000 = 125000.
    EXPECT_EQ(COleCurrency(stored.PriceIn).m_cur.int64, 125000);
    EXPECT_EQ(COleCurrency(stored.PriceOut).m_cur.int64, 0) << "no price is 0";
    EXPECT_EQ(stored.AgFromID, supplier);
    // The selector refers to locals of this test, so it is removed before they are gone.
    extRegisterArea<CDocumentFactories>().selectElement = nullptr;

    CSeriesSelectDialog again;
    again.m_nEntityID = item;
    // Gives the dialog the row to start on, so that OnDelete has a selected series to delete.
    again.m_nSeriesID = stored.ID;
    whileModal([&] {
        m_boxes.clear();
        again.OnDelete(); // answered OK
        EXPECT_EQ(again.list()->topLevelItemCount(), 0);
        again.OnOK();
    });
    EXPECT_EQ(again.DoModal(), IDOK);
    // The field went in holding the series' ID and must come out as 0, so the ID of a deleted
    // series is not handed on.
    EXPECT_EQ(again.m_nSeriesID, 0) << "OK without a row picks no series";
    EXPECT_EQ(m_boxes, QStringList{AfxLoadString(28082)});
    EXPECT_FALSE(stored.DB_Load());
}

// Without the right to edit the entity the sheet stays open with the message and the book keeps
// the series as it was.
TEST_P(ItemDialogs, ARefusedRightKeepsTheSeriesSheetOpenAndTheSeries)
{
    const long id = series(QStringLiteral("П-1"), QStringLiteral("Первая"));
    asUser();
    // The entity may be seen but not edited: the series can be opened in its sheet, and it is the
    // write on OK that is refused.
    extGetAcl().EnableElement(etEntity, item, aclVisible);
    CSeriesSelectDialog dlg;
    dlg.m_nEntityID = item;
    whileModal([&] {
        whileModal([&] {
            QWidget* sheet = QApplication::activeModalWidget();
            ASSERT_TRUE(sheet);
            type(sheet, IDC_SERIES_PAGE_NAME, QStringLiteral("Другая"));
            auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
            ASSERT_TRUE(s);
            s->PressButton(IDOK);
            EXPECT_TRUE(sheet->isVisible()) << "still open";
            EXPECT_EQ(control<QLineEdit>(sheet, IDC_SERIES_PAGE_NAME)->text(), QStringLiteral("Другая"));
            // The refused OK left the sheet open with the typed name in it, so it has to be closed
            // by Cancel before OnEdit can return.
            s->PressButton(IDCANCEL);
        });
        dlg.OnEdit();
        EXPECT_EQ(column(dlg.list(), 1), QStringList{"Первая"});
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // The refusal comes through the data layer's messages and not as a message box, hence the two
    // separate checks. Equality also shows that it was reported once.
    EXPECT_EQ(reported(), AccessLoadString(IDS_ACCESS_DENIED));
    EXPECT_TRUE(m_boxes.isEmpty());
    SERIES_INFO stored;
    stored.ID = id;
    ASSERT_TRUE(stored.DB_Load());
    EXPECT_EQ(QString(stored.Name), QStringLiteral("Первая"));
}

// Price kinds: picked for a script, refused when already in the list, made and changed here.
TEST_P(ItemDialogs, PriceKindsArePickedMadeAndRefusedWhenExcluded)
{
    CURRENCY_INFO rouble;
    rouble.Code = QStringLiteral("643");
    rouble.ShortName = QStringLiteral("руб.");
    rouble.Denom = 1;
    ASSERT_TRUE(rouble.DB_Save());
    probe().Add(QStringLiteral("PK"), CreatePriceKindsCollection());
    ASSERT_EQ(probe().Run(QStringLiteral("Set a = PK.Create(%1, \"Розничная\") : Set b = PK.Create(%1, \"Оптовая\")")
                              .arg(rouble.ID)),
              "");
    whileModal([&] {
        auto* dlg = modal<CPriceKindDialog>();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->GetWindowText(), QStringLiteral("Цена для счета"));
        // Evaluated while the outer PK.Browse is still waiting in this dialog, so the probe is
        // entered again from within its own call.
        const long picked = std::stol(eval("b.ID"));
        EXPECT_EQ(dlg->list()->topLevelItemCount(), 2);
        EXPECT_EQ(reflist::SelectedId(dlg->list()), std::stol(eval("a.ID"))) << "the kind given";
        reflist::SelectId(dlg->list(), picked);
        dlg->OnOK();
    });
    EXPECT_EQ(eval("PK.Browse(a.ID, \"Цена для счета\") = b.ID"), "True");

    CPriceKindDialog dlg;
    dlg.m_bSelect = true;
    dlg.m_excluded = {long(std::stol(eval("a.ID")))};
    whileModal([&] {
        reflist::SelectId(dlg.list(), dlg.m_excluded.front());
        dlg.OnOK();
        EXPECT_TRUE(dlg.list()->isVisible()) << "excluded: still open";
        // Insert on the list adds, as the button does.
        QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
        QApplication::sendEvent(dlg.list(), &insert);
        // These steps are set after the key was sent, which works because the list only queues its
        // command. The dialog opens in processEvents below, and by then the steps are in place.
        whileModal([&] {
            auto* one = modal<CPriceKindSingleDlg>();
            ASSERT_TRUE(one);
            EXPECT_FALSE(one->GetDlgItem(IDOK)->IsWindowEnabled()) << "no name yet";
            EXPECT_EQ(control<QLineEdit>(one->GetSafeHwnd(), IDC_PRICE_KIND_CURRENCY)->text(), QStringLiteral("руб."))
                << "the base currency";
            type(one->GetSafeHwnd(), IDC_PRICE_KIND_NAME, QStringLiteral("Закупочная"));
            type(one->GetSafeHwnd(), IDC_PRICE_KIND_TAG, QStringLiteral("BUY"));
            picture(one->GetSafeHwnd(), QStringLiteral("price_kind"));
            one->OnOK();
        });
        QCoreApplication::processEvents();
        // The two kinds made by the script and the one just added. The new row is selected, so OK
        // picks it, and it is not among the excluded.
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 3);
        EXPECT_EQ(dlg.list()->selectedItems().value(0)->text(0), QStringLiteral("Закупочная"));
        EXPECT_EQ(dlg.GetDlgItem(IDCANCEL)->GetWindowText(), AfxLoadString(IDS_CLOSE));
        picture(dlg.GetSafeHwnd(), QStringLiteral("price_kinds"));
        dlg.OnOK();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strKindName, QStringLiteral("Закупочная"));
    EXPECT_TRUE(dlg.m_bChanged);
    EXPECT_EQ(m_boxes, QStringList{AfxLoadString(28048)});
    // Empties the cache of kinds, so GetPriceKind below has to read the new kind from the book.
    extPriceKinds().ReleaseAll();
    const CPriceKind* made = GetPriceKind(dlg.m_nKindID);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->m_tag, QStringLiteral("BUY"));

    // A book open read-only keeps the kinds: the change is refused with the message.
    extGetAppData()->m_dwMode |= 1;
    m_boxes.clear();
    CPriceKindDialog manage;
    manage.m_bSelect = false;
    whileModal([&] {
        reflist::SelectId(manage.list(), dlg.m_nKindID);
        manage.OnDelete();
        EXPECT_EQ(manage.list()->topLevelItemCount(), 3);
        manage.EndDialog(IDCANCEL);
    });
    manage.DoModal();
    EXPECT_EQ(reported(), AccessLoadString(IDS_ACCESS_DENIED));
    // A question would have been noted and answered OK by the hook, so an empty list shows that
    // the right is checked before the user is asked.
    EXPECT_TRUE(m_boxes.isEmpty()) << "not asked: refused first";
}

// The table of a norm: headers and cells from the book, a typed cell written at once (blanks and
// a decimal comma read), a wrong text refused with its message, and read-only on request.
TEST_P(ItemDialogs, ANormsTableIsShownAndEditedCellByCell)
{
    exec(QStringLiteral(
        "INSERT INTO norms (norm_name, norm_code, norm_text1, norm_text2) VALUES ('Тариф', 'Т-1', 'Вес', 'Расстояние')"));
    const long id = scalar(QStringLiteral("SELECT norm_id FROM norms WHERE norm_code = 'Т-1'")).toInt();
    // Rows with one index at 0 are headers: 10 and 20 along the first index, 100 and 200 along the
    // second. The others are cells, so (1, 1) holds 1.5 for 10 and 100, and (2, 2) holds 4 for 20
    // and 200.
    exec(QStringLiteral("INSERT INTO norm_values (norm_id, idx1, idx2, value) VALUES (%1, 1, 0, 10), (%1, 2, 0, 20), "
                        "(%1, 0, 1, 100), (%1, 0, 2, 200), (%1, 1, 1, 1.5), (%1, 2, 2, 4)")
             .arg(id));
    // The rows were inserted by plain SQL, so the norms are loaded after that to take them in.
    LoadAllNorms();
    CNorm* norm = GetOrCreateNorm(id);
    CNormValuesDialog dlg(norm);
    whileModal([&] {
        CNormGrid& grid = dlg.Grid();
        EXPECT_EQ(dlg.GetWindowText(), QStringLiteral("Таблица норм «Тариф» [%1]").arg(id));
        EXPECT_EQ(dlg.GetDlgItemText(IDC_NORM_NAME), QStringLiteral(" Тариф"));
        EXPECT_EQ(grid.GetTopHeaderText(1), QStringLiteral("20"));
        // Grid cells count from 0 and the book's indexes from 1: {0, 0} is the book's (1, 1), and
        // {1, 0} is (2, 1), which has no row and shows as empty.
        EXPECT_EQ(grid.GetCellText({0, 0}), QStringLiteral("1.5"));
        EXPECT_EQ(grid.GetCellText({1, 0}), QString()) << "no cell";
        EXPECT_EQ(grid.GetCellType({0, 0}), gctEditor);
        // Three cases in turn: the blanks and the comma are read, giving 1234.5 for 20 and 100; a
        // text that is no number is refused; an empty text removes the 4 at 20 and 200.
        grid.SetCellText({1, 0}, QStringLiteral(" 1 234,5 "));
        grid.SetCellText({0, 0}, QStringLiteral("много"));
        grid.SetCellText({1, 1}, QString());
        dlg.GetSafeHwnd()->resize(640, 420);
        QApplication::processEvents();
        picture(dlg.GetSafeHwnd(), QStringLiteral("norm_values"));
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    // One box for three edits: only the text that is no number brings a message.
    EXPECT_EQ(m_boxes, QStringList{AfxLoadString(AFX_IDP_PARSE_REAL)});
    EXPECT_EQ(norm->Value(20, 100, 0), 1234.5);
    EXPECT_EQ(norm->Value(10, 100, 0), 1.5) << "the refused text changed nothing";
    ReleaseAllNorms();
    LoadAllNorms();
    // The norm is fetched anew, because the pointer from before the release must not be used any
    // more.
    norm = GetOrCreateNorm(id);
    EXPECT_EQ(norm->Value(20, 100, 0), 1234.5) << "written to the book";
    EXPECT_EQ(norm->Value(20, 200, 0), 0) << "the emptied cell is gone";

    probe().Add(QStringLiteral("N"), GetNormFromVariant(COleVariant(LONG(id))));
    whileModal([&] {
        auto* shown = modal<CNormValuesDialog>();
        ASSERT_TRUE(shown);
        // The same cell that was an editor above is now a label: the script's argument 1 opens the
        // table read-only. The "1" it answers is IDOK, with which the dialog is ended.
        EXPECT_EQ(shown->Grid().GetCellType({0, 0}), gctLabel);
        shown->EndDialog(IDOK);
    });
    EXPECT_EQ(eval("N.ShowDialog(1)"), "1");
}

// The tests are parameterized, so without being instantiated here they would not run at all.
ZDB_BOTH_ENGINES(ItemDialogs);

} // namespace
