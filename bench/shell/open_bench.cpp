// The program's start on the demo book, in one process: the application object's start-up, the
// main window shown, the book opened through the work area and its chart of accounts shown;
// then the book closed and the program's exit. And opening and closing the book alone, in a
// program that runs.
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
    Setting()
    {
        qputenv("ZEMVIK_RESOURCE_DIR", QByteArrayLiteral(ZEM_RLL_DIR));
        SetProfileFolders(dir.path() + QStringLiteral("/user"), dir.path() + QStringLiteral("/machine"));
        udl = dir.path() + QStringLiteral("/demo.udl");
        CreateDemoBook(dir.path() + QStringLiteral("/demo.zdb"), udl);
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
