// The import of transactions from the payroll program's XML file into the demo book: the file
// read into a plan, and the plan made into one operation and saved, for files of 10,000 and
// 100,000 transactions. Items per second are transactions.
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "program/demo/demobook.h"
#include "program/journal/register.h"
#include "program/journal/xmlimport.h"
#include "program/operations/register.h"
#include "program/shell/mainapp.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Keeps one demo book open for the whole run, in a temporary directory. The directory is declared
// before the application, so it is destroyed after it and the book's files outlast the program
// that has them open.
struct Setting {
    QTemporaryDir dir;
    CMainApp app;
    Setting()
    {
        qputenv("ZEMVIK_RESOURCE_DIR", QByteArrayLiteral(ZEM_RLL_DIR));
        SetProfileFolders(dir.path() + QStringLiteral("/user"), dir.path() + QStringLiteral("/machine"));
        const QString udl = dir.path() + QStringLiteral("/demo.udl");
        CreateDemoBook(dir.path() + QStringLiteral("/demo.zdb"), udl);
        // Every message box is answered with OK at once; a box waiting for a click would stop an
        // unattended run.
        AfxSetMessageBoxHook([](const QString&, UINT, UINT) { return IDOK; });
        RegisterElementCollections();
        RegisterOperationObjects();
        RegisterJournal();
        app.InitInstance({});
        app.OpenDocumentFile(udl);
    }
};

// The book is made on the first call, so a run of only the reading benchmark never builds one. By
// then main has created the QApplication.
Setting& setting()
{
    static Setting s;
    return s;
}

// A payroll's file: each transaction between a few accounts, with a sum.
QByteArray payrollFile(int transactions)
{
    static const char* const pairs[][2] = {{"20", "70"}, {"70", "68"}, {"70", "69"}, {"26", "70"}, {"44", "70"}};
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<payroll source-application=\"salvex7\">\n<transactions>\n";
    for (int i = 1; i <= transactions; ++i) {
        const auto& pair = pairs[i % 5];
        // The remainders keep sums at two decimals and codes varied without random data:
        // transaction 1 takes pair 1 (70 to 68) with the sum 1001,11, and transaction 9000 takes
        // pair 0 (20 to 70) with 1000,10.
        xml += "  <transaction no=\"" + QByteArray::number(i) + "\"><db code=\"" + pair[0] + "\"/><cr code=\"" + pair[1]
               + "\"/><value sum=\"" + QByteArray::number(1000 + i % 9000) + "," + QByteArray::number(10 + i % 90)
               + "\"/></transaction>\n";
    }
    return xml + "</transactions>\n</payroll>\n";
}

XmlImportPlan readPlan(const QByteArray& xml)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return ReadTransactionsXml(buffer);
}

void BM_ReadXmlPlan(benchmark::State& state)
{
    // Built before the loop, so making the text is not counted in the time.
    const QByteArray xml = payrollFile(int(state.range(0)));
    for (auto _ : state) {
        const XmlImportPlan plan = readPlan(xml);
        if (!plan.ok)
            state.SkipWithError("the file was refused");
        benchmark::DoNotOptimize(plan.steps.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * xml.size());
}
BENCHMARK(BM_ReadXmlPlan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The whole import: the file read, the operation built and saved.
void BM_ImportXmlFile(benchmark::State& state)
{
    // Opening the book happens here, outside the timed loop, and must come before the work area is
    // asked for.
    Setting& s = setting();
    if (!extGetWorkArea() || !extGetWorkArea()->m_bOpen) {
        state.SkipWithError("the demo book did not open");
        return;
    }
    const QByteArray xml = payrollFile(int(state.range(0)));
    for (auto _ : state) {
        const XmlImportPlan plan = readPlan(xml);
        if (!plan.ok || !ImportTransactionsPlan(plan))
            state.SkipWithError("the import failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    (void)s;
}
// Each pass saves one more operation into the same book, so the count is fixed at two: the passes
// of both sizes together add 220,000 transactions at most.
BENCHMARK(BM_ImportXmlFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so this must be set first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
