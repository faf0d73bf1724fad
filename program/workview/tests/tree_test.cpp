// The element tree on the demo book: lazy levels, the half-second announcement, rename, new
// elements, delete, cut and paste, shortcuts, and the rules of the book's trees.
#include "program/workview/tests/workviewfixture.h"

#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/access/accessmessages.h"
#include "data/documents/favorites.h"
#include "data/documents/folders.h"
#include "data/session/datasource.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/misc.h"
#include "data/templates/templates.h"
#include "platform/com/dispatchdriver.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/pictures.h"
#include "platform/ui/tests/modal.h"
#include "program/items/elementsheets.h"
#include "program/shell/commandhooks.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/workview/comtreeview.h"
#include "program/workview/captionview.h"
#include "platform/ui/tests/modal.h"
#include "program/workview/workpage.h"
#include "program/shell/elementkinds.h"

#include <QApplication>
#include <QDialog>
#include <QContextMenuEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <map>

namespace {

// Drives the element tree of the main window against the demo book and compares three views of the
// same element: the tree item, the node in the registry and the record in the book. A test shows a
// kind by its view command, selects an item, acts on it by a method, a key or a menu, and then
// checks the outcome. Names go in through the in-place editor, menus are answered by a hook, and
// message boxes are collected in m_messages. Items do not last over a refresh or a closed branch,
// so tests keep ids and look items up again by them.
class ElementTree : public WorkViewTest {
protected:
    // Looks one level down, by the exact label, and takes the first match. A missing item is
    // recorded as a failure without stopping the test; the root comes back instead of null so that
    // the caller can go on using the result.
    QTreeWidgetItem* Child(CComTreeView* tree, QTreeWidgetItem* parent, const QString& text)
    {
        for (int k = 0; k < parent->childCount(); ++k)
            if (parent->child(k)->text(0) == text)
                return parent->child(k);
        ADD_FAILURE() << "no item " << text.toStdString() << " under " << parent->text(0).toStdString();
        return tree->Root();
    }
    // The book's favourites folders of a kind (0 documents, 1 reports) by id.
    static std::map<long, QString> FavouritesInBook(long kind)
    {
        // The query hands its rows to the override, which files them by ID. The map comes back by
        // value, so a call shows the book as it is at that moment; indexing it with an id that is
        // not there gives an empty name, which then fails a comparison with the expected one.
        struct Rows : DBC_FAVORITES_QUERY {
            std::map<long, QString> names;
            void OnRow(const FAVORITES_INFO& row) override { names[row.ID] = row.Name; }
        } rows;
        EXPECT_TRUE(rows.QueryFolders(kind));
        return rows.names;
    }
    // Types a name into the open in-place editor and presses Enter.
    void Type(CComTreeView* tree, const QString& text)
    {
        // The pump before the search lets an editor that is still pending open; the one after
        // Enter lets the rename or the creation finish before the caller looks at the tree or the
        // book.
        Pump();
        auto* edit = tree->findChild<QLineEdit*>();
        // A fatal assertion in a helper leaves just the helper: the test itself goes on after a
        // missing editor, and its own checks on the name or the id then fail too.
        ASSERT_NE(edit, nullptr) << "no editor is open";
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        Pump();
    }
    // Shows the kind with the work area's module written from the text.
    CComTreeView* ShowWithModule(UINT command, const QString& name, const QByteArray& text)
    {
        const QString module = TestFolder() + QLatin1Char('/') + name;
        QFile f(module);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Closing writes out what the file object still buffers, so the script is complete on disk
        // before Show has the work area ask for it.
        f.close();
        // The hook is in force just while Show runs. It has to be set before, because the path is
        // asked for during the showing, and it is taken away after, so that a later showing does
        // not pick up this script.
        CWorkArea::WorkareaModuleHook() = [module] { return module; };
        CComTreeView* tree = Show(command);
        CWorkArea::WorkareaModuleHook() = nullptr;
        return tree;
    }
    // The module's variable Log, emptied.
    static QString TakeLog()
    {
        // The value is fetched before the variable is emptied, so two calls in a row return
        // separate stretches of the log: what was written up to the first, then what came after
        // it.
        CWorkArea* area = extGetWorkArea();
        COleVariant v;
        area->CalcFormula(QStringLiteral("Log"), v);
        area->CalcExpression(QStringLiteral("Log = \"\""));
        // The variant is converted in place. A variable that the script never assigned is Empty
        // and converts to an empty string; a value that cannot be converted gives an empty string
        // as well.
        return SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR)) ? BstrToQString(v.bstrVal) : QString();
    }
    // Pop-up menus answer with the entry `choose` (0: none), triggered; `offered` gets the entries
    // shown, by command with their texts.
    static void AnswerMenus(std::map<UINT, QString>& offered, const UINT& choose)
    {
        // Both arguments are captured by reference: a test sets `choose` before each right click
        // and reads `offered` after it, with the hook installed once.
        AfxSetPopupMenuHook([&offered, &choose](QMenu* menu, QPoint) -> QAction* {
            offered.clear();
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                // Entries without a command, such as separators, are left out. Submenus are not
                // entered, so the map holds the top level of the menu.
                if (AfxActionId(a))
                    offered[AfxActionId(a)] = a->text();
                // `choose` is tested for 0 first, since 0 is also what an entry without a command
                // reports; without the test, "choose nothing" would pick a separator.
                if (choose && AfxActionId(a) == choose)
                    chosen = a;
            }
            if (chosen)
                chosen->trigger();
            return chosen;
        });
    }
    static QString AgentName(long id)
    {
        // Reads the record anew from the book, not from the tree or the registry. An agent that
        // cannot be loaded gives an empty string, which the tests use as the sign that it was
        // deleted.
        FULL_AGENT_INFO info;
        info.ID = id;
        return info.DB_Load() == LoadResultLoaded ? QString(info.Name) : QString();
    }
};

TEST_F(ElementTree, FillsLevelsWhenOpenedAndReleasesThemWhenClosed)
{
    CComTreeView* tree = Show(ID_VIEW_ACCOUNTS);
    QTreeWidgetItem* root = tree->Root();
    ASSERT_EQ(root->childCount(), 1); // one chart of accounts, opened for the administrator
    QTreeWidgetItem* plan = root->child(0);
    EXPECT_TRUE(plan->isExpanded());
    ASSERT_GT(plan->childCount(), 5);
    QTreeWidgetItem* parent = nullptr;
    // Takes the first account of the chart that announces children. The indicator is asked because
    // a closed branch has no child items yet: its childCount is 0 whether or not the book has
    // accounts below it.
    for (int k = 0; k < plan->childCount() && !parent; ++k)
        if (plan->child(k)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
            parent = plan->child(k);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->childCount(), 0); // nothing read below until it opens
    parent->setExpanded(true);
    ASSERT_GT(parent->childCount(), 0);
    // The id is kept because closing the branch removes the item; the check after the closing can
    // then still ask the registry for the account.
    const long child = tree->ItemId(parent->child(0));
    EXPECT_NE(CElementRegistry::FindNode(etAccount, child), nullptr);
    // A path runs from the item upwards: index 0 is the account itself, 1 the account above it and
    // 2 the chart. Code that walks a path must not expect the chart first.
    EXPECT_EQ(tree->CollectTreePath(parent->child(0)).GetAt(0), DWORD(child));
    EXPECT_EQ(tree->CollectTreePath(parent->child(0)).GetAt(2), DWORD(tree->ItemId(plan)));
    // Closing undoes both halves of the opening: the child items go, and the registry lets go of
    // their nodes. The next opening therefore has to fill the level again.
    parent->setExpanded(false);
    EXPECT_EQ(parent->childCount(), 0);
    EXPECT_EQ(CElementRegistry::FindNode(etAccount, child), nullptr);
    // The label is the code and the name.
    EXPECT_TRUE(parent->text(0).contains(QLatin1Char(' ')));
}

// The branches the user opens are open again at the next start on the book, and one she closed
// again stays closed.
TEST_F(ElementTree, OpenedBranchesAreKeptAcrossARestart)
{
    CComTreeView* tree = Show(ID_VIEW_ACCOUNTS);
    // Collects the children that can be opened, by their indicator and not by their child count,
    // which is 0 for a branch still closed.
    const auto parentsOf = [](QTreeWidgetItem* item) {
        std::vector<QTreeWidgetItem*> parents;
        for (int k = 0; k < item->childCount(); ++k)
            if (item->child(k)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
                parents.push_back(item->child(k));
        return parents;
    };
    ASSERT_EQ(tree->Root()->childCount(), 1);
    const long plan = tree->ItemId(tree->Root()->child(0));
    std::vector<QTreeWidgetItem*> parents = parentsOf(tree->Root()->child(0));
    ASSERT_GE(parents.size(), 2u);
    // Only ids survive Stop, so the two branches are remembered by id: the first stays open, the
    // second is opened and closed again.
    const long opened = tree->ItemId(parents[0]), reclosed = tree->ItemId(parents[1]);
    tree->setFocus();
    tree->setCurrentItem(parents[0]);
    // The arrow keys open and close the branch as the user would: Right opens the current item,
    // Left closes it. The item has to be made current first, since the keys act on that one.
    QTest::keyClick(tree, Qt::Key_Right);
    tree->setCurrentItem(parents[1]);
    QTest::keyClick(tree, Qt::Key_Right);
    ASSERT_TRUE(parents[1]->isExpanded());
    QTest::keyClick(tree, Qt::Key_Left);
    ASSERT_TRUE(parents[0]->isExpanded());
    ASSERT_FALSE(parents[1]->isExpanded());

    Stop();
    tree = Show(ID_VIEW_ACCOUNTS);
    // FindChild searches the children of one item by id, so the way down is taken step by step:
    // first the chart under the root, then the two branches under the chart.
    QTreeWidgetItem* planItem = tree->FindChild(tree->Root(), plan);
    ASSERT_NE(planItem, nullptr);
    QTreeWidgetItem* openedItem = tree->FindChild(planItem, opened);
    QTreeWidgetItem* reclosedItem = tree->FindChild(planItem, reclosed);
    ASSERT_TRUE(openedItem && reclosedItem);
    EXPECT_TRUE(openedItem->isExpanded());
    // A branch marked as open but never filled would pass the check before this one; the child
    // count shows that its level was read as well.
    EXPECT_GT(openedItem->childCount(), 0);
    EXPECT_FALSE(reclosedItem->isExpanded());
    EXPECT_EQ(reclosedItem->childCount(), 0);
}

TEST_F(ElementTree, TheTemplatesViewShowsGroupsAndTheirTemplates)
{
    CComTreeView* tree = Show(ID_VIEW_TEMPLATES);
    // Type 0 makes a group and type 1 a template; the first argument is the id of the parent, 0
    // for the top level. The group comes first because the template needs its id.
    const long group = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 0, QStringLiteral("Торговля"), GUID_NULL);
    const long sale = SHORT_TEMPLATE_INFO::DB_CreateNew(group, 1, QStringLiteral("Реализация товаров"), GUID_NULL);
    ASSERT_TRUE(group && sale);
    // The two records were written straight to the book, past the tree, so the tree has to read
    // its level again to show them.
    tree->Refresh();
    QTreeWidgetItem* groupItem = Child(tree, tree->Root(), QStringLiteral("Торговля"));
    EXPECT_EQ(groupItem->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    groupItem->setExpanded(true);
    ASSERT_EQ(groupItem->childCount(), 1);
    EXPECT_EQ(tree->ItemId(groupItem->child(0)), sale);
    // The template goes before the group that holds it; && keeps that order and skips the group
    // when the template could not be deleted.
    EXPECT_TRUE(DB_Template_Delete(sale) && DB_Template_Delete(group));
}

// A user makes a template group and a template in it from the tree's menu (Создать), naming
// each in place; the book holds them with their types.
TEST_F(ElementTree, TemplatesAndTheirGroupsAreMadeFromTheMenu)
{
    CComTreeView* tree = Show(ID_VIEW_TEMPLATES);
    UINT choose = 0;
    std::vector<UINT> offered;
    // Unlike AnswerMenus this hook goes into submenus, because the entries for new elements lie in
    // one. The ids seen are kept in the order of the menu, so a test can search them for a command
    // it does not know beforehand.
    AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        offered.clear();
        QAction* chosen = nullptr;
        // The walk calls itself for a submenu, which needs a named function object; a lambda held
        // in an auto variable could not refer to itself.
        std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->menu())
                    walk(a->menu());
                else if (AfxActionId(a))
                    offered.push_back(AfxActionId(a));
                // A disabled entry is listed in `offered` but never chosen, so a command that is
                // greyed out makes nothing and the test fails on the missing editor.
                if (!a->menu() && AfxActionId(a) == choose && a->isEnabled())
                    chosen = a;
            }
        };
        walk(menu);
        if (chosen)
            chosen->trigger();
        return chosen;
    });
    // One round through the menu: select the item, send the context menu event to its centre, let
    // the hook trigger the command, and type the name into the editor that opens. The new element
    // is current afterwards, so its id is the result; 0 means that nothing was made.
    const auto create = [&](QTreeWidgetItem* on, UINT command, const QString& name) {
        tree->setCurrentItem(on);
        choose = command;
        const QRect at = tree->visualItemRect(on);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at.center(), tree->viewport()->mapToGlobal(at.center()));
        QApplication::sendEvent(tree->viewport(), &event);
        Type(tree, name);
        return tree->ItemId(tree->currentItem());
    };
    const long group = create(tree->Root(), ID_NEW_GROUP, QStringLiteral("Склад"));
    ASSERT_NE(group, 0) << "the group entry of the menu made nothing";
    QTreeWidgetItem* groupItem = tree->currentItem();
    // The template's command is searched among the entries just offered: any id in the range for
    // new elements that is not the group's. `offered` still holds the menu of the first round, as
    // the second has not been opened yet.
    const auto templateCommand = std::ranges::find_if(offered, [](UINT id) {
        return id != ID_NEW_GROUP && id >= ID_NEW_ELEMENT_FIRST && id <= ID_NEW_ELEMENT_LAST;
    });
    ASSERT_NE(templateCommand, offered.end()) << "no entry for a template";
    const long made = create(groupItem, *templateCommand, QStringLiteral("Оприходование"));
    ASSERT_NE(made, 0);
    EXPECT_EQ(tree->currentItem()->parent(), groupItem);
    // Loads the record by its id and gives type and name as a pair, so one comparison covers both.
    // The book is asked and not the tree, which could show a name that was never saved.
    const auto stored = [](long id) {
        FULL_TEMPLATE_INFO info;
        info.ID = id;
        EXPECT_EQ(info.DB_Load(), LoadResultLoaded);
        return std::pair{int(info.Type), QString(info.Name)};
    };
    EXPECT_EQ(stored(group), (std::pair{0, QStringLiteral("Склад")}));
    EXPECT_EQ(stored(made), (std::pair{1, QStringLiteral("Оприходование")}));
    AfxSetPopupMenuHook(nullptr);
    EXPECT_TRUE(DB_Template_Delete(made) && DB_Template_Delete(group));
}

// Ctrl+F in the tree runs the find of the tree's kind unless the work area's script takes it
// over; the find's go-to selects the element in the tree. The favourites have no find.
TEST_F(ElementTree, CtrlFFindsInTheKindShownUnlessTheScriptTakesItOver)
{
    const QString module = TestFolder() + QStringLiteral("/findevents.vbs");
    QFile f(module);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Keep is Empty until a test assigns it, and Empty counts as False: at first the script notes
    // the find and lets it pass. Setting Keep to True makes the same handler lock it.
    f.write("Dim Asked, Keep\n"
            "Sub Workarea_OnFindElement(Kind, Lock): Asked = Asked & Kind & \";\": Lock = Keep: End Sub\n");
    f.close();
    CWorkArea::WorkareaModuleHook() = [module] { return module; };
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    CWorkArea::WorkareaModuleHook() = nullptr;
    QTreeWidgetItem* buyers = Child(tree, tree->Root(), QStringLiteral("Покупатели"));
    buyers->setExpanded(true);
    ASSERT_GT(buyers->childCount(), 0);
    const long target = tree->ItemId(buyers->child(0));
    // The group is closed again so that the target has no item when the find runs; the go-to has
    // to open the way to it, not merely select what is already there.
    buyers->setExpanded(false);
    std::vector<long> finds;
    // Stands in for the find dialog: it notes the kind and at once goes to the target, as if the
    // user had found it there. The path comes from the book, since the tree holds no item for it
    // at this moment.
    extRegisterArea<CDocumentFactories>().findElements = [&](long kind, long analyticNo, auto goTo) {
        finds.push_back(kind);
        EXPECT_EQ(analyticNo, 0);
        CTreePath path;
        ASSERT_TRUE(iDBCollectPath(target, etAgent, path));
        goTo(path);
    };
    const auto asked = [] {
        COleVariant v;
        extGetWorkArea()->CalcFormula(QStringLiteral("Asked"), v);
        return SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR)) ? BstrToQString(v.bstrVal) : QString();
    };
    tree->setCurrentItem(tree->Root());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(finds, std::vector<long>{etAgent});
    EXPECT_EQ(tree->ItemId(tree->currentItem()), target);
    EXPECT_EQ(asked(), QStringLiteral("3;")) << "the script hears of it first (Kind = type + 1)";
    // The script locks: no find.
    extGetWorkArea()->CalcExpression(QStringLiteral("Keep = True"));
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    Pump();
    // The locked find is told by the count staying at 1. It is checked again for the favourites
    // below, after the lock was taken off, so there the lock cannot be the reason.
    EXPECT_EQ(finds.size(), 1u);
    extGetWorkArea()->CalcExpression(QStringLiteral("Keep = False"));
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_FAVORITES, 0);
    Pump();
    EXPECT_FALSE(tree->CanFind());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(finds.size(), 1u);
}

TEST_F(ElementTree, AnnouncesOnlyTheSelectionThatSettled)
{
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    // The selection made by the showing itself is announced with a delay. It has to be over before
    // the listener is set, or its announcement would be counted with those of the test.
    WaitAnnounced(tree);
    std::vector<long> hints;
    std::vector<long> announced;
    // The closing book in TearDown still sends updates: the listener must not outlive the lists.
    struct Unhook {
        CComTreeView* tree;
        ~Unhook() { tree->onUpdate = nullptr; }
    } unhook{tree};
    tree->onUpdate = [&](long hint, const CUpdateHint* data) {
        hints.push_back(hint);
        if (hint == HINT_SELECTION)
            announced.push_back(data->value);
    };
    QTreeWidgetItem* root = tree->Root();
    ASSERT_GE(root->childCount(), 3);
    // Three selections follow one another without a pause. Each sends the "changing" hint at once,
    // while the announcement waits: right after them there are three hints and no announcement,
    // and after the wait one, for the third item.
    tree->setCurrentItem(root->child(0));
    tree->setCurrentItem(root->child(1));
    tree->setCurrentItem(root->child(2));
    EXPECT_EQ(hints, (std::vector<long>{HINT_SELECTION_CHANGING, HINT_SELECTION_CHANGING, HINT_SELECTION_CHANGING}));
    EXPECT_TRUE(announced.empty());
    WaitAnnounced(tree);
    // The vector has a single entry: the first two selections were overtaken and are not announced
    // later either.
    EXPECT_EQ(announced, std::vector<long>{tree->ItemId(root->child(2))});
    EXPECT_EQ(tree->LastAnnounced().elementType, long(etAgent));
    EXPECT_EQ(tree->LastAnnounced().path.GetAt(0), DWORD(announced[0]));
}

TEST_F(ElementTree, RenamesInPlaceAndCreatesUnderAGroup)
{
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    QTreeWidgetItem* buyers = Child(tree, tree->Root(), QStringLiteral("Покупатели"));
    tree->setCurrentItem(buyers);
    // NewElement puts in a placeholder item and opens its editor; nothing is in the book yet. Type
    // confirms the name, after which the placeholder is gone and the current item carries the id
    // of the stored agent.
    ASSERT_TRUE(tree->NewElement(ID_NEW_COMPANY));
    ASSERT_NE(tree->Placeholder(), nullptr);
    Type(tree, QStringLiteral("ООО «Новый покупатель»"));
    QTreeWidgetItem* made = tree->currentItem();
    const long id = tree->ItemId(made);
    ASSERT_NE(id, 0);
    EXPECT_EQ(tree->Placeholder(), nullptr);
    EXPECT_EQ(made->parent(), buyers);
    EXPECT_EQ(AgentName(id), QStringLiteral("ООО «Новый покупатель»"));
    EXPECT_EQ(CElementRegistry::FindNode(etAgent, id)->m_type, 1);
    EXPECT_TRUE(tree->LastAnnounced().flag);

    tree->Rename();
    Type(tree, QStringLiteral("ООО «Покупатель»"));
    EXPECT_EQ(AgentName(id), QStringLiteral("ООО «Покупатель»"));
    EXPECT_EQ(made->text(0), QStringLiteral("ООО «Покупатель»"));

    // An empty name is refused with its message and changes nothing.
    tree->Rename();
    Type(tree, QString());
    // value(0) gives an empty text when no message came, so a missing refusal fails the comparison
    // instead of reading past the end of the list.
    EXPECT_EQ(m_messages.value(0), QStringLiteral("Имя элемента не может быть пустым"));
    EXPECT_EQ(AgentName(id), QStringLiteral("ООО «Покупатель»"));

    // Delete asks first; Cancel keeps it.
    m_answers = {IDCANCEL};
    tree->Delete();
    EXPECT_EQ(AgentName(id), QStringLiteral("ООО «Покупатель»"));
    tree->Delete();
    EXPECT_TRUE(AgentName(id).isEmpty());
    // After the deletion the selection goes to the parent, so the commands have a valid item to
    // act on.
    EXPECT_EQ(tree->currentItem(), buyers);
    EXPECT_EQ(CElementRegistry::FindNode(etAgent, id), nullptr);
}

// The work area's script hears what the tree does to elements and may keep one from deletion.
TEST_F(ElementTree, TellsTheWorkAreaScriptAndHonoursItsVeto)
{
    CComTreeView* tree =
        ShowWithModule(ID_VIEW_AGENTS, QStringLiteral("treeevents.vbs"),
                       "Dim Log, Keep\n"
                       "Sub Workarea_AfterCreate(Kind, ID): Log = Log & \"new \" & Kind & \";\": End Sub\n"
                       "Sub Workarea_OnChanged(Kind, ID): Log = Log & \"changed \" & Kind & \";\": End Sub\n"
                       "Sub Workarea_CanDelete(Kind, ID, Lock): Log = Log & \"ask;\": Lock = Keep: End Sub\n"
                       "Sub Workarea_AfterDelete(Kind, ID): Log = Log & \"gone;\": End Sub\n");
    CWorkArea* area = extGetWorkArea();
    tree->setCurrentItem(Child(tree, tree->Root(), QStringLiteral("Покупатели")));
    ASSERT_TRUE(tree->NewElement(ID_NEW_COMPANY));
    Type(tree, QStringLiteral("ООО «Событие»"));
    const long id = tree->ItemId(tree->currentItem());
    ASSERT_NE(id, 0);
    tree->Rename();
    Type(tree, QStringLiteral("ООО «Событие-2»"));
    // Creating logs only "new" and renaming only "changed": the first naming of an element is not
    // also reported as a change. 3 is the script's kind of agents, one more than the element type.
    EXPECT_EQ(TakeLog(), QStringLiteral("new 3;changed 3;"));

    area->CalcExpression(QStringLiteral("Keep = True"));
    tree->Delete();
    EXPECT_EQ(AgentName(id), QStringLiteral("ООО «Событие-2»"));
    area->CalcExpression(QStringLiteral("Keep = False"));
    tree->Delete();
    EXPECT_TRUE(AgentName(id).isEmpty());
    // The first "ask" belongs to the deletion that was locked and has no "gone" after it; the
    // second is followed by the deletion. The creation and the rename are missing because TakeLog
    // emptied the variable before.
    EXPECT_EQ(TakeLog(), QStringLiteral("ask;ask;gone;"));
}

// A misc element's sheet confirmed with OK tells the work area's script, whether it wrote or not.
TEST_F(ElementTree, AMiscSheetConfirmedTellsTheWorkAreaScript)
{
    CComTreeView* tree = ShowWithModule(
        ID_VIEW_AGENTS, QStringLiteral("miscevents.vbs"),
        "Dim Log\nSub Workarea_OnChanged(Kind, ID): Log = Log & \"changed \" & Kind & \" \" & ID & \";\": End Sub\n");
    // The type has to be in the book before its item: the item takes the type's MscNo and is
    // created under the type's ID.
    SHORT_MISC_INFO type;
    type.Type = SHORT_MISC_INFO::kAnalyticType;
    type.Name = QStringLiteral("Проекты");
    ASSERT_TRUE(type.DB_CreateNew(0, GUID_NULL));
    SHORT_MISC_INFO item;
    item.Type = SHORT_MISC_INFO::kItem;
    item.Name = QStringLiteral("Мост");
    item.MscNo = type.MscNo;
    ASSERT_TRUE(item.DB_CreateNew(type.ID, GUID_NULL));
    RegisterElementSheets();
    extGetAppData()->m_dwOptions |= 2; // names are edited in the sheet too
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_MISC, 0);
    Pump();
    QTreeWidgetItem* types = Child(tree, tree->Root(), QStringLiteral("Проекты"));
    types->setExpanded(true);
    tree->setCurrentItem(Child(tree, types, QStringLiteral("Мост")));
    ASSERT_EQ(tree->ItemId(tree->currentItem()), item.ID);
    // The first pass confirms the sheet untouched, the second after a change of the name. The
    // order matters, since the edit is found by its text "Мост", which the renaming replaces.
    for (bool rename : {false, true}) {
        // The work is handed over before the key is pressed, because the sheet is modal: the key
        // press returns only once the sheet has closed.
        whileModal([rename] {
            auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_NE(sheet, nullptr);
            if (rename)
                for (QLineEdit* edit : sheet->GetSafeHwnd()->findChildren<QLineEdit*>())
                    if (edit->text() == QStringLiteral("Мост") && edit->isVisible()) {
                        edit->setText(QStringLiteral("Мост-2"));
                        // setText clears the modified mark of a QLineEdit, which typing would have
                        // set. It is set by hand so that the field looks edited by the user.
                        edit->setModified(true);
                    }
            sheet->PressButton(IDOK);
        });
        QTest::keyClick(tree, Qt::Key_Return, Qt::AltModifier);
        // One entry in each pass: TakeLog empties the variable, so the second pass cannot succeed
        // on what the first has logged. 5 is the kind the script gets for misc elements.
        EXPECT_EQ(TakeLog(), QStringLiteral("changed 5 %1;").arg(item.ID)) << "renamed: " << rename;
    }
}

// Properties (Alt+Enter) of the selected element: the work area's script may take them over,
// else the sheet of the element's kind opens on it.
TEST_F(ElementTree, PropertiesAskTheWorkAreaScriptFirst)
{
    const QString module = TestFolder() + QStringLiteral("/treeprops.vbs");
    QFile f(module);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Dim Keep, Asked\n"
            "Sub Workarea_OnProperties(Kind, ID, Lock): Asked = Kind & \" \" & ID: Lock = Keep: End Sub\n");
    f.close();
    CWorkArea::WorkareaModuleHook() = [module] { return module; };
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    CWorkArea::WorkareaModuleHook() = nullptr;
    CWorkArea* area = extGetWorkArea();
    // A reference to the registered handler, so the assignment below replaces it for the whole
    // program. The copy in `kept` is put back at the end, or the following tests would get this
    // stub instead of a sheet.
    auto& sheets = extRegisterElementKind(etAgent).properties;
    const auto kept = sheets;
    long shown = 0;
    sheets = [&shown](long id) {
        shown = id;
        return true;
    };
    tree->setCurrentItem(Child(tree, tree->Root(), QStringLiteral("Покупатели")));
    const long id = tree->ItemId(tree->currentItem());
    ASSERT_TRUE(tree->CanShowProperties());
    area->CalcExpression(QStringLiteral("Keep = True"));
    // With the script's lock on, the key must not reach the handler: `shown` keeps its 0. The same
    // key with the lock off brings the id, which proves that the key does lead there.
    QTest::keyClick(tree, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(shown, 0) << "the script took it over";
    area->CalcExpression(QStringLiteral("Keep = False"));
    QTest::keyClick(tree, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(shown, id);
    COleVariant asked;
    area->CalcFormula(QStringLiteral("Asked"), asked);
    ASSERT_TRUE(SUCCEEDED(VariantChangeType(&asked, &asked, 0, VT_BSTR)));
    EXPECT_EQ(BstrToQString(asked.bstrVal), QStringLiteral("3 %1").arg(id)) << "the script's kind of agents";
    tree->setCurrentItem(tree->Root());
    EXPECT_FALSE(tree->CanShowProperties()) << "the root is no element";
    sheets = kept;
}

// The tree's menu offers the access to all elements of its kind to an administrator in design
// mode only, and the entry runs the administration's command for the kind the tree shows.
TEST_F(ElementTree, OffersTheAccessToAllElementsOfItsKindInDesignMode)
{
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    long accessKind = -1;
    // The command is given a handler that notes which kind the frame shows at that moment, so the
    // test sees whether the entry works on the tree's kind without opening an access dialog.
    extRegisterShellCommand(ID_ALL_ELEMENTS_ACCESS,
                            {[&accessKind] { accessKind = ElementCommandToType(extGetMainFrame()->GetCurrentView()); },
                             {}});
    std::map<UINT, QString> offered;
    UINT choose = 0;
    AnswerMenus(offered, choose);
    // Tells whether the entry was in the menu. `offered` is emptied first, so that a click which
    // opens no menu does not answer with the entries of the one before.
    const auto rightClick = [&](UINT command) {
        choose = command;
        offered.clear();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), tree->viewport()->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(tree->viewport(), &event);
        return offered.count(ID_ALL_ELEMENTS_ACCESS) == 1;
    };
    tree->setCurrentItem(Child(tree, tree->Root(), QStringLiteral("Покупатели")));
    ASSERT_TRUE(extIsAdminMode());
    EXPECT_FALSE(rightClick(0)) << "outside design mode";
    EXPECT_FALSE(offered.empty()) << "the menu was shown";
    extGetAppData()->m_bDesignMode = true;
    EXPECT_TRUE(rightClick(ID_ALL_ELEMENTS_ACCESS));
    EXPECT_EQ(accessKind, long(etAgent));
    // The design mode stays on while the administrator's bit is taken away, so the missing entry
    // can only come from the user's standing.
    extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
    EXPECT_FALSE(rightClick(0)) << "a user who is no administrator";
}

TEST_F(ElementTree, AnAccountNeedsACodeAndANameOrSaysWhy)
{
    CComTreeView* tree = Show(ID_VIEW_ACCOUNTS);
    QTreeWidgetItem* plan = tree->Root()->child(0);
    tree->setCurrentItem(plan);
    const int before = plan->childCount();
    ASSERT_TRUE(tree->NewElement(ID_NEW_ACCOUNT));
    // A name without a space cannot be split into a code and a name. The account is refused with
    // one message, the placeholder goes, and the selection returns to the chart from which the
    // command was given.
    Type(tree, QStringLiteral("Безкода"));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("через пробел")));
    EXPECT_EQ(tree->Placeholder(), nullptr);
    EXPECT_EQ(plan->childCount(), before);
    EXPECT_EQ(tree->currentItem(), plan);

    ASSERT_TRUE(tree->NewElement(ID_NEW_ACCOUNT));
    // The text is cut at the first run of spaces after trimming: "  998   Прочие расчеты " gives
    // the code "998" and the name "Прочие расчеты", whose inner space stays. The label joins the
    // two with a single space again.
    Type(tree, QStringLiteral("  998   Прочие расчеты "));
    EXPECT_EQ(m_messages.size(), 1);
    const long id = tree->ItemId(tree->currentItem());
    ASSERT_NE(id, 0);
    FULL_ACCOUNT_INFO account;
    account.ID = id;
    ASSERT_EQ(account.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(QString(account.Code), QStringLiteral("998"));
    EXPECT_EQ(QString(account.Name), QStringLiteral("Прочие расчеты"));
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("998 Прочие расчеты"));
}

TEST_F(ElementTree, AUserWhoIsNoAdministratorWorksInTheOneChart)
{
    CComTreeView* tree = Show(ID_VIEW_ACCOUNTS);
    // Id, label and number of sections are noted while the user is still an administrator and the
    // chart has an item of its own. After the switch the root stands for it, and these values show
    // that it is the same chart.
    const long plan = tree->ItemId(tree->Root()->child(0));
    const QString label = tree->Root()->child(0)->text(0);
    const int sections = tree->Root()->child(0)->childCount();
    CIDataSource* ds = extGetIDataSource();
    ds->Mode &= ~DWORD(CIDataSource::ModeAdmin);
    extGetAcl().EnableElement(etAccount, 0, aclVisible | acl0002);
    extGetAcl().EnableElement(etAccount, plan, aclPlanOpen);
    // The rights are set before the switch because the switch builds the tree anew; changing them
    // alone would leave the administrator's tree standing.
    tree->SwitchKind(ID_VIEW_ACCOUNTS, QStringLiteral("План счетов"));
    EXPECT_EQ(tree->DefaultPlan(), plan);
    EXPECT_EQ(tree->Root()->text(0), label);
    EXPECT_EQ(tree->Root()->childCount(), sections); // the chart's sections right under the root
    QTreeWidgetItem* section = tree->Root()->child(1);
    const CTreePath path = tree->CollectTreePath(section);
    // The path still has two entries, the section and the chart, although the chart has no item
    // now: the root adds its id. Code that uses paths therefore works the same for both kinds of
    // user.
    ASSERT_EQ(path.GetSize(), 2);
    EXPECT_EQ(long(path.GetAt(1)), plan);
    tree->setCurrentItem(tree->Root());
    tree->AnnounceNow();
    EXPECT_EQ(tree->LastAnnounced().value, plan);
    // Navigation finds an account below the chart that the root stands for.
    CTreePath where;
    // This path comes from the book and names the chart too. SelectPath has to match that step
    // with the root, since no child of the root carries the chart's id.
    ASSERT_TRUE(iDBCollectPath(tree->ItemId(section), etAccount, where));
    EXPECT_TRUE(tree->SelectPath(where));
    EXPECT_EQ(tree->currentItem(), section);
    ds->Mode |= CIDataSource::ModeAdmin;
    extGetAcl().Clear();
}

TEST_F(ElementTree, RefusesNewElementsNineLevelsDownAndInsideShortcuts)
{
    CComTreeView* tree = Show(ID_VIEW_ENTITIES);
    QTreeWidgetItem* item = tree->Root();
    // Eight levels of groups accept children; the ninth refuses.
    for (int level = 1; level <= 9; ++level) {
        // The pass for level n creates under the group of level n - 1, starting at the root. After
        // nine passes `item` is the ninth group, and the tenth creation, inside it, is the one
        // refused.
        tree->setCurrentItem(item);
        ASSERT_TRUE(tree->NewElement(ID_NEW_GROUP)) << "level " << level;
        Type(tree, QStringLiteral("Уровень %1").arg(level));
        // The new group is taken from the selection as the parent for the next pass; its id is
        // checked so that a creation that failed does not go on at the same level unnoticed.
        item = tree->currentItem();
        ASSERT_NE(tree->ItemId(item), 0);
    }
    tree->setCurrentItem(item);
    EXPECT_FALSE(tree->NewElement(ID_NEW_GROUP));
    EXPECT_EQ(m_messages.value(0), QStringLiteral("Невозможно создать элемент.\nСлишком большая вложенность уровней."));
}

TEST_F(ElementTree, MovesByCutAndPasteAndLinksByShortcut)
{
    CComTreeView* tree = Show(ID_VIEW_ENTITIES);
    QTreeWidgetItem* materials = Child(tree, tree->Root(), QStringLiteral("Материалы"));
    QTreeWidgetItem* goods = Child(tree, tree->Root(), QStringLiteral("Товары"));
    materials->setExpanded(true);
    QTreeWidgetItem* paint = Child(tree, materials, QStringLiteral("Краска эмаль ПФ-115, белая"));
    // The ids are taken before the paste, which renews items of the tree; afterwards the goods and
    // the materials are looked up again instead of using the old pointers.
    const long paintId = tree->ItemId(paint);
    const long goodsId = tree->ItemId(goods);

    // Paste is not offered inside the cut subtree.
    tree->setCurrentItem(paint);
    tree->Cut();
    EXPECT_EQ(tree->CutItem(), paint);
    EXPECT_FALSE(tree->CanPaste());
    tree->setCurrentItem(goods);
    ASSERT_TRUE(tree->CanPaste());
    tree->Paste();
    EXPECT_EQ(tree->CutItem(), nullptr);
    ASSERT_TRUE(iDBTreeChildPresent(etEntity, paintId, goodsId));
    // After the paste the target is current, so its fresh item is taken from the selection and
    // checked by its id.
    goods = tree->currentItem();
    EXPECT_EQ(tree->ItemId(goods), goodsId);
    EXPECT_NE(tree->FindChild(goods, paintId), nullptr);
    materials = Child(tree, tree->Root(), QStringLiteral("Материалы"));
    EXPECT_EQ(tree->FindChild(materials, paintId), nullptr);

    // A shortcut of it back in the materials, marked as one.
    tree->setCurrentItem(tree->FindChild(goods, paintId));
    tree->Copy();
    tree->setCurrentItem(materials);
    tree->PasteAs(CComTreeView::ID_PASTE_SHORTCUT);
    QTreeWidgetItem* link = tree->FindChild(materials, paintId);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(tree->IsShortcutItem(link));
    // The count covers all places of the element, its own and the shortcut: 2 here, and 1 again
    // once the shortcut is deleted.
    EXPECT_EQ(iDBTreeCountShortcut(etEntity, paintId), 2);
    // No element with shortcuts moves, and no shortcut is made of a shortcut.
    EXPECT_FALSE(tree->Move(tree->FindChild(goods, paintId), tree->Root()));
    EXPECT_EQ(m_messages.value(0), QStringLiteral("На этот элемент имеются ярлыки.\nТакой элемент перемещать нельзя."));
    EXPECT_FALSE(tree->MakeShortcut(link, goods));
    EXPECT_EQ(m_messages.value(1),
              QStringLiteral("Невозможно создать ярлык на ярлык.\nПопробуйте создайть ярлык на основной элемент."));
    EXPECT_FALSE(tree->CanDropOn(goods, link)); // nothing drops on a shortcut

    // Deleting the shortcut deletes only that place.
    tree->setCurrentItem(link);
    ASSERT_TRUE(tree->CanDelete());
    // Deleting acts on the place selected, not on the element: the paint remains in the goods, and
    // only the link under the materials goes.
    tree->Delete();
    EXPECT_EQ(iDBTreeCountShortcut(etEntity, paintId), 1);
    EXPECT_EQ(tree->FindChild(materials, paintId), nullptr);
    EXPECT_NE(tree->FindChild(goods, paintId), nullptr);
}

// The work area's script adds tasks of its own to an element's menu; a chosen task comes back
// to the script with its number, and a faulty description leaves one entry that says so.
TEST_F(ElementTree, TheScriptsTasksJoinTheMenuAndComeBackToIt)
{
    // The script writes its entries as "1:Act:1|1:Letter:2": a bar between entries, colons between
    // the parts, the text in the middle. KindID is 0 at the root, where the string stays empty.
    // Bad is Empty at first, which counts as False.
    CComTreeView* tree = ShowWithModule(ID_VIEW_AGENTS, QStringLiteral("tasks.vbs"),
                                        "Dim Log, Bad\n"
                                        "Sub Workarea_OnAllTasksMenu(Kind, KindID, MenuString)\n"
                                        " If Bad Then\n  MenuString = \"2:Fault:1\"\n"
                                        " ElseIf KindID <> 0 Then\n  MenuString = \"1:Act:1|1:Letter:2\"\n End If\n"
                                        "End Sub\n"
                                        "Sub Workarea_OnPopup(Command): Log = Log & Command & \";\": End Sub\n");
    CWorkArea* area = extGetWorkArea();
    std::map<UINT, QString> offered;
    UINT choose = 0;
    AnswerMenus(offered, choose);
    const auto rightClick = [&](QTreeWidgetItem* item, UINT command) {
        choose = command;
        const QPoint at = tree->visualItemRect(item).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
        Pump();
    };

    // The tasks appear as the commands 3001 and 3002. Choosing 3002 hands the script the number 2,
    // as its log shows, and not the menu's command id.
    rightClick(Child(tree, tree->Root(), QStringLiteral("Покупатели")), 3002);
    EXPECT_EQ(offered[3001], QStringLiteral("Act"));
    EXPECT_EQ(offered[3002], QStringLiteral("Letter"));
    EXPECT_EQ(TakeLog(), QStringLiteral("2;"));
    rightClick(tree->Root(), 0);
    EXPECT_EQ(offered.count(3001), 0u) << "the script offers nothing at the root";
    area->CalcExpression(QStringLiteral("Bad = True"));
    rightClick(Child(tree, tree->Root(), QStringLiteral("Покупатели")), 0);
    EXPECT_EQ(offered.count(3001), 0u);
    // The faulty string replaces the tasks by the single entry 3999. The menu still opens, so an
    // error in the script does not cost the user the other commands.
    EXPECT_EQ(offered[3999], QStringLiteral("<ошибка>"));
    AfxSetPopupMenuHook(nullptr);
}

// Moving a folder with more than ten folders inside shows the meter of the move in the frame's
// status bar while it runs and takes it away after.
TEST_F(ElementTree, ALongMoveByCutAndPasteShowsItsMeter)
{
    CComTreeView* tree = Show(ID_VIEW_FOLDERS);
    const long big = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Архив"), GUID_NULL);
    const long target = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Прошлые годы"), GUID_NULL);
    ASSERT_TRUE(big && target);
    // Eleven folders inside are one more than ten, which is enough for the move to open its meter;
    // with fewer the test would wait for a caption that never comes.
    for (int k = 0; k < 11; ++k)
        ASSERT_NE(SHORT_FOLDER_INFO::DB_CreateNew(big, 1, QStringLiteral("Год %1").arg(k), GUID_NULL), 0);
    tree->Refresh();
    extGetMainFrame()->widget()->show();
    Pump();
    QStatusBar* bar = extGetMainFrame()->mainWindow()->statusBar();
    // What the status bar shows at the moment the data library opens its meter.
    QStringList shown;
    CAccessHooks& hooks = extGetAccessHooks();
    const auto open = hooks.meterOpen;
    // The former hook is held by copy and called first, because it is what puts the meter into the
    // status bar; only then is there a label and a bar to look for.
    hooks.meterOpen = [&, open](const QString& caption, int range) {
        if (open)
            open(caption, range);
        // The caption counts just when a label shows it and a progress bar exists at the same
        // moment, so a plain status text does not pass for a meter.
        for (QLabel* label : bar->findChildren<QLabel*>())
            if (label->text() == caption && bar->findChild<QProgressBar*>())
                shown << caption;
    };
    tree->setCurrentItem(Child(tree, tree->Root(), QStringLiteral("Архив")));
    tree->Cut();
    tree->setCurrentItem(Child(tree, tree->Root(), QStringLiteral("Прошлые годы")));
    tree->Paste();
    // The former hook goes back before the checks, so a failed assertion cannot leave the test's
    // lambda, with its references to local variables, behind.
    hooks.meterOpen = open;
    ASSERT_TRUE(iDBTreeChildPresent(etFolder, big, target));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Перенос")});
    EXPECT_EQ(bar->findChild<QProgressBar*>(), nullptr);
}

// In the English interface the data library speaks English too: the meter of a long move says so.
TEST_F(ElementTree, InTheEnglishInterfaceALongMovesMeterIsEnglish)
{
    CComTreeView* tree = Show(ID_VIEW_FOLDERS);
    const long big = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Архив"), GUID_NULL);
    const long target = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Прошлые годы"), GUID_NULL);
    ASSERT_TRUE(big && target);
    for (int k = 0; k < 11; ++k)
        ASSERT_NE(SHORT_FOLDER_INFO::DB_CreateNew(big, 1, QStringLiteral("Год %1").arg(k), GUID_NULL), 0);
    tree->Refresh();
    const QString rll = QStringLiteral(ZEM_RLL_DIR);
    // The Russian texts are loaded again by a destructor, which also runs when an assertion ends
    // the test early; the tests that compare Russian messages depend on it.
    struct RussianAgain {
        QString rll;
        ~RussianAgain()
        {
            CResources::LoadLibraries(rll + QStringLiteral("/lngneu74.rll"), rll + QStringLiteral("/lngrus74.rll"));
        }
    } russianAgain{rll};
    ASSERT_TRUE(CResources::LoadLibraries(rll + QStringLiteral("/lngneu74.rll"), rll + QStringLiteral("/lngeng74.rll")));
    QStringList captions;
    CAccessHooks& hooks = extGetAccessHooks();
    const auto open = hooks.meterOpen;
    // Here the hook needs only the caption, which the data library chose before it called. The
    // former hook still runs, so the meter goes on as usual.
    hooks.meterOpen = [&, open](const QString& caption, int range) {
        captions << caption;
        if (open)
            open(caption, range);
    };
    tree->setCurrentItem(Child(tree, tree->Root(), QStringLiteral("Архив")));
    tree->Cut();
    tree->setCurrentItem(Child(tree, tree->Root(), QStringLiteral("Прошлые годы")));
    tree->Paste();
    hooks.meterOpen = open;
    ASSERT_TRUE(iDBTreeChildPresent(etFolder, big, target));
    EXPECT_EQ(captions, QStringList{QStringLiteral("Moving")});
}

// The meter of the data library's long tree operations (a move, shortcuts) follows their steps
// in the frame's status bar.
TEST_F(ElementTree, TheMeterOfTreeOperationsFollowsTheirSteps)
{
    Show(ID_VIEW_FOLDERS);
    extGetMainFrame()->widget()->show();
    Pump();
    QStatusBar* bar = extGetMainFrame()->mainWindow()->statusBar();
    // Gives the labels of the status bar only while a progress bar is there; without a meter the
    // list is empty whatever text the bar shows.
    const auto shown = [bar] {
        QStringList captions;
        if (bar->findChild<QProgressBar*>())
            for (QLabel* label : bar->findChildren<QLabel*>())
                captions << label->text();
        return captions;
    };
    for (const QString& caption : {QStringLiteral("Перенос"), QStringLiteral("Создание ярлыков")}) {
        // The meter is driven directly, without a move: 11 is its range, a step of 5 puts the bar
        // at 5, and Close removes the bar at once. Closing inside the loop lets the second caption
        // start from an empty status bar.
        CTreeMeter meter(caption, 11);
        meter.Step(5);
        EXPECT_TRUE(shown().contains(caption));
        ASSERT_NE(bar->findChild<QProgressBar*>(), nullptr);
        EXPECT_EQ(bar->findChild<QProgressBar*>()->value(), 5);
        meter.Close();
        EXPECT_EQ(bar->findChild<QProgressBar*>(), nullptr);
    }
}

// The own company (id 1) leads the agents' first level. An item takes nothing in: not by cut and
// paste, nor through the work area's MoveTo; both tell the user why once.
TEST_F(ElementTree, TheOwnCompanyLeadsAndAnItemTakesNothingIn)
{
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    ASSERT_GT(tree->Root()->childCount(), 1);
    EXPECT_EQ(tree->ItemId(tree->Root()->child(0)), 1);

    extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_ENTITIES, 0);
    Pump();
    tree = Page()->Tree();
    QTreeWidgetItem* materials = Child(tree, tree->Root(), QStringLiteral("Материалы"));
    materials->setExpanded(true);
    QTreeWidgetItem* paint = Child(tree, materials, QStringLiteral("Краска эмаль ПФ-115, белая"));
    // Looks for a second item beside the paint: type 0 is a group, which would take the paint in,
    // so the search wants a node with another type.
    QTreeWidgetItem* other = nullptr;
    for (int k = 0; k < materials->childCount() && !other; ++k)
        if (CNode* node = CElementRegistry::FindNode(etEntity, tree->ItemId(materials->child(k)));
            node && node->m_type != 0 && materials->child(k) != paint)
            other = materials->child(k);
    ASSERT_NE(other, nullptr);
    const long paintId = tree->ItemId(paint), otherId = tree->ItemId(other);
    const QString refusal = QStringLiteral("Невозможно поместить элемент внутрь объекта учета.");

    tree->setCurrentItem(paint);
    tree->Cut();
    tree->setCurrentItem(other);
    // Paste is still offered on an item; the refusal with its message comes when it is carried
    // out. The command's state alone therefore does not tell that a move will succeed.
    ASSERT_TRUE(tree->CanPaste());
    tree->Paste();
    EXPECT_FALSE(iDBTreeChildPresent(etEntity, paintId, otherId));
    EXPECT_EQ(m_messages, QStringList{refusal});

    // The list is emptied so that the second way, through MoveTo, has to bring its own message; a
    // single entry in both checks means that neither way tells the user twice.
    m_messages.clear();
    // The two false belong together: no reference is taken on the dispatch interface and none is
    // released by the driver. With only one of them changed the count of the work area would be
    // off.
    COleDispatchDriver workarea(extGetWorkArea()->GetIDispatch(false), false);
    // One short and two longs: the kind, the element and the target. InvokeHelper reads its
    // variable arguments by this list, so the ids are cast to LONG to have exactly the size it
    // expects.
    static const BYTE params[] = VTS_I2 VTS_I4 VTS_I4;
    // Starts as TRUE so that the FALSE checked below must have come from the call and is not just
    // the initial value.
    BOOL moved = TRUE;
    workarea.InvokeHelper(43, DISPATCH_METHOD, VT_BOOL, &moved, params, 4, LONG(paintId), LONG(otherId)); // MoveTo
    EXPECT_FALSE(moved);
    EXPECT_FALSE(iDBTreeChildPresent(etEntity, paintId, otherId));
    EXPECT_EQ(m_messages, QStringList{refusal});
}

TEST_F(ElementTree, FollowsTheBroadcastsOfRenamesAndRefreshes)
{
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    QTreeWidgetItem* item = tree->Root()->child(0);
    CNode* node = CElementRegistry::FindNode(etAgent, tree->ItemId(item));
    ASSERT_NE(node, nullptr);
    const QString before = item->text(0);
    // Only the node in memory is changed; the book keeps the old name. That is what lets the test
    // tell a repainted label from a level read again: the first shows the new name, the second the
    // old one.
    node->m_name = QStringLiteral("Переименован скриптом");
    node->UpdateLabel();
    extGetAppData()->BroadcastMessage(WM_ZEM_ELEMCHANGED, etEntity, 0); // another kind: nothing
    EXPECT_EQ(item->text(0), before);
    extGetAppData()->BroadcastMessage(WM_ZEM_ELEMCHANGED, etAgent, 0);
    EXPECT_EQ(item->text(0), QStringLiteral("Переименован скриптом"));
    // A refresh asked for the kind comes when the tree next takes the focus: the book's name is back.
    extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_KIND_REFRESH, etAgent);
    EXPECT_EQ(tree->Root()->child(0)->text(0), QStringLiteral("Переименован скриптом"));
    tree->activateWindow();
    tree->setFocus();
    QFocusEvent focus(QEvent::FocusIn);
    // The focus event is also sent directly, so the result does not hang on whether the window
    // system gives the test's window the focus.
    QCoreApplication::sendEvent(tree, &focus);
    Pump();
    EXPECT_EQ(tree->Root()->child(0)->text(0), before);
}

TEST_F(ElementTree, FoldersAndBindersAreMadeRenamedAndDeletedToo)
{
    CComTreeView* tree = Show(ID_VIEW_FOLDERS);
    // The same round for two kinds that differ in the command for a new element. The casts give
    // both tuples one type, which the list in the loop needs.
    for (const auto& [command, newCommand, kind] :
         {std::tuple{UINT(ID_VIEW_FOLDERS), UINT(ID_NEW_GROUP), long(etFolder)},
          std::tuple{UINT(ID_VIEW_BINDERS), UINT(ID_NEW_BINDER), long(etBinder)}}) {
        SCOPED_TRACE(command);
        extGetMainFrame()->SendMessage(WM_COMMAND, command, 0);
        tree->setCurrentItem(tree->Root());
        ASSERT_TRUE(tree->NewElement(newCommand));
        Type(tree, QStringLiteral("Договоры"));
        QTreeWidgetItem* made = tree->currentItem();
        const long id = tree->ItemId(made);
        ASSERT_NE(id, 0);
        tree->Rename();
        Type(tree, QStringLiteral("Договоры 2026"));
        // The registry would answer with the node it already holds, which has the new name in any
        // case. Releasing it first makes GetNode fetch the element again, so the check covers what
        // was stored.
        CElementRegistry::ReleaseNode(kind, id);
        EXPECT_EQ(CElementRegistry::GetNode(id, kind)->m_name, QStringLiteral("Договоры 2026"));
        tree->Refresh();
        made = tree->FindChild(tree->Root(), id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->text(0), QStringLiteral("Договоры 2026"));
        tree->setCurrentItem(made);
        tree->Delete();
        EXPECT_EQ(tree->FindChild(tree->Root(), id), nullptr);
        // GetNode still gives a node for an id that is no longer in the book, marked as missing;
        // so the mark is checked and not a null pointer.
        EXPECT_TRUE(CElementRegistry::GetNode(id, kind)->IsMissing());
    }
}

// A folder shows what it runs: a template, a form or nothing, three pictures that tell apart. An
// agent shows its type's own picture, the one its type dialog offers: an enterprise is no person.
TEST_F(ElementTree, FoldersAndAgentsShowPicturesOfWhatTheyAre)
{
    CComTreeView* tree = Show(ID_VIEW_FOLDERS);
    const long group = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Картинки"), GUID_NULL);
    ASSERT_NE(group, 0);
    std::vector<long> folders;
    // One folder with a template only, one with a form only and one with neither, so that each
    // picture has a single cause. The order fixes the indices of `pictures` below: 0 template, 1
    // form, 2 plain.
    for (const auto& [name, templateId, formId] :
         {std::tuple{"С шаблоном", 1L, 0L}, std::tuple{"С формой", 0L, 1L}, std::tuple{"Простая", 0L, 0L}}) {
        FULL_FOLDER_INFO folder;
        folder.ID = SHORT_FOLDER_INFO::DB_CreateNew(group, 0, QString::fromUtf8(name), GUID_NULL);
        // Creating a folder takes no template or form, so the record is loaded whole, given the
        // two ids and saved. Saving without loading would write the other fields as they stand in
        // a fresh structure.
        ASSERT_EQ(folder.DB_Load(), LoadResultLoaded);
        folder.TemplateID = templateId;
        folder.FormID = formId;
        ASSERT_TRUE(folder.DB_Save());
        folders.push_back(folder.ID);
    }
    tree->Refresh();
    QTreeWidgetItem* parent = tree->FindChild(tree->Root(), group);
    ASSERT_NE(parent, nullptr);
    parent->setExpanded(true);
    Pump();
    std::vector<QImage> pictures;
    for (long id : folders) {
        QTreeWidgetItem* item = tree->FindChild(parent, id);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(ShowsPicture(item->icon(0))) << item->text(0).toStdString();
        pictures.push_back(PictureOf(item->icon(0)));
    }
    EXPECT_NE(pictures[0], pictures[2]) << "a template's folder looks like a plain one";
    EXPECT_NE(pictures[1], pictures[2]) << "a form's folder looks like a plain one";
    EXPECT_NE(pictures[0], pictures[1]);
    // The three folders go before the group that holds them.
    for (long id : folders)
        EXPECT_TRUE(SHORT_FOLDER_INFO::DB_Delete(id));
    EXPECT_TRUE(SHORT_FOLDER_INFO::DB_Delete(group));

    extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_AGENTS, 0);
    Pump();
    tree = Page()->Tree();
    std::map<long, QImage> byType;
    std::vector<QTreeWidgetItem*> items;
    // Gathers the agents of the first two levels. A branch has to be open to have child items, and
    // it is left open, so the pointers collected stay usable in the loop that follows.
    for (int k = 0; k < tree->Root()->childCount(); ++k) {
        QTreeWidgetItem* top = tree->Root()->child(k);
        items.push_back(top);
        top->setExpanded(true);
        Pump();
        for (int c = 0; c < top->childCount(); ++c)
            items.push_back(top->child(c));
    }
    for (QTreeWidgetItem* item : items) {
        const CNode* agent = CElementRegistry::FindNode(etAgent, tree->ItemId(item));
        ASSERT_NE(agent, nullptr);
        EXPECT_TRUE(ShowsPicture(item->icon(0))) << item->text(0).toStdString();
        EXPECT_EQ(item->data(0, CComTreeView::ImageRole).toInt(), extGetAgentImage(agent->m_id, SHORT(agent->m_type)));
        // A later agent of a type overwrites an earlier one, so one picture per type remains; that
        // is enough, as the picture number was compared with the expected one for each agent
        // before.
        byType[agent->m_type] = PictureOf(item->icon(0));
    }
    ASSERT_TRUE(byType.count(1) && byType.count(4)) << "the demo has enterprises and persons";
    EXPECT_NE(byType[1], byType[4]);
}

// Favourites folders of documents and of reports: made on their group from the tree's menu,
// renamed in the book, listed again after a refresh, and deleted.
TEST_F(ElementTree, FavouritesFoldersAreMadeRenamedListedAndDeleted)
{
    CComTreeView* tree = Show(ID_VIEW_FAVORITES);
    ASSERT_EQ(tree->Root()->childCount(), 2);
    const auto inBook = FavouritesInBook;
    for (const long kind : {0L, 1L}) {
        SCOPED_TRACE(kind);
        // The kind is also the position of its group under the root: 0 the documents, 1 the
        // reports.
        QTreeWidgetItem* group = tree->Root()->child(int(kind));
        tree->setCurrentItem(group);
        ASSERT_TRUE(tree->NewElement(CComTreeView::ID_NEW_FAVORITES));
        Type(tree, QStringLiteral("Срочные"));
        QTreeWidgetItem* made = tree->currentItem();
        const long id = tree->ItemId(made);
        ASSERT_NE(id, 0);
        EXPECT_EQ(made->parent(), group);
        EXPECT_EQ(made->data(0, CComTreeView::ImageRole).toInt(), kind == 0 ? 12 : 97);
        EXPECT_EQ(inBook(kind)[id], QStringLiteral("Срочные"));
        // A second one, asked for on the first folder, joins the same flat list.
        ASSERT_TRUE(tree->NewElement(CComTreeView::ID_NEW_FAVORITES));
        Type(tree, QStringLiteral("Архив"));
        EXPECT_EQ(tree->currentItem()->parent(), group);
        const long second = tree->ItemId(tree->currentItem());

        tree->setCurrentItem(made);
        tree->Rename();
        Type(tree, QStringLiteral("Важные"));
        EXPECT_EQ(inBook(kind)[id], QStringLiteral("Важные"));
        tree->Refresh();
        // The refresh builds the items anew, so both the group and the folder are fetched again
        // before they are used.
        group = tree->Root()->child(int(kind));
        made = tree->FindChild(group, id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->text(0), QStringLiteral("Важные"));
        ASSERT_NE(tree->FindChild(group, second), nullptr);

        tree->setCurrentItem(made);
        m_answers = {IDCANCEL};
        tree->Delete();
        EXPECT_TRUE(inBook(kind).count(id));
        tree->Delete();
        // The folder was still in the book after Cancel and is gone after the second question. The
        // book is queried again for each check, so the answer is not one from before.
        EXPECT_FALSE(inBook(kind).count(id));
        EXPECT_EQ(tree->FindChild(group, id), nullptr);
        EXPECT_EQ(m_messages.size(), 2); // the two questions
        // Emptied for the second pass, where the count of questions must again be two and a queued
        // answer again covers only the first.
        m_messages.clear();
    }
}

// Renamed through the rename dialog (F2 with renaming in lists off), the element's new name is also
// the caption's above the tree.
TEST_F(ElementTree, ARenameInTheDialogRenamesTheCaptionToo)
{
    CComTreeView* tree = Show(ID_VIEW_FAVORITES);
    tree->setCurrentItem(tree->Root()->child(0));
    ASSERT_TRUE(tree->NewElement(CComTreeView::ID_NEW_FAVORITES));
    Type(tree, QStringLiteral("Срочные"));
    ASSERT_NE(tree->ItemId(tree->currentItem()), 0);
    EXPECT_EQ(Page()->Caption()->ElementName(), QStringLiteral("Срочные"));
    constexpr DWORD kRenameInDialog = 0x2; // the user's option
    // The bit is set only now, because the folder above was named in the in-place editor. With it
    // F2 opens the dialog, and it is cleared again right after the key press.
    extGetAppData()->m_dwOptions |= kRenameInDialog;
    // The answer is prepared before F2 is pressed, since the key press does not return while the
    // dialog is open.
    whileModal([] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral("Важные"));
        qobject_cast<QDialog*>(dialog)->accept();
    });
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F2);
    extGetAppData()->m_dwOptions &= ~kRenameInDialog;
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Важные"));
    EXPECT_EQ(Page()->Caption()->ElementName(), QStringLiteral("Важные"));
}

// A user who is no administrator and has no edit right on a favourites folder: the rename is
// refused in the program's words, and the book and the tree keep the name; given the right, the
// user renames it.
TEST_F(ElementTree, AClerkRenamesAFavouritesFolderOnlyWithTheRight)
{
    CComTreeView* tree = Show(ID_VIEW_FAVORITES);
    QTreeWidgetItem* group = tree->Root()->child(0);
    tree->setCurrentItem(group);
    ASSERT_TRUE(tree->NewElement(CComTreeView::ID_NEW_FAVORITES));
    Type(tree, QStringLiteral("Срочные"));
    const long id = tree->ItemId(tree->currentItem());
    ASSERT_NE(id, 0);
    // Queries the book on each call and copies the name out of the temporary map; a folder that is
    // gone would give an empty name.
    const auto inBook = [id] { return FavouritesInBook(0)[id]; };
    CIDataSource* ds = extGetIDataSource();
    // The folder was made as an administrator. Now the bit goes and the list of rights is emptied,
    // so nothing grants the edit right, and the item is selected anew under these conditions.
    ds->Mode &= ~DWORD(CIDataSource::ModeAdmin);
    extGetAcl().Clear();
    m_messages.clear();
    tree->setCurrentItem(tree->FindChild(group, id));
    // In place the command is off: no editor opens.
    EXPECT_FALSE(tree->CanRename());
    tree->Rename();
    Pump();
    EXPECT_EQ(tree->findChild<QLineEdit*>(), nullptr);
    // Renaming in a dialog asks the folder and is refused before the dialog.
    constexpr DWORD kRenameInDialog = 0x2; // the user's option
    extGetAppData()->m_dwOptions |= kRenameInDialog;
    tree->Rename();
    extGetAppData()->m_dwOptions &= ~kRenameInDialog;
    // One message for two attempts: the rename in place did nothing at all, and only the one
    // through the dialog told the user of the refusal.
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Доступ запрещен!")});
    EXPECT_EQ(inBook(), QStringLiteral("Срочные"));
    EXPECT_EQ(tree->FindChild(group, id)->text(0), QStringLiteral("Срочные"));
    // Given the edit right on the folder, the same user renames it in place.
    extGetAcl().EnableElement(etFavorites, id, acl0004);
    tree->setCurrentItem(tree->FindChild(group, id));
    EXPECT_TRUE(tree->CanRename());
    tree->Rename();
    Type(tree, QStringLiteral("Важные"));
    EXPECT_EQ(inBook(), QStringLiteral("Важные"));
    // Still the one message from the refusal: the rename with the right went through without a
    // further one.
    EXPECT_EQ(m_messages.size(), 1);
    ds->Mode |= CIDataSource::ModeAdmin;
    extGetAcl().Clear();
}

TEST_F(ElementTree, KeepsTheSelectionOfEachKindAndShowsVirtualPlaces)
{
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    QTreeWidgetItem* suppliers = Child(tree, tree->Root(), QStringLiteral("Поставщики"));
    suppliers->setExpanded(true);
    tree->setCurrentItem(suppliers->child(1));
    const long id = tree->ItemId(suppliers->child(1));
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_FOLDERS, 0);
    EXPECT_EQ(tree->Root()->text(0), QStringLiteral("Папки"));
    QStringList tops;
    // The count starts at 1 because the first top-level item is the root of the kind; the virtual
    // places stand beside it and are not its children.
    for (int k = 1; k < tree->topLevelItemCount(); ++k)
        tops << tree->topLevelItem(k)->text(0);
    EXPECT_EQ(tops, (QStringList{"Незавершенные документы", "Корзина", "Все документы"}));
    ASSERT_TRUE(tree->SelectVirtual(ID_VIEW_TRASH));
    EXPECT_EQ(tree->LastAnnounced().command, ID_VIEW_TRASH);
    EXPECT_EQ(tree->LastAnnounced().elementType, long(etTrash));
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_AGENTS, 0);
    // The switch to the folders and the choice of the trash did not touch the agents' selection:
    // it is kept for each kind, and by id, as the items are built again on the way back.
    EXPECT_EQ(tree->ItemId(tree->currentItem()), id);
    // A missing title shows as unknown.
    tree->SwitchKind(ID_VIEW_MISC, QString());
    EXPECT_EQ(tree->Root()->text(0), QStringLiteral("<<Неизвестно>>"));
}

} // namespace
