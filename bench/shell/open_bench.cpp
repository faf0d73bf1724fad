// The program's start on the demo book, in one process: the application object's start-up, the
// main window shown, the book opened through the work area and its chart of accounts shown;
// then the book closed and the program's exit. And opening and closing the book alone, in a
// program that runs; and the start on the demo book with a user, whose logon is given as the
// logon dialog gives it, with the count of password derivations a logon runs and the time of one.
#include "data/access/users.h"
#include "data/session/datasource.h"
#include "database/password.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/wnd.h"
#include "program/demo/demobook.h"
#include "program/shell/ids.h"
#include "program/shell/mainapp.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Setting {
    QTemporaryDir dir;
    QString udl;
    QString securedUdl; // the demo book with one user, "anna" ("anna-pass")
    Setting()
    {
        qputenv("ZEMVIK_RESOURCE_DIR", QByteArrayLiteral(ZEM_RLL_DIR));
        SetProfileFolders(dir.path() + QStringLiteral("/user"), dir.path() + QStringLiteral("/machine"));
        udl = dir.path() + QStringLiteral("/demo.udl");
        CreateDemoBook(dir.path() + QStringLiteral("/demo.zdb"), udl);
        securedUdl = dir.path() + QStringLiteral("/secured.udl");
        CreateDemoBook(dir.path() + QStringLiteral("/secured.zdb"), securedUdl);
        CIDataSource* ds = extGetIDataSource();
        if (!ds->Open(securedUdl) || !DB_CreateUserWithPassword(QStringLiteral("anna"), QStringLiteral("anna-pass")))
            securedUdl.clear();
        ds->Close();
        AfxSetMessageBoxHook([](const QString&, UINT, UINT) { return IDOK; });
    }
};

Setting& setting()
{
    static Setting s;
    return s;
}

void pump()
{
    for (int k = 0; k < 3; ++k) {
        AfxPumpPostedMessages();
        QCoreApplication::processEvents();
    }
}

void BM_StartAndShowTheDemoBook(benchmark::State& state)
{
    const QString udl = setting().udl;
    for (auto _ : state) {
        CMainApp app;
        app.InitInstance({udl});
        pump(); // the posted open, the view selection and the chart
        if (!extGetWorkArea()->m_bOpen)
            state.SkipWithError("the demo book did not open");
        state.PauseTiming();
        app.CloseDatabase();
        app.ExitInstance();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartAndShowTheDemoBook)->Unit(benchmark::kMillisecond);

// The logon as the dialog hands it over: the name and password given, the book opened and shown.
void BM_LogonAndShowTheBook(benchmark::State& state)
{
    const QString udl = setting().securedUdl;
    if (udl.isEmpty()) {
        state.SkipWithError("the user could not be made");
        return;
    }
    CIDataSource* ds = extGetIDataSource();
    qint64 derived = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CMainApp app;
        ds->CredentialsGiven = true;
        ds->LogonUser = QStringLiteral("anna");
        ds->LogonPassword = QStringLiteral("anna-pass");
        const qint64 before = zdb::passwordIterationsRun();
        state.ResumeTiming();
        app.InitInstance({udl});
        pump();
        state.PauseTiming();
        derived += zdb::passwordIterationsRun() - before;
        ds->CredentialsGiven = false;
        if (!extGetWorkArea()->m_bOpen)
            state.SkipWithError("the book did not open");
        app.CloseDatabase();
        app.ExitInstance();
        state.ResumeTiming();
    }
    state.counters["derivations"] =
        benchmark::Counter(double(derived) / zdb::kPasswordIterations, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LogonAndShowTheBook)->Unit(benchmark::kMillisecond);

// One password derivation of the count new hashes get.
void BM_PasswordDerivation(benchmark::State& state)
{
    const zdb::PasswordHash stored = zdb::hashPassword(QStringLiteral("anna-pass"));
    for (auto _ : state)
        benchmark::DoNotOptimize(zdb::verifyPassword(QStringLiteral("anna-pass"), stored.salt, stored.hash));
}
BENCHMARK(BM_PasswordDerivation)->Unit(benchmark::kMillisecond);

void BM_OpenAndCloseTheDemoBook(benchmark::State& state)
{
    CMainApp app;
    app.InitInstance({});
    pump();
    for (auto _ : state) {
        app.OpenDocumentFile(setting().udl);
        pump();
        app.CloseDatabase();
    }
    app.ExitInstance();
}
BENCHMARK(BM_OpenAndCloseTheDemoBook)->Unit(benchmark::kMillisecond);
// Fixed counts, for a memory checker to compare: what one cycle leaves against what 100 leave.
BENCHMARK(BM_OpenAndCloseTheDemoBook)->Name("OpenClose/1")->Iterations(1);
BENCHMARK(BM_OpenAndCloseTheDemoBook)->Name("OpenClose/100")->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication qt(argc, argv);
    setting();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
