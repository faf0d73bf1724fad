// The book's Toolbar and Assistant as scripts drive them: the user buttons changed on the bar at
// once and never stored, and the help bar showing pages that reach the book (only those that may).
#include "base/web/tests/browsertesting.h"
#include "platform/com/dispatchdriver.h"
#include "platform/script/value.h"
#include "sheets/sheetframe.h"
#include "sheets/sheethelpbar.h"
#include "sheets/tests/sheetfixture.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

namespace {

class BookBarsTest : public SheetFrameTest {
protected:
    static void SetUpTestSuite()
    {
        // As root the browser runs without its sandbox (the CI runs as root).
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    // Opens a book with `script` whose bar has buttons of these captions and tags.
    void OpenWithButtons(const QString& script, const QList<std::pair<QString, QString>>& buttons)
    {
        Open(script + QStringLiteral("\r\nDim LastError\r\n"));
        m_book->RunCommand(ID_SHEET_ENTER_EDIT);
        for (const auto& [caption, tag] : buttons) {
            CUserButton b = m_book->m_buttonBar.AddButton(caption);
            b.tag = tag;
            m_book->m_buttonBar.ChangeButton(b);
        }
        m_book->RunCommand(ID_SHEET_LEAVE_EDIT);
        QApplication::processEvents(); // the script's restart
        m_book->SetModifiedFlag(FALSE);
    }
    QString Value(const QString& expression)
    {
        COleVariant value;
        if (FAILED(m_book->CalcFormula(expression, value)))
            return QStringLiteral("<failed>");
        return vbs::toStr(value);
    }
    bool Do(const QString& statement) { return SUCCEEDED(m_book->CalcExpression(statement)); }
    long ErrorOf(const QString& statement)
    {
        if (!Do(QStringLiteral("On Error Resume Next\n") + statement + QStringLiteral("\nLastError = Err.Number\n")))
            return -1;
        return Value(QStringLiteral("LastError")).toLong();
    }
    QStringList Shown() const
    {
        QStringList out;
        for (QAction* a : m_frame->UserBar()->actions())
            out << QStringLiteral("%1%2%3").arg(a->text(), a->isEnabled() ? QString() : QStringLiteral("/off"),
                                                a->isVisible() ? QString() : QStringLiteral("/hidden"));
        return out;
    }
    static bool Offered(IWebBrowser* page, bool& trusted) { return webtesting::WaitOffered(page, &trusted); }
};

TEST_F(BookBarsTest, ToolbarChangesButtonsOnTheBarWithoutStoringThem)
{
    OpenWithButtons(QStringLiteral("Dim tb, Seen\r\nSet tb = ShtBook.Toolbar\r\n"),
                    {{QStringLiteral("Печать"), QStringLiteral("DoPrint")}, {QStringLiteral("Старт"), QString()}});
    EXPECT_EQ(Value(QStringLiteral("tb.Count")), QStringLiteral("2"));
    EXPECT_EQ(Value(QStringLiteral("tb Is ShtBook.Toolbar")), QStringLiteral("True"));
    EXPECT_EQ(Value(QStringLiteral("tb(1).Caption")), QStringLiteral("Печать"));
    EXPECT_EQ(Value(QStringLiteral("tb.Item(\"doprint\").Caption")), QStringLiteral("Печать"));
    EXPECT_EQ(Value(QStringLiteral("tb.Item(2.0).Command")), QStringLiteral("1"));
    ASSERT_TRUE(Do(QStringLiteral("For Each b In tb : Seen = Seen & b.Command & \":\" & b.Caption & \";\" : Next")));
    EXPECT_EQ(Value(QStringLiteral("Seen")), QStringLiteral("0:Печать;1:Старт;"));

    // A bad position or an unknown tag is the argument error; nothing changes.
    for (const char* bad : {"tb.Item(0)", "tb.Item(3)", "tb.Item(\"none\")", "tb.Item(\"\")", "tb.Item(Null)"})
        EXPECT_EQ(ErrorOf(QStringLiteral("Set x = ") + QString::fromLatin1(bad)), 10000) << bad;

    // Changes show on the bar at once.
    ASSERT_TRUE(Do(QStringLiteral("tb(2).Caption = \"Стоп\" : tb(2).ToolTip = \"Остановить\" : tb(1).Enabled = False")));
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("Печать/off"), QStringLiteral("Стоп")}));
    EXPECT_EQ(m_frame->UserBar()->actions()[1]->toolTip(), QStringLiteral("Остановить"));
    ASSERT_TRUE(Do(QStringLiteral("tb(1).Visible = False")));
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("Печать/off/hidden"), QStringLiteral("Стоп")}));
    ASSERT_TRUE(Do(QStringLiteral("tb.Visible = False")));
    EXPECT_TRUE(m_frame->UserBar()->isHidden());
    EXPECT_EQ(Value(QStringLiteral("tb.Visible")), QStringLiteral("False"));
    m_book->EnableButtons(0); // a new layout keeps the script's wish
    EXPECT_TRUE(m_frame->UserBar()->isHidden());
    ASSERT_TRUE(Do(QStringLiteral("tb.Visible = True")));
    EXPECT_FALSE(m_frame->UserBar()->isHidden());
    // The tag the book executes is the one the script gave.
    ASSERT_TRUE(Do(QStringLiteral("tb(1).Tag = \"Again\"")));
    EXPECT_EQ(m_book->m_buttonBar.GetButtonTag(4000), QStringLiteral("Again"));
    Picture(QStringLiteral("toolbar"));

    // The design and the file keep what the designer made; the book is not modified.
    EXPECT_FALSE(m_book->IsModified());
    EXPECT_EQ(m_book->m_buttonBar.Buttons()[1].caption, QStringLiteral("Старт"));
    EXPECT_TRUE(m_book->m_buttonBar.Buttons()[0].enabled);
    const QString copy = Path(QStringLiteral("copy.zsh"));
    ASSERT_TRUE(m_book->OnSaveDocument(copy));
    {
        auto* read = new CSheetDoc;
        ASSERT_TRUE(read->OnOpenDocument(copy));
        ASSERT_EQ(read->m_buttonBar.Buttons().size(), 2u);
        EXPECT_EQ(read->m_buttonBar.Buttons()[1].caption, QStringLiteral("Старт"));
        EXPECT_EQ(read->m_buttonBar.Buttons()[0].tag, QStringLiteral("DoPrint"));
        read->DeleteContents();
        read->ExternalRelease();
    }

    // A button that left the bar is the argument error for the object a script still holds.
    ASSERT_TRUE(Do(QStringLiteral("Set held = tb(2)")));
    m_book->m_buttonBar.RemoveButton(m_book->m_buttonBar.Buttons()[1].id);
    EXPECT_EQ(ErrorOf(QStringLiteral("x = held.Caption")), 10000);
    EXPECT_EQ(Value(QStringLiteral("tb.Count")), QStringLiteral("1"));

    // A new run starts from the design; the designer shows the design too.
    m_book->RunCommand(ID_SHEET_RESTART);
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Печать")});
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

TEST_F(SheetTest, BookWithoutWindowHasNoAssistantButItsToolbar)
{
    NewBook(QStringLiteral("Dim tb\r\n"));
    EXPECT_EQ(Text(QStringLiteral("ShtBook.Assistant Is Nothing")), QStringLiteral("True"));
    m_doc->m_buttonBar.AddButton(QStringLiteral("Один"));
    ASSERT_TRUE(Run(QStringLiteral("Set tb = ShtBook.Toolbar : tb(1).Caption = \"Два\"")));
    EXPECT_EQ(Text(QStringLiteral("tb.Count & tb(1).Caption & tb.Visible")), QStringLiteral("1ДваFalse"));
}

TEST_F(BookBarsTest, AssistantShowsPagesThatReachTheBook)
{
    Open(QStringLiteral(
        "Dim a, Heard\r\nSub ShtBook_OnUser(Kind, Param)\r\n  Heard = Kind & \"=\" & Param\r\nEnd Sub\r\n"));
    ASSERT_TRUE(Do(QStringLiteral("Set a = ShtBook.Assistant")));
    EXPECT_EQ(Value(QStringLiteral("a Is ShtBook.Assistant")), QStringLiteral("True"));
    EXPECT_EQ(Value(QStringLiteral("a.Visible")), QStringLiteral("False"));
    ASSERT_TRUE(Do(QStringLiteral("a.Visible = True : a.Caption = \"Помощник\"")));
    EXPECT_TRUE(m_frame->IsHelpBarVisible());
    EXPECT_EQ(m_frame->HelpBar()->dock()->windowTitle(), QStringLiteral("Помощник"));
    EXPECT_EQ(Value(QStringLiteral("a.Caption")), QStringLiteral("Помощник"));
    IWebBrowser* page = m_frame->HelpBar()->Browser();
    ASSERT_NE(page, nullptr);

    // HTML text of the book's script: its page calls the book through its external object.
    {
        const auto offered = webtesting::OfferSpy(page);
        ASSERT_TRUE(Do(QStringLiteral(
            "a.ShowHTML \"<html><body><h3>Помощь по отчёту</h3><p>Страница говорит с книгой.</p><script>\" & _\n"
            "  \"(function ask() { if (window.external && typeof external.call === 'function')\" & _\n"
            "  \" external.get('SheetCount', function (n) { external.call('FireUserEvent', ['pages', n]); });\" & _\n"
            "  \" else setTimeout(ask, 20); })();</script></body></html>\"")));
        ASSERT_TRUE(offered->wait(60000));
        EXPECT_TRUE(offered->takeFirst().at(0).toBool());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Value(QStringLiteral("Heard")) == QStringLiteral("pages=1"); }, 60000))
        << Value(QStringLiteral("Heard")).toStdString();
    // The bar's refresh shows the same text, still reaching the book.
    ASSERT_TRUE(Do(QStringLiteral("Heard = Empty")));
    bool trusted = false;
    m_frame->HelpBar()->SendMessage(WM_COMMAND, ID_HELPBAR_REFRESH, 0);
    ASSERT_TRUE(Offered(page, trusted));
    EXPECT_TRUE(trusted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Value(QStringLiteral("Heard")) == QStringLiteral("pages=1"); }, 60000));
    QTest::qWait(200);
    Picture(QStringLiteral("assistant"));
    if (qEnvironmentVariableIsSet("ZEMVIK_SHEET_PICTURE"))
        m_frame->HelpBar()->Browser()->Widget()->grab().save(qEnvironmentVariable("ZEMVIK_SHEET_PICTURE")
                                                             + QStringLiteral(".assistant-page.png"));

    // A page from elsewhere (here a file outside the program's web folder) gets no channel.
    const QString outside = Path(QStringLiteral("outside.htm"));
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><script>var probe = 1;</script>elsewhere</body></html>");
    }
    trusted = true;
    ASSERT_TRUE(Do(QStringLiteral("a.Navigate \"") + outside + QStringLiteral("\"")));
    ASSERT_TRUE(Offered(page, trusted));
    EXPECT_FALSE(trusted);
    EXPECT_TRUE(page->Url().isLocalFile());
    EXPECT_FALSE(page->HasChannel());

    // The help bar's own commands reach it through the frame.
    m_frame->SendMessage(WM_COMMAND, ID_HELPBAR_HIDE, 0);
    EXPECT_FALSE(m_frame->IsHelpBarVisible());
    EXPECT_EQ(Value(QStringLiteral("a.Visible")), QStringLiteral("False"));

    // An assistant held past its window does nothing.
    IDispatch* held = m_book->GetAssistant();
    ASSERT_NE(held, nullptr);
    m_manager.CloseAllOwned();
    {
        COleDispatchDriver d(held, true);
        BOOL visible = TRUE;
        d.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_BOOL, &visible, reinterpret_cast<const BYTE*>(VTS_NONE));
        EXPECT_FALSE(visible);
        static const BYTE text[] = VTS_BSTR;
        d.InvokeHelper(4, DISPATCH_METHOD, VT_EMPTY, nullptr, text, u"<p>gone</p>");
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

} // namespace
