// The report automation object driven by a script, and the intranet's report pages, on the
// small report book of the data set tests (both engines).
#include "data/reference/accounts.h"
#include "outside/reports/reportmanager.h"
#include "outside/reports/reportobject.h"
#include "outside/reports/reportparams.h"

#include "data/reports/tests/reportbook.h"
#include "platform/script/activescript.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A script host with one named item, "Report"; it keeps the last error the script raised.
class ReportSite final : public IActiveScriptSite {
public:
    // The pointer is borrowed without a reference of its own, so the report has to outlive the
    // site. In runScript it does, because the caller holds the report for the whole run.
    explicit ReportSite(IDispatch* report) : m_report(report) {}
    // No AddRef goes with the pointer handed out, since the counts below are constants. Other
    // interfaces an engine may ask for are refused with a null pointer.
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = (iid == IID_IUnknown || iid == IID_IActiveScriptSite) ? static_cast<IActiveScriptSite*>(this) : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // Fixed counts keep an engine's Release from ever deleting the site, which lives on
    // runScript's stack.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetLCID(LCID*) override { return E_NOTIMPL; }
    HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** ti) override
    {
        // The type information is nulled before the name is checked, so the caller finds a defined
        // value there on the failure path too.
        if (ti)
            *ti = nullptr;
        // compare answers nonzero for a different name, so this refuses names other than "Report"
        // in any letter case, and also requests that want only type information.
        if (!(mask & SCRIPTINFO_IUNKNOWN) || OleStrToQString(name).compare(QLatin1String("Report"), Qt::CaseInsensitive))
            return E_FAIL;
        *item = m_report;
        // The engine receives a reference it will release itself, so one is added on its behalf.
        m_report->AddRef();
        return S_OK;
    }
    HRESULT GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT OnStateChange(SCRIPTSTATE) override { return S_OK; }
    // Called by the engine for an error the script did not handle. A later error replaces the text
    // of an earlier one.
    HRESULT OnScriptError(IActiveScriptError* error) override
    {
        EXCEPINFO info{};
        error->GetExceptionInfo(&info);
        ULONG line = 0;
        LONG column = 0;
        DWORD_PTR cookie = 0;
        error->GetSourcePosition(&cookie, &line, &column);
        lastError = QStringLiteral("line %1: %2").arg(line + 1).arg(OleStrToQString(info.bstrDescription));
        // The three strings belong to the receiver of the EXCEPINFO. They are freed only after the
        // description has been copied into lastError.
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrHelpFile);
        return S_OK;
    }
    HRESULT OnEnterScript() override { return S_OK; }
    HRESULT OnLeaveScript() override { return S_OK; }
    // Empty as long as no error was raised; runScript returns it as its result.
    QString lastError;

private:
    IDispatch* m_report;
};

// Runs `text` with the report as "Report"; answers the script's failure, empty when none.
QString runScript(IDispatch* report, const QString& text)
{
    // Declared before the engine pointers and so destroyed after them: the engine holds the site's
    // address and must be released first.
    ReportSite site(report);
    ComPtr<IActiveScript> engine;
    ComPtr<IActiveScriptParse> parse;
    // A missing engine gives a text rather than an empty answer, so a test cannot pass without
    // having run its script.
    if (CreateScriptEngine(&engine) != S_OK || engine.queryInterface(IID_IActiveScriptParse, parse) != S_OK)
        return QStringLiteral("no engine");
    // The site comes first because the engine asks it for the object behind a named item, and the
    // item is added before the text that uses it is parsed.
    engine->SetScriptSite(&site);
    parse->InitNew();
    engine->AddNamedItem(u"Report", SCRIPTITEM_ISVISIBLE);
    // The text must have run by the time this returns: the tests then read the files and
    // properties it leaves behind.
    const HRESULT hr = parse->ParseScriptText(reinterpret_cast<LPCOLESTR>(text.utf16()), nullptr, nullptr, nullptr, 0,
                                              0, 0, nullptr, nullptr);
    engine->Close();
    // A failure that never reached OnScriptError would look like success, so its code is told
    // instead. Otherwise the site's text is preferred, as it has the line and description.
    if (FAILED(hr) && site.lastError.isEmpty())
        return QStringLiteral("failed: %1").arg(hr);
    return site.lastError;
}

// The cast is unchecked, so pass only objects that CreateStandardReport made. The result holds no
// reference and is valid while the caller's pointer lives.
CReportObject* objectOf(IDispatch* report)
{
    return static_cast<CReportObject*>(CAutomationObject::FromIDispatch(report));
}

using ReportObject = ReportBookTest;

TEST_P(ReportObject, ScriptMakesEveryKindAndSavesItAsPdfAndHtml)
{
    QTemporaryDir dir;
    // Only the period is set here; the script chooses the kind through Name.
    StdRepDescriptor descriptor;
    descriptor.Period.SetMonth(2026, 1);
    ComPtr<IDispatch> report;
    report.attach(extGetReportManager()->CreateStandardReport(descriptor));
    ASSERT_TRUE(report);

    // The account is set once and must survive each change of Name, since RepSynth is refused
    // without one. arg replaces every %1 with the directory. If the price list were saved after
    // all, Err.Number would be 0 rather than 10000, and the script would raise its own error 1,
    // which ends up in runScript's answer.
    const QString script = QStringLiteral(R"(
        Dim k, log
        Report.Account = 151
        For Each k In Array("RepBalance", "RepChess", "RepSynth", "RepTurn", "RepSubList", "RepGLedger", _
                            "RepCommon", "RepBankList", "RepCashBook", "RepJournal", "RepDocList", "RepCross", _
                            "RepTax", "RepPriceList", "RepWizard", "RepWizard2")
            Report.Name = k
            If k = "RepTax" Then Report.Element = 1 Else Report.Element = 0
            If k = "RepPriceList" Then
                ' The book has no price list: the report refuses with its message.
                On Error Resume Next
                Report.SaveAs "%1/" & k & ".pdf"
                If Err.Number <> 10000 Or Report.ErrorText = "" Or Err.Description <> Report.ErrorText Then
                    On Error GoTo 0
                    Err.Raise 1, , "price list: " & Err.Number & " " & Err.Description
                End If
                On Error GoTo 0
            Else
                Report.SaveAs "%1/" & k & ".pdf"
                Report.SaveAs "%1/" & k & ".html"
            End If
        Next
        ' The period and parameters reach the request.
        Report.Name = "RepTurn"
        Report.DateFrom = #12/1/2025#
        Report.DateTo = #1/31/2026#
        Report.ByMonth = True
        Report.Title = "Оборот по 51"
        If Report.Kind <> 11 Or Report.Title <> "Оборот по 51" Then Err.Raise 1, , "properties"
        Report.Refresh
    )")
                               .arg(dir.path());
    ASSERT_EQ(runScript(report.get(), script).toStdString(), "");

    // The loop follows the program's list of kinds, not the script's array, so a kind added there
    // but not to the script fails here for want of a file.
    for (const ReportKindName& kind : reportKindNames()) {
        if (kind.kind == ReportKind::PriceList)
            continue;
        SCOPED_TRACE(kind.name.toStdString());
        QFile pdf(dir.filePath(kind.name + QStringLiteral(".pdf")));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.read(5) == "%PDF-");
        QFile html(dir.filePath(kind.name + QStringLiteral(".html")));
        ASSERT_TRUE(html.open(QIODevice::ReadOnly));
        // The script sets Title only after the last file is saved, so each page still carries the
        // title of its kind, escaped as HTML text.
        EXPECT_TRUE(QString::fromUtf8(html.readAll()).contains(reportKindTitle(kind.kind).toHtmlEscaped()));
    }

    const ReportRequest& request = objectOf(report.get())->Request();
    EXPECT_EQ(request.kind, ReportKind::Turn);
    // The script's #12/1/2025# is month first: 1 December, not 12 January.
    EXPECT_EQ(request.from, QDate(2025, 12, 1));
    EXPECT_EQ(request.to, QDate(2026, 1, 31));
    EXPECT_EQ(request.account, k51);
    EXPECT_TRUE(request.byMonth);
    EXPECT_EQ(objectOf(report.get())->Document().title, QStringLiteral("Оборот по 51"));
}

TEST_P(ReportObject, ScriptSeesFiguresAndErrors)
{
    StdRepDescriptor descriptor;
    descriptor.ReportKind = 0;
    descriptor.Period.SetMonth(2026, 1);
    descriptor.Flag = true; // built at once
    ComPtr<IDispatch> report;
    report.attach(extGetReportManager()->CreateStandardReport(descriptor));
    ASSERT_TRUE(report);
    CReportObject* object = objectOf(report.get());
    ASSERT_TRUE(object->EnsureBuilt()) << object->LastError().toStdString();
    const ReportDocument& doc = object->Document();
    ASSERT_FALSE(doc.rows.empty());
    // The script reads the same cell as Cell(RowCount - 1, 0), which pins its row and column
    // numbers as counted from zero.
    const QString last = doc.cellText(doc.rows.back(), 0);

    QTemporaryDir dir;
    // Each failing step appends its error number, and Err.Clear follows so that a step that
    // wrongly succeeds adds 0 instead of the previous number. The first step also adds whether the
    // message names the bad kind, giving "10000:True;" and then four times "10000;". On Error GoTo
    // 0 must precede the last check, or its Err.Raise would be swallowed.
    const QString script = QStringLiteral(R"(
        If Report.RowCount <> %1 Or Report.ColumnCount <> %2 Then Err.Raise 1, , "size"
        If Report.Cell(Report.RowCount - 1, 0) <> "%3" Then Err.Raise 1, , "cell"
        Dim failures
        On Error Resume Next
        Report.Name = "RepNothing"
        failures = failures & Err.Number & ":" & (InStr(Err.Description, "RepNothing") > 0) & ";" : Err.Clear
        Report.Cell 99999, 0
        failures = failures & Err.Number & ";" : Err.Clear
        Report.SaveAs "%4/balance.doc"
        failures = failures & Err.Number & ";" : Err.Clear
        Report.SaveAs "%4/none/balance.pdf"
        failures = failures & Err.Number & ";" : Err.Clear
        Report.Name = "RepSynth"
        Report.Account = 0
        Report.Refresh
        failures = failures & Err.Number & ";" : Err.Clear
        On Error GoTo 0
        If failures <> "10000:True;10000;10000;10000;10000;" Then Err.Raise 1, , failures
    )")
                               .arg(doc.rows.size())
                               .arg(doc.columns.size())
                               .arg(last)
                               .arg(dir.path());
    EXPECT_EQ(runScript(report.get(), script), QString());
}

TEST_P(ReportObject, IntranetPagesAnswerWithTheirStatus)
{
    struct Case {
        const char16_t* query;
        int status;
        const char16_t* part; // a text the body must hold
    };
    // Pages name an account by its code, as a user types it.
    CGArray<SHORT_ACCOUNT_INFO> found;
    ASSERT_TRUE(DB_Account_LoadArray({151}, found));
    ASSERT_EQ(found.size(), 1u);
    // The string must outlive the cases, which keep only a pointer to its characters.
    const std::u16string synth =
        u"rep=repsynth&from=01.01.2026&to=31.01.2026&acc=" + found.front().Code.toQString().toStdU16String();
    // The bytes E5 90 8D are UTF-8 for U+540D, which is 21517 in decimal, hence the reference
    // expected for that query. Bad values come back in the page, so the one with a tag has to
    // return escaped.
    const Case cases[] = {
        {u"", 200, u"rep=RepBalance&amp;from="},
        {u"rep=RepBalance&from=2026-01-01&to=2026-01-31", 200, u"<TABLE"},
        {synth.c_str(), 200, u"<TABLE"},
        {u"rep=repsynth&from=01.01.2026&to=31.01.2026&acc=99.99.99", 400, u"Нет счёта с кодом «99.99.99»"},
        {u"rep=%3Cb%3Ex", 400, u"&lt;b&gt;x"},
        // The page goes out in windows-1251: a character it lacks is sent as a reference.
        {u"rep=%E5%90%8D", 400, u"&#21517;"},
        {u"rep=RepBalance&from=2026-13-01", 400, u"2026-13-01"},
        {u"rep=RepSynth&from=2026-01-01&to=2026-01-31", 400, u"acc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.query).toStdString());
        QString out;
        CRepHTML page;
        page.Output = &out;
        page.ParseGet(QString::fromUtf16(c.query));
        // True means that a page was written, even for a refused request; only Status tells 200
        // from 400.
        ASSERT_TRUE(extGetReportManager()->DoHTML(page));
        EXPECT_EQ(page.Status, c.status);
        EXPECT_TRUE(out.startsWith(QLatin1String("<BODY>")) && out.endsWith(QLatin1String("</BODY>")));
        EXPECT_TRUE(out.contains(QString::fromUtf16(c.part), Qt::CaseInsensitive)) << out.toStdString();
    }

    // A report that cannot be built (the book is gone) is a failed page, not a success.
    resetDataSource();
    // The query is the one that gave 200 above, so the missing data source alone accounts for the
    // different status.
    QString out;
    CRepHTML page;
    page.Output = &out;
    page.ParseGet(QStringLiteral("rep=RepBalance&from=2026-01-01&to=2026-01-31"));
    ASSERT_TRUE(extGetReportManager()->DoHTML(page));
    EXPECT_EQ(page.Status, 500);
    EXPECT_FALSE(out.contains(QLatin1String("<table"), Qt::CaseInsensitive));
}

// A saved report opens in a window of its own, which the manager closes with its windows; a
// file that is no saved report, or a report that cannot be built, is told to the user once.
TEST_P(ReportObject, SavedReportOpensInAWindow)
{
    // Only visible windows count, so one that is closed but not yet deleted is already left out.
    const auto windows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() && w->inherits("ReportWindow");
        return n;
    };
    QStringList shown;
    // The hook answers in place of a message box, which would otherwise wait for a user. It refers
    // to the local list, so the previous hook is put back before the test ends.
    const MessageBoxHook previous = AfxSetMessageBoxHook([&](const QString& text, UINT, UINT) {
        shown << text;
        return IDOK;
    });
    QTemporaryDir dir;
    ReportRequest request;
    request.kind = ReportKind::Chess;
    request.from = QDate(2026, 1, 1);
    request.to = QDate(2026, 1, 31);
    QString error;
    const QString path = dir.filePath(QStringLiteral("chess.zrp"));
    ASSERT_TRUE(writeReportFile(path, request, QString(), error));
    // Counts are compared with this one, so report windows already open do not matter.
    const int before = windows();
    EXPECT_TRUE(extGetReportManager()->OpenStandardReport(path));
    EXPECT_EQ(windows(), before + 1);
    EXPECT_TRUE(shown.isEmpty());

    StdRepDescriptor synth;
    synth.ReportKind = 2; // the analysis of an account, without one
    EXPECT_FALSE(extGetReportManager()->OpenStandardReport(synth));
    EXPECT_FALSE(extGetReportManager()->OpenStandardReport(dir.filePath(QStringLiteral("none.zrp"))));
    // The list was empty after the successful opening, so two messages mean one for each failure.
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(windows(), before + 1);

    EXPECT_TRUE(extGetReportManager()->CloseAllOwned());
    EXPECT_EQ(windows(), before);
    AfxSetMessageBoxHook(previous);
}

// TEST_P bodies run only when their suite is instantiated, which happens here.
ZDB_BOTH_ENGINES(ReportObject);

} // namespace
