// The work views at scale: one tree level of 10,000 counterparties opened (and closed again,
// which releases their objects), and a list of 100,000 rows sorted by a text column, by a figure
// column, and scrolled from top to bottom a page at a time with each page painted.
#include "data/reference/agents.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/wnd.h"
#include "program/demo/demobook.h"
#include "program/shell/mainapp.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"
#include "program/workview/complistctrl.h"
#include "program/workview/comtreeview.h"
#include "program/workview/treekinds.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

// Both the number of records created and the size each pass is checked against, so a level that
// comes back short ends the benchmark with an error instead of a flattering time.
constexpr int kAgents = 10000;
constexpr int kRows = 100000;

// Handling one message or event can queue another, so the two queues are drained in turn, three
// rounds in all.
void pump()
{
    for (int k = 0; k < 3; ++k) {
        AfxPumpPostedMessages();
        QCoreApplication::processEvents();
    }
}

// The demo book with a group of 10,000 counterparties, open in the program.
struct Book {
    // Members are destroyed in reverse order, so the temporary folder outlives the application
    // object whose book lies in it.
    QTemporaryDir dir;
    CMainApp app;
    long group = 0;
    Book()
    {
        qputenv("ZEMVIK_RESOURCE_DIR", QByteArrayLiteral(ZEM_RLL_DIR));
        SetProfileFolders(dir.path() + QStringLiteral("/user"), dir.path() + QStringLiteral("/machine"));
        const QString udl = dir.path() + QStringLiteral("/demo.udl");
        CreateDemoBook(dir.path() + QStringLiteral("/demo.zdb"), udl);
        AfxSetMessageBoxHook([](const QString&, UINT, UINT) { return IDOK; });
        app.InitInstance({udl});
        // The book is opened by a posted message, so the queue must run before records can be
        // created in it.
        pump();
        group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Розница"), GUID_NULL);
        // Padding to five digits makes text order equal numeric order: k = 7 gives "Покупатель
        // 00007".
        for (int k = 0; k < kAgents; ++k)
            SHORT_AGENT_INFO::DB_CreateNew(group, 4, QStringLiteral("Покупатель %1").arg(k, 5, 10, QLatin1Char('0')),
                                           GUID_NULL);
    }
    ~Book()
    {
        app.CloseDatabase();
        app.ExitInstance();
    }
};

// Built on the first call and shared by the two counterparty benchmarks, so the 10,000 inserts are
// made once and stay outside the timed loops.
Book& book()
{
    static Book b;
    return b;
}

void BM_ExpandTenThousandAgents(benchmark::State& state)
{
    const long group = book().group;
    CComTreeView tree;
    tree.resize(300, 700);
    tree.show();
    tree.SwitchKind(30817, QStringLiteral("Контрагенты"));
    QTreeWidgetItem* item = tree.FindChild(tree.Root(), group);
    if (!item) {
        state.SkipWithError("the group is not in the tree");
        return;
    }
    for (auto _ : state) {
        item->setExpanded(true);
        benchmark::DoNotOptimize(item->childCount());
        state.PauseTiming();
        if (item->childCount() != kAgents)
            state.SkipWithError("the level is not whole");
        // Collapsing puts the item back to its starting state for the next pass. It runs with the
        // clock stopped, so the figure covers opening alone.
        item->setExpanded(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExpandTenThousandAgents)->Unit(benchmark::kMillisecond);

// The part of it that reads the level from the book into the element objects.
void BM_ReadTenThousandAgents(benchmark::State& state)
{
    CTreePath path;
    path.Add(DWORD(book().group));
    for (auto _ : state) {
        // A new vector each pass, so no capacity is carried over. It is destroyed after timing
        // resumes, so freeing the rows is part of the figure.
        std::vector<TreeRow> rows;
        QueryTreeLevel(etAgent, path, rows);
        state.PauseTiming();
        if (rows.size() != size_t(kAgents))
            state.SkipWithError("the level is not whole");
        // Empties the element cache off the clock, so that each pass starts without the objects
        // the previous one made.
        CElementRegistry::Cache(etAgent).RemoveAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadTenThousandAgents)->Unit(benchmark::kMillisecond);

// A list of 100,000 rows: a name, a sum and a note each.
class BigList : public CComListCtrl {
public:
    static constexpr ColumnDescriptor kColumns[] = {{0, 20, 0, true},
                                                    {22975, 200, 0, true},
                                                    {22979, 100, 1, true},
                                                    {22980, 200, 0, true}};
    BigList()
    {
        SetupColumns(kColumns, QString(), QString());
        std::vector<CListModel::Row> rows(kRows);
        // A fixed seed gives the same rows in every run, which keeps the sort times comparable.
        quint32 seed = 12345;
        for (int k = 0; k < kRows; ++k) {
            // Unsigned arithmetic wraps modulo 2^32. The first step gives 3554416254, so row 0 has
            // the number 316254 and the sum "16254,54".
            seed = seed * 1103515245u + 12345u;
            rows[size_t(k)].key = quint32(k + 1);
            rows[size_t(k)].image = 8;
            rows[size_t(k)].texts = {QString(), QStringLiteral("Накладная № %1").arg(seed % 900000),
                                     QStringLiteral("%1,%2").arg(seed % 100000).arg(seed % 100, 2, 10, QLatin1Char('0')),
                                     QStringLiteral("Примечание %1").arg(k)};
        }
        Model()->SetRows(std::move(rows));
    }

protected:
    void SortItems() override { Model()->SortByColumn(SortColumn(), SortDescending()); }
};

// The argument is the column: 1 sorts by the name text, 2 by the sum.
void BM_SortHundredThousandRows(benchmark::State& state)
{
    BigList list;
    list.resize(700, 600);
    list.show();
    const int column = int(state.range(0));
    bool descending = false;
    for (auto _ : state) {
        list.SortBy(column, descending);
        // Flipping the direction makes the next pass reorder the rows; repeating the same order
        // would time a sort of data already sorted.
        descending = !descending;
        // Grabbing the viewport paints it at once, so the figure is the sort plus one repaint of
        // the visible rows.
        benchmark::DoNotOptimize(list.ReportView()->viewport()->grab());
    }
}
BENCHMARK(BM_SortHundredThousandRows)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ScrollHundredThousandRowsAPageAtATime(benchmark::State& state)
{
    BigList list;
    list.resize(700, 600);
    list.show();
    // Pending layout events must run first, because the scroll bar's range and page step are read
    // below.
    QCoreApplication::processEvents();
    QScrollBar* bar = list.ReportView()->verticalScrollBar();
    if (bar->maximum() <= 0)
        state.SkipWithError("the list does not scroll");
    for (auto _ : state) {
        // Goes back to the top when a full page would pass the end. With a maximum of 100 and a
        // page of 30 the values are 0, 30, 60, 90, then 0.
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        benchmark::DoNotOptimize(list.ReportView()->viewport()->grab());
    }
}
BENCHMARK(BM_ScrollHundredThousandRowsAPageAtATime)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set before
    // it; it also replaces any value from the environment.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
