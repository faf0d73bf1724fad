// Application.CreateBook from a script of the program: new books, books by file name and by
// project item, with the start parameter handed on and shown or hidden as asked.
#include "program/shell/tests/scriptprobe.h"
#include "program/shell/tests/programtest.h"

#include "base/ui/appdata.h"
#include "data/session/datasource.h"
#include "data/templates/forms.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetmanager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QTimer>

#include <memory>

namespace {

// The script's variables hold the application object, which lives inside the application: the
// fixture's probe lets them go before the application is destroyed.
class CreateBook : public ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        probe().Add(QStringLiteral("App"), m_app->GetIDispatch(true));
    }
};

} // namespace

TEST_F(CreateBook, MakesRunsStoresAndOpensBooks)
{
    const QString path = TestFolder() + QStringLiteral("/made.zsh");
    QFile::remove(path);
    // A new book, hidden, with a parameter its script reads.
    ASSERT_EQ(probe().Run(QStringLiteral("Dim B\nSet B = App.CreateBook(\"\", 0, \"start\")")), "");
    EXPECT_EQ(probe().Eval(QStringLiteral("B.StartParam & B.SheetCount & B.Visible")), "start1False");
    ASSERT_EQ(probe().Run(QStringLiteral("B.ActiveSheet.Cell(1, 1).Value = 5\n"
                                         "B.Sheet(\"Sheet1\").Cell(2, 1).Formula = \"=A1*3\"\n"
                                         "B.Recalc\nB.SaveAs \"")
                          + path + QStringLiteral("\"\nB.Close")),
              "");
    EXPECT_EQ(probe().Eval(QStringLiteral("B.ActiveSheet.Cell(2, 1).Value")), "15");
    Pump();

    // By file name, shown by default; the stored values come back and the formula runs again.
    ASSERT_EQ(probe().Run(QStringLiteral("Set B = App.CreateBook(\"") + path + QStringLiteral("\")")), "");
    EXPECT_EQ(probe().Eval(QStringLiteral("B.Visible & B.FileName & B.ActiveSheet.Cell(2, 1).Value")), "Truemade.zsh15");

    // By project item: a sheet item opens its file; the id 0 makes a new book; a dialog item is refused.
    FORM_ITEM_INFO sheet, dialog;
    sheet.Type = FORM_ITEM_INFO::kSheet;
    sheet.Name = QStringLiteral("Таблица");
    sheet.FileName = path;
    dialog.Type = FORM_ITEM_INFO::kDialog;
    dialog.Name = QStringLiteral("Диалог");
    dialog.FileName = TestFolder() + QStringLiteral("/dialog.zdg");
    ASSERT_TRUE(DB_Form_CreateNew(sheet) && DB_Form_CreateNew(dialog));
    EXPECT_EQ(probe().Eval(QStringLiteral("App.CreateBook(%1, 0).ActiveSheet.Cell(1, 1).Value").arg(sheet.ID)), "5");
    EXPECT_EQ(probe().Eval(QStringLiteral("App.CreateBook(0, 0).PathName")), "");
    EXPECT_EQ(probe().Eval(QStringLiteral("E(\"Set x = App.CreateBook(%1)\")").arg(dialog.ID)), "29002");
    EXPECT_EQ(probe().Eval(QStringLiteral("App.CreateBook(\"/no/such/book.zsh\") Is Nothing")), "True");
    EXPECT_TRUE(DB_Form_Delete(sheet.ID) && DB_Form_Delete(dialog.ID));
}

// Closing the main window first asks about a book modified in the editor: Cancel keeps the program
// and the book; closing the owned windows asks again and, on No, closes it.
TEST_F(CreateBook, ClosingTheProgramAsksToSaveAModifiedBook)
{
    extGetAppData()->m_bDesignMode = true; // books open for editing only in design mode
    auto* book = static_cast<CSheetDoc*>(extGetSheetManager()->OpenSheet(QString(), 1, 0));
    ASSERT_NE(book, nullptr);
    book->SetModifiedFlag(); // as the user's edit does
    ASSERT_TRUE(book->IsModified());
    const QString question = QStringLiteral("Сохранить изменения в %1?").arg(book->GetTitle());

    m_answers = {IDCANCEL};
    QCloseEvent close;
    QCoreApplication::sendEvent(extGetMainFrame()->mainWindow(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(m_messages, QStringList{question}) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(extGetSheetManager()->OpenBooks().size(), 1u);
    EXPECT_TRUE(extGetIDataSource()->IsOpen());

    m_messages.clear();
    m_answers = {IDNO};
    EXPECT_TRUE(m_app->CloseAllOwned());
    EXPECT_EQ(m_messages, QStringList{question});
    EXPECT_TRUE(extGetSheetManager()->OpenBooks().empty());
}

// Application.Quit from a script asks about the modified book as closing the window does: Cancel
// keeps the program, the book and the open database; No lets the program end.
TEST_F(CreateBook, ApplicationQuitAsksToSaveAModifiedBookFirst)
{
    extGetAppData()->m_bDesignMode = true;
    auto* book = static_cast<CSheetDoc*>(extGetSheetManager()->OpenSheet(QString(), 1, 0));
    ASSERT_NE(book, nullptr);
    book->SetModifiedFlag();
    const QString question = QStringLiteral("Сохранить изменения в %1?").arg(book->GetTitle());

    m_answers = {IDCANCEL};
    ASSERT_EQ(probe().Run(QStringLiteral("App.Quit")), "");
    EXPECT_EQ(m_messages, QStringList{question}) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(extGetSheetManager()->OpenBooks().size(), 1u);
    EXPECT_TRUE(extGetIDataSource()->IsOpen());
    EXPECT_TRUE(extGetWorkArea()->m_bOpen);
    // The message loop was not told to end: a loop started now runs until it is ended.
    QEventLoop kept;
    QTimer::singleShot(0, &kept, [&kept] { kept.exit(1); });
    EXPECT_EQ(kept.exec(), 1);

    m_messages.clear();
    m_answers = {IDNO};
    ASSERT_EQ(probe().Run(QStringLiteral("App.Quit")), "");
    EXPECT_EQ(m_messages, QStringList{question});
    EXPECT_FALSE(extGetIDataSource()->IsOpen());
    EXPECT_FALSE(extGetWorkArea()->m_bOpen);
    QEventLoop ended;
    QTimer::singleShot(0, &ended, [&ended] { ended.exit(1); });
    EXPECT_EQ(ended.exec(), -1); // told to end: a loop started now returns at once
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); }); // takes the word back for the next tests
    QCoreApplication::exec();
}
