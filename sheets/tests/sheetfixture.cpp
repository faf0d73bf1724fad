/*
 * Runs sheet tests against real books and keeps what the user would have seen. SetUp routes script
 * errors and message boxes into the fixture's lists, so no test waits for an answer. NewBook
 * builds a book in memory and starts its script; Eval, Text, Run and ErrorOf then work on that
 * m_doc and need NewBook first. SheetFrameTest instead opens a saved book through its manager and
 * keeps it in m_book, which those helpers do not use.
 */
#include "sheets/tests/sheetfixture.h"

#include "base/ui/appdata.h"
#include "platform/script/value.h"
#include "platform/ui/modal.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/tests/testlibs.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetview.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>

namespace {
// Initialising this constant registers the environment before main runs the tests; googletest owns
// and deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
}

void SheetTest::SetUp()
{
    ASSERT_TRUE(LoadTestLibraries());
    SetScriptErrorReporter(this);
    AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
        m_messages << text;
        return IDOK;
    });
    extGetAppData()->m_bDesignMode = true;
}

void SheetTest::TearDown()
{
    // A test that releases its book itself must set m_doc to null, or it would be released again
    // here.
    if (m_doc) {
        m_doc->ReleaseEngine();
        m_doc->DeleteContents();
        m_doc->ExternalRelease();
    }
    SetScriptErrorReporter(nullptr);
}

int SheetTest::ShowScriptError(const ScriptErrorReport& report)
{
    m_errors << report.description;
    m_errorSources << report.sourceFile;
    m_errorPlace = QPoint(report.column, report.line);
    return m_errorAnswer;
}

// A second call overwrites m_doc without releasing the earlier book, so the caller releases that
// one first.
CSheetDoc* SheetTest::NewBook(const QString& script)
{
    m_doc = new CSheetDoc;
    EXPECT_TRUE(m_doc->OnNewDocument());
    // Every test script has the variable ErrorOf leaves its answer in.
    m_doc->m_strScript = script + QStringLiteral("\r\nDim LastError\r\n");
    m_doc->OnRunScript(false, false);
    EXPECT_TRUE(m_doc->HasEngine());
    return m_doc;
}

COleVariant SheetTest::Eval(const QString& expression)
{
    COleVariant value;
    if (FAILED(m_doc->CalcFormula(expression, value)))
        return COleVariant(QStringLiteral("<failed>"));
    return value;
}

QString SheetTest::Text(const QString& expression)
{
    return vbs::toStr(Eval(expression));
}

bool SheetTest::Run(const QString& statement)
{
    return SUCCEEDED(m_doc->CalcExpression(statement));
}

long SheetTest::ErrorOf(const QString& statement)
{
    // Resume Next carries the script past a failing statement to the line that saves Err.Number: a
    // statement raising error 11 leaves 11 in LastError. The answer -1 means the probe itself
    // failed or left no number.
    const QString probe =
        QStringLiteral("On Error Resume Next\n") + statement + QStringLiteral("\nLastError = Err.Number\n");
    if (!Run(probe))
        return -1;
    COleVariant v = Eval(QStringLiteral("LastError"));
    return SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4)) ? v.lVal : -1;
}

void SheetFrameTest::Open(const QString& script, const QString& name)
{
    const QString path = Path(name);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    auto* book = new CSheetDoc;
    ASSERT_TRUE(book->OnNewDocument());
    book->m_strScript = script;
    ASSERT_TRUE(book->OnSaveDocument(path));
    // The saved copy is dropped here, so the book under test comes from the file through the
    // manager.
    book->ExternalRelease();
    m_book = static_cast<CSheetDoc*>(m_manager.OpenSheet2(path, 1, nullptr));
    ASSERT_NE(m_book, nullptr);
    m_frame = m_book->GetSheetFrame();
    m_view = m_frame->View();
    m_frame->m_hWnd->resize(760, 480);
    QApplication::processEvents();
}

void SheetFrameTest::TearDown()
{
    // The window's books close while the base fixture still records script errors.
    m_manager.CloseAllOwned();
    SheetTest::TearDown();
}

bool SheetFrameTest::Enabled(UINT id)
{
    struct Probe : CCmdUI {
        bool on = false;
        void Enable(BOOL b) override { on = b; }
    } probe;
    probe.m_nID = id;
    // As a menu or a bar asks: a command without an update handler is on when it has a handler.
    probe.DoUpdate(m_frame, TRUE);
    return probe.on;
}

QStringList SheetFrameTest::MenuTitles() const
{
    QStringList titles;
    for (QAction* a : m_frame->mainWindow()->menuBar()->actions())
        titles << a->text();
    return titles;
}

void SheetFrameTest::Picture(const QString& name) const
{
    QApplication::processEvents();
    if (qEnvironmentVariableIsSet("ZEMVIK_SHEET_PICTURE"))
        m_frame->m_hWnd->grab().toImage().save(qEnvironmentVariable("ZEMVIK_SHEET_PICTURE") + u'.' + name
                                               + QStringLiteral(".png"));
}
