#include "sheets/tests/sheetfixture.h"

#include "base/ui/appdata.h"
#include "platform/script/value.h"
#include "platform/ui/modal.h"
#include "platform/ui/tests/testlibs.h"

namespace {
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
    return Continue;
}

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
    const QString probe = QStringLiteral("On Error Resume Next\n") + statement + QStringLiteral("\nLastError = Err.Number\n");
    if (!Run(probe))
        return -1;
    COleVariant v = Eval(QStringLiteral("LastError"));
    return SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4)) ? v.lVal : -1;
}
