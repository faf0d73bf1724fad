// The link texts of the work area: the grammar, the history that back and forward walk, and
// navigation on the demo book through the main frame's message.
#include "program/workview/tests/workviewfixture.h"

#include "data/access/tree.h"
#include "data/reference/agents.h"
#include "outside/forms/formmanager.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/workview/comtreeview.h"
#include "program/workview/hparser.h"
#include "program/workview/hyperlinks.h"
#include "program/workview/workpage.h"

namespace {

// One row of the grammar table: a link text and the parser fields it must leave. Members a row
// omits keep their initialisers, so a row ending after the id also demands no list part and an
// empty file name.
struct ParseCase {
    const char16_t* text;
    long kind; // -2: a parse error
    long id = 0;
    // The second part of a link, after its own `!`: `Main!agent=7!journal=2` expects kind 2, id 7,
    // then list kind 2, list id 2.
    long listKind = 0;
    long listId = 0;
    const char16_t* file = u"";
};

TEST(HyperlinkGrammar, ReadsLinksAndRefusesBrokenOnes)
{
    // Refused rows sit beside close accepted ones, so that each rule is pinned from both sides:
    // `uncomplete` takes no value while `agent` needs one. Letter case and spaces around `!` and
    // `=` do not matter. A fraction is cut toward zero, so -12.5 reads as -12, not -13.
    // `Form!name=3` is accepted but leaves the id at 0, unlike `Form!id=3`.
    const ParseCase cases[] = {
        {u"Main!account=1043", 1, 1043},
        {u"main ! ACCOUNT = 1043", 1, 1043},
        {u"Main!uncomplete", 7, 0},
        {u"Main!uncomplete=5", -2},
        {u"Main!agent=7!journal=2", 2, 7, 2, 2},
        {u"Main!misc=-12.5", 4, -12},
        {u"Main!agent=7!ledger=2", -2},
        {u"Main!agent", -2},
        {u"Main!agent=7!", -2},
        {u"Main!stock=1", -2},
        // The places without an element of their own, as they are recorded.
        {u"Main!trash=0", CHParser::KindTrash, 0},
        {u"Main!alldocs", CHParser::KindAllDocuments, 0},
        {u"Main!untemplate=0", CHParser::KindUntemplated, 0},
        {u"Main!favorites=4", CHParser::KindFavorites, 4},
        {u"Form!file='a.zfm'!Prm(12,'x')", 8, 0, 0, 0, u"a.zfm"},
        {u"Form!id=3", 8, 3},
        {u"Form!name=3", 8, 0},
        {u"Sheet!file='b.zsh'", 9, 0, 0, 0, u"b.zsh"},
        {u"Dialog!file='c.zdg'", -2},
        {u"Module!file='d.zvb'", -2},
        {u"Form!file='x", -2},
        {u"Form!file='a\nb'", -2},
        {u"Form!file='a.zfm'!Prm(1,)", -2},
        {u"Form!file='a.zfm'!Prm(1 2", -2},
        {u"Form!file='a.zfm'!Prm()", -2},
        {u"Main!agent=7 # what follows", -2}, // read to the end: a stray character still fails
        {u"Main!agent=7 tail words", 2, 7},
        {u"", -2},
    };
    for (const ParseCase& c : cases) {
        // Adds the link text to a failure message, since the checks below are shared by all rows.
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        // A new parser for each row, so that no field left by the row before can satisfy a check.
        CHParser parser;
        if (c.kind == -2) {
            EXPECT_THROW(parser.Parse(QString::fromUtf16(c.text)), CHParser::CHException);
            EXPECT_EQ(parser.m_kind, -1);
            continue;
        }
        // A throw here ends the whole test, and the rows after this one are not tried.
        ASSERT_NO_THROW(parser.Parse(QString::fromUtf16(c.text)));
        EXPECT_EQ(parser.m_kind, c.kind);
        EXPECT_EQ(parser.m_id, c.id);
        EXPECT_EQ(parser.m_listKind, c.listKind);
        EXPECT_EQ(parser.m_listId, c.listId);
        EXPECT_EQ(parser.m_file, QString::fromUtf16(c.file));
    }
}

TEST(HyperlinkGrammar, ReadsParametersAndNames)
{
    CHParser parser;
    // Parameters may be parted by a space or a comma, so this list holds three: 17, the string and
    // -3. The two names after it are kept in their order.
    parser.Parse(QStringLiteral("Form!file='f.zfm'!Prm(17 'два', -3)!First!Second"));
    // Must stop the test on a wrong count, because the lines below index the list.
    ASSERT_EQ(parser.m_params.size(), 3u);
    EXPECT_EQ(parser.m_params[0].vt, VT_I4);
    EXPECT_EQ(parser.m_params[0].lVal, 17);
    EXPECT_EQ(parser.m_params[1].vt, VT_BSTR);
    EXPECT_EQ(parser.m_params[2].lVal, -3);
    EXPECT_EQ(parser.m_name1, QStringLiteral("First"));
    EXPECT_EQ(parser.m_name2, QStringLiteral("Second"));
    // An identifier longer than the reader keeps is refused rather than cut.
    EXPECT_THROW(parser.Parse(QStringLiteral("Main!") + QString(600, u'a') + QStringLiteral("=1")),
                 CHParser::CHException);
}

// Navigation with the program's actions recorded instead of done.
struct Recorder {
    // The link text of the current place, handed to the history when it asks where the user is. A
    // test sets the starting place by hand; after that the navigation action keeps it up to date.
    QString here;
    std::vector<std::pair<long, long>> places;
    std::vector<std::pair<QString, long>> forms;
    // The actions capture `this`, so a Recorder must stay where it was built: a copy's actions
    // would still write into the first one.
    CHyperlinks links{CHyperlinks::Actions{[this] { return here; },
                                           {},
                                           [this](long kind, long id) {
                                               places.emplace_back(kind, id);
                                               // The trash gets its keyword by hand; other kinds
                                               // are turned into a command and then into that
                                               // command's keyword.
                                               const QString keyword =
                                                   kind == CHParser::KindTrash
                                                       ? QStringLiteral("trash")
                                                       : ElementCommandKeyword(UINT(ElementTypeToCommand(kind)));
                                               // Moves the current place along with the navigation.
                                               // Without it the history would be told the old place
                                               // at the next step.
                                               here = QStringLiteral("Main!%1=%2").arg(keyword).arg(id);
                                           },
                                           [this](const QString& file, const FORM_PARAMS_INFO& p) {
                                               forms.emplace_back(file, p.DocumentID);
                                           }}};
};

TEST(HyperlinkHistory, BackAndForwardWalkThePlacesNavigated)
{
    Recorder r;
    r.here = QStringLiteral("Main!trash=0");
    r.links.Navigate(QStringLiteral("Main!agent=7"));
    r.links.Navigate(QStringLiteral("Main!account=5"));
    EXPECT_TRUE(r.links.HasPrevious());
    EXPECT_FALSE(r.links.HasNext());
    // Two links were followed from the trash, so two steps back are needed: first to agent 7, then
    // to the trash.
    ASSERT_TRUE(r.links.Back());
    ASSERT_TRUE(r.links.Back());
    // The place left first (the trash) is where back ends.
    EXPECT_EQ(r.places.back(), std::make_pair(long(CHParser::KindTrash), 0L));
    EXPECT_FALSE(r.links.Back());
    // One step forward from the trash reaches agent 7, and account 5 still lies ahead. That is the
    // entry the next link has to drop.
    ASSERT_TRUE(r.links.Forward());
    EXPECT_EQ(r.places.back(), std::make_pair(2L, 7L));
    // A new link from the middle drops what lay ahead.
    r.links.Navigate(QStringLiteral("Main!entity=3"));
    EXPECT_FALSE(r.links.HasNext());
    // A link that does not read goes nowhere and leaves the history as it was.
    const size_t before = r.places.size();
    r.links.Navigate(QStringLiteral("Dialog!file='c.zdg'"));
    EXPECT_EQ(r.places.size(), before);
    EXPECT_FALSE(r.links.HasNext());
}

// A form named by its id alone asks the form library for an empty file name, which opens nothing.
TEST(HyperlinkHistory, FormsOpenWithTheirDocument)
{
    Recorder r;
    r.links.Navigate(QStringLiteral("Form!file='a.zfm'!Prm(12,'x')"));
    // The document comes from the first parameter, and only when it is a number: `Prm(12,'x')`
    // gives 12, while `Prm('x',12)` gives 0.
    r.links.Navigate(QStringLiteral("Form!file='a.zfm'!Prm('x',12)"));
    r.links.Navigate(QStringLiteral("Form!id=3"));
    r.links.Navigate(QStringLiteral("Sheet!file='b.zsh'"));
    // Four links were followed but three forms recorded: the sheet link reads well, as the grammar
    // table shows, yet does not reach the form action.
    ASSERT_EQ(r.forms.size(), 3u);
    EXPECT_EQ(r.forms[0], std::make_pair(QStringLiteral("a.zfm"), 12L));
    EXPECT_EQ(r.forms[1], std::make_pair(QStringLiteral("a.zfm"), 0L));
    EXPECT_EQ(r.forms[2], std::make_pair(QString(), 0L));
    // Opening a form does not go through the place action.
    EXPECT_TRUE(r.places.empty());
}

using HyperlinkNavigation = WorkViewTest;

TEST_F(HyperlinkNavigation, SelectsTheElementAndComesBackToTheTrash)
{
    ASSERT_TRUE(Open());
    CMainFrame* frame = extGetMainFrame();
    CComTreeView* tree = Page()->Tree();
    // Shows the folders first, the kind in which the trash row is selected.
    frame->SendMessage(WM_COMMAND, ID_VIEW_FOLDERS, 0);
    ASSERT_TRUE(tree->SelectVirtual(ID_VIEW_TRASH));
    QString here;
    // With wParam 6 the frame writes the current place's link into the string behind lParam and
    // answers 1. SendMessage returns after the handling, so a local string will do.
    ASSERT_EQ(frame->SendMessage(WM_ZEM_HYPERLINK, 6, reinterpret_cast<LPARAM>(&here)), 1);
    EXPECT_EQ(here, QStringLiteral("Main!trash=0"));

    // Takes the id from the open book instead of fixing a number; 0 would make the link below
    // meaningless.
    const long own = SHORT_AGENT_INFO::DB_GetFirstMyCompanyID();
    ASSERT_NE(own, 0);
    CHyperlinkRequest request{QString(), QStringLiteral("Main!agent=%1").arg(own)};
    frame->SendMessage(WM_ZEM_HYPERLINK, 5, reinterpret_cast<LPARAM>(&request));
    // The link has to switch the tree from folders to agents, select the row and announce it; the
    // three checks cover these in turn.
    EXPECT_EQ(tree->KindCommand(), UINT(ID_VIEW_AGENTS));
    EXPECT_EQ(tree->ItemId(tree->currentItem()), own);
    EXPECT_EQ(tree->LastAnnounced().value, own);
    // wParam 3 asks whether there is a place to go back to; 4, used below, asks the same for
    // forward.
    EXPECT_EQ(frame->SendMessage(WM_ZEM_HYPERLINK, 3, 0), 1);

    frame->SendMessage(WM_ZEM_HYPERLINK, 1, 0); // back
    EXPECT_EQ(tree->KindCommand(), UINT(ID_VIEW_FOLDERS));
    // The trash is a virtual row, so it is recognised by the command stored under its role and not
    // by an element id.
    EXPECT_EQ(tree->currentItem()->data(0, CComTreeView::VirtualRole).toUInt(), UINT(ID_VIEW_TRASH));
    EXPECT_EQ(frame->SendMessage(WM_ZEM_HYPERLINK, 4, 0), 1);
    frame->SendMessage(WM_ZEM_HYPERLINK, 2, 0); // forward
    EXPECT_EQ(tree->ItemId(tree->currentItem()), own);
}

} // namespace
