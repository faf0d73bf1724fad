// The object browser over the system's own type information: the standard library, and a library
// like the main program's with its global object, a class with events, a hidden class and an
// enumeration.
#include "base/properties/objectbrowser.h"
#include "base/foundation/commandids.h"
#include "base/ui/tests/uitest.h"
#include "platform/com/dispatchmap.h"
#include "platform/com/olefont.h"
#include "platform/ui/docview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Builds a small type library in memory and checks how the browser functions list, sort and
// describe its contents, then drives the browser window over the same library. An object found by
// name hands its index to extBrowseMembers, and a member found there goes to
// extDescribeBrowserItem. The window tests pick the library from a combo box, so they register it
// before the sheet is created and unregister it at the end. The help context given to Post while
// the library is built is the one the help test expects to be opened.
const GUID LIBID_Books = {0x5A1E0100, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID GUID_Global = {0xBE5DB354, 0x3087, 0x11D2, {0x95, 0xB6, 0x00, 0x80, 0x48, 0x01, 0x80, 0xF7}};

// The bodies are empty because the tests look at the signatures alone: a LONG parameter is
// described as "As Long", a VARIANT one by its bare name.
struct CAccount : CAutomationObject {
    void Post(LONG, const VARIANT&) {}
    LONG Balance(LONG) { return 0; }
    QString Code() { return {}; }
    QString Name() { return {}; }
    void SetName(const QString&) {}
};

// The library is built on the first call and kept in a static for the rest of the run. Callers get
// a borrowed pointer and must not release it.
ITypeLib* booksLibrary()
{
    static ComPtr<ITypeLib> lib = [] {
        ComPtr<ICreateTypeLib2> b;
        CreateTypeLib2(SYS_WIN32, nullptr, &b);
        b->SetGuid(LIBID_Books);
        // The type library interfaces take non-const strings, hence the casts of the literals.
        b->SetName(const_cast<OLECHAR*>(u"Books"));
        b->SetDocString(const_cast<OLECHAR*>(u"Бухгалтерия"));
        b->SetVersion(1, 0);
        DispatchMap account(QStringLiteral("IAccount"), GUID{0x5A1E0101, 0, 0, {}});
        // The texts expected later come from here: optional(1) puts Note in brackets, DISPID_VALUE
        // makes Name the "[Default]" property, and 4711 is the help context that F1 must open on
        // Post.
        DispatchMapBuilder<CAccount>(account)
            .method(u"Post", 1, &CAccount::Post, {u"Sum", u"Note"})
            .optional(1)
            .doc(QStringLiteral("Проводка"), 4711)
            .method(u"Balance", 2, &CAccount::Balance, {u"Date"})
            .readOnly(u"Code", 3, &CAccount::Code)
            .property(u"Name", DISPID_VALUE, &CAccount::Name, &CAccount::SetName)
            .flags(FUNCFLAG_FUIDEFAULT);
        DispatchMap accountEvents(QStringLiteral("IAccountEvents"), GUID{0x5A1E0102, 0, 0, {}});
        accountEvents.addEvent(QStringLiteral("Changed"), 1);
        ComPtr<ITypeInfo> iface, source, global;
        // Both interfaces are added first, since the classes below refer to their type
        // information. The three classes share the one IAccount interface.
        account.AddToTypeLib(b, &iface);
        accountEvents.AddToTypeLib(b, &source);
        AddCoClassToTypeLib(b, QStringLiteral("Account"), GUID{0x5A1E0103, 0, 0, {}}, iface, source,
                            QStringLiteral("Счёт"));
        // Apart from its name and GUID this class differs from Account in having the hidden flag
        // and no events, so its absence from the list tests the flag.
        AddCoClassToTypeLib(b, QStringLiteral("Secret"), GUID{0x5A1E0104, 0, 0, {}}, iface, nullptr, {},
                            TYPEFLAG_FHIDDEN);
        AddCoClassToTypeLib(b, QStringLiteral("_Global_"), GUID_Global, iface, nullptr);
        // The constants are added with akPassive first, so a list that merely kept this order
        // would fail the check for akActive before akPassive.
        AddEnumToTypeLib(b, QStringLiteral("AccountKind"), QStringLiteral("Вид счёта"),
                         {{QStringLiteral("akPassive"), 2}, {QStringLiteral("akActive"), 1}});
        // The library was made through its creation interface; browsing needs the reading one,
        // ITypeLib, of the same object.
        ComPtr<ITypeLib> out;
        b.queryInterface(IID_ITypeLib, out);
        return out;
    }();
    return lib;
}

// Keeps the order of the items, so comparing the result checks the sorting as well as the
// contents.
QStringList names(const std::vector<BrowserItem>& items)
{
    QStringList out;
    for (const BrowserItem& i : items)
        out << i.name;
    return out;
}

// The result refers into `items`, so the vector must outlive it. An unknown name throws, which
// ends the test as a failure instead of handing out a dummy item.
const BrowserItem& find(const std::vector<BrowserItem>& items, const QString& name)
{
    for (const BrowserItem& i : items)
        if (i.name == name)
            return i;
    throw std::runtime_error("no such item");
}

// Gives the index stored in the item, which extBrowseMembers takes, and not the item's position in
// the sorted list.
int indexOf(const std::vector<BrowserItem>& items, const QString& name)
{
    return find(items, name).index;
}

TEST(ObjectBrowser, ListsObjectsAndMembers)
{
    ASSERT_TRUE(LoadUiLibraries("rus")); // the descriptions' own words come from the language files
    const auto objects = extBrowseObjects(booksLibrary());
    // "<global>" first, then classes, then enumerations; the hidden class is left out.
    EXPECT_EQ(names(objects), (QStringList{"<global>", "Account", "AccountKind"}));
    EXPECT_EQ(objects[0].kind, bikModule);

    const auto members = extBrowseMembers(booksLibrary(), indexOf(objects, "Account"));
    // Properties, then methods, then events, each by name.
    EXPECT_EQ(names(members), (QStringList{"Code", "Name", "Balance", "Post", "Changed"}));

    struct Expect {
        const char* name;
        int kind;
        QStringList texts; // parts of the description
    };
    const Expect table[] = {
        {"Post", bikMethod, {"Sub <b>Post</b>", "<i>Sum As Long, [Note]</i>", "Проводка"}},
        {"Balance", bikMethod, {"Function <b>Balance</b>", "Date As Long", " As Long"}},
        {"Code", bikReadOnlyProperty, {"Property <b>Code</b> As String", "ReadOnly (только чтение)"}},
        {"Name", bikProperty, {"[Default] Property <b>Name</b>"}},
        {"Changed", bikEvent, {"Event <b>Changed</b><b>()</b>"}},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.name);
        const BrowserItem& item = find(members, QString::fromUtf8(e.name));
        EXPECT_EQ(item.kind, e.kind);
        const QString text = extDescribeBrowserItem(item);
        // Each part is looked for on its own, so a row fixes neither the order of the parts nor
        // the markup between them.
        for (const QString& part : e.texts)
            EXPECT_TRUE(text.contains(part)) << text.toStdString();
    }
    EXPECT_FALSE(extDescribeBrowserItem(find(members, "Name")).contains(QStringLiteral("ReadOnly")));
    // In English the read-only note says so in English alone.
    ASSERT_TRUE(LoadUiLibraries("eng"));
    // The member list was read while Russian was loaded. Describing the same item again shows that
    // the note's language is taken when the description is made.
    const QString english = extDescribeBrowserItem(find(members, "Code"));
    EXPECT_TRUE(english.contains(QStringLiteral("ReadOnly")) && !english.contains(QStringLiteral("только")))
        << english.toStdString();
    ASSERT_TRUE(LoadUiLibraries("rus"));

    const auto constants = extBrowseMembers(booksLibrary(), indexOf(objects, "AccountKind"));
    EXPECT_EQ(names(constants), (QStringList{"akActive", "akPassive"}));
    EXPECT_TRUE(extDescribeBrowserItem(constants[1]).contains(QStringLiteral("Const <b>akPassive</b> = 2")));
    // An item filled in by hand, as the library has no string constant. The description is HTML,
    // so the quotes around the text must come out as &quot;.
    BrowserItem text;
    text.kind = bikConst;
    text.name = QStringLiteral("Title");
    text.value = COleVariant(QStringLiteral("Касса"));
    EXPECT_TRUE(extDescribeBrowserItem(text).contains(QStringLiteral("= &quot;Касса&quot;")));
}

TEST(ObjectBrowser, WalksTheStandardLibrary)
{
    const auto objects = extBrowseObjects(StdOleTypeLib());
    ASSERT_FALSE(objects.empty());
    // Goes through all the listed types, whatever their kind, to show that reading the members of
    // none of them throws.
    for (const BrowserItem& o : objects) {
        SCOPED_TRACE(o.name.toStdString());
        EXPECT_NO_THROW(extBrowseMembers(StdOleTypeLib(), o.index));
    }
    const auto font = extBrowseMembers(StdOleTypeLib(), indexOf(objects, "StdFont"));
    EXPECT_TRUE(names(font).contains(QStringLiteral("Bold")));
    EXPECT_EQ(find(font, "Size").kind, bikProperty);
    EXPECT_TRUE(extDescribeBrowserItem(find(font, "Size")).contains(QStringLiteral("As Currency")));
}

class ObjectBrowserWindow : public UiTest {};

constexpr UINT kBrowserHelp = 33264; // the browser's Help button

TEST_F(ObjectBrowserWindow, ChoosesLibraryObjectAndMember)
{
    StdOleTypeLib();
    // Must come before the sheet is created, so that the library is there to be listed.
    ASSERT_EQ(RegisterTypeLib(booksLibrary()), S_OK);
    std::unique_ptr<CBrowserSheet> sheet(CBrowserSheet::StaticCreate(nullptr));
    ASSERT_TRUE(sheet);
    QComboBox* libs = sheet->Libraries();
    // The combo box shows the library's description, not its name Books.
    const int books = libs->findText(QStringLiteral("Бухгалтерия"));
    ASSERT_GE(books, 0);
    EXPECT_GE(libs->findText(QStringLiteral("OLE Automation")), 0);
    EXPECT_FALSE(sheet->CanCopy());
    // Setting the index does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is sent by hand.
    libs->setCurrentIndex(books);
    emit libs->activated(books);
    EXPECT_TRUE(sheet->Description()->toPlainText().startsWith(QStringLiteral("Library Books")));
    ASSERT_EQ(sheet->Objects()->topLevelItemCount(), 3);
    // Item 1 is Account, after "<global>"; among its members item 3 is Post, after Code, Name and
    // Balance.
    sheet->Objects()->setCurrentItem(sheet->Objects()->topLevelItem(1));
    EXPECT_EQ(sheet->Members()->topLevelItemCount(), 5);
    sheet->Members()->setCurrentItem(sheet->Members()->topLevelItem(3));
    EXPECT_TRUE(sheet->Description()->toPlainText().startsWith(QStringLiteral("Sub Post(Sum As Long, [Note])")));
    EXPECT_TRUE(sheet->CanCopy());
    EXPECT_TRUE(sheet->CopyName());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Post"));
    // However long a name, the lists never scroll sideways.
    for (QTreeWidget* list : {sheet->Objects(), sheet->Members()})
        EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    sheet->widget()->resize(370, 400);
    sheet->ShowMe();
    SavePicture(sheet->widget(), QStringLiteral("objectbrowser"));
    UnRegisterTypeLib(LIBID_Books, 1, 0);
}

// Copy is offered while a list has a choice; Help while the list with the focus has a chosen item
// with a help context. F1 and the Help button open that context in the object's help file.
TEST_F(ObjectBrowserWindow, CopyAndHelpFollowTheChoiceAndTheFocus)
{
    StdOleTypeLib();
    ASSERT_EQ(RegisterTypeLib(booksLibrary()), S_OK);
    CWinApp app;
    std::vector<std::uintptr_t> opened;
    // Takes the place of the help viewer and notes the context of each HELP_CONTEXT call, so the
    // test sees what was opened and how often.
    app.SetHelpHandler([&](const QString&, UINT command, std::uintptr_t data) {
        if (command == HELP_CONTEXT)
            opened.push_back(data);
    });
    std::unique_ptr<CBrowserSheet> sheet(CBrowserSheet::StaticCreate(nullptr));
    ASSERT_TRUE(sheet);
    QWidget* window = sheet->widget();
    QAction *copy = nullptr, *help = nullptr;
    for (QAction* a : window->findChildren<QAction*>()) {
        if (AfxActionId(a) == ID_EDIT_COPY)
            copy = a;
        if (AfxActionId(a) == kBrowserHelp)
            help = a;
    }
    ASSERT_TRUE(copy && help);
    // Help depends on which list has the focus, and a widget gets the focus only in an active
    // window. Activation may arrive late, so the test waits for it.
    window->show();
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    QComboBox* libs = sheet->Libraries();
    const int books = libs->findText(QStringLiteral("Бухгалтерия"));
    libs->setCurrentIndex(books);
    emit libs->activated(books);
    sheet->Objects()->setCurrentItem(nullptr);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(help->isEnabled());
    // The object has no help context; its member Post has one.
    sheet->Objects()->setCurrentItem(sheet->Objects()->topLevelItem(1));
    sheet->Objects()->setFocus();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(help->isEnabled());
    // The key must respect the disabled state too: with no context on the object, F1 opens
    // nothing.
    QTest::keyClick(sheet->Objects(), Qt::Key_F1);
    EXPECT_TRUE(opened.empty());
    sheet->Members()->setCurrentItem(sheet->Members()->topLevelItem(3));
    sheet->Members()->setFocus();
    EXPECT_TRUE(help->isEnabled());
    QTest::keyClick(sheet->Members(), Qt::Key_F1);
    EXPECT_EQ(opened, std::vector<std::uintptr_t>{4711});
    help->trigger();
    EXPECT_EQ(opened, (std::vector<std::uintptr_t>{4711, 4711}));
    // The focus back in the objects list: the object's own help, which it lacks.
    sheet->Objects()->setFocus();
    EXPECT_FALSE(help->isEnabled());
    // The sheet is destroyed while the library is still registered and the application object
    // still exists.
    sheet.reset();
    UnRegisterTypeLib(LIBID_Books, 1, 0);
}

} // namespace
