// The grid's painting does not grow with its row count: a full repaint of a 1000 x 700 window
// and one scroll step (a line down and back, each repainted at once) on grids of 1,000 and
// 100,000 rows whose texts are made on demand, as the journal's are.
#include "base/grids/gridcontrol.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

class OnDemandGrid : public CGridControl {
public:
    GridCellType GetCellType(QPoint) const override { return gctEditor; }
    QString GetCellText(QPoint pt) override
    {
        switch (pt.x()) {
        case 0: return QString::number(pt.y() + 1);
        case 1: return QStringLiteral("Контрагент %1").arg(pt.y() % 997);
        case 2: return QStringLiteral("%1,%2").arg(pt.y() * 37 % 100000).arg(pt.y() % 100, 2, 10, QLatin1Char('0'));
        default: return QStringLiteral("Текст %1.%2").arg(pt.y()).arg(pt.x());
        }
    }
    GridAlignType GetCellAlign(QPoint pt) override { return pt.x() == 2 ? gaRight : gaLeft; }
    QString GetTopHeaderText(int column) override { return QStringLiteral("Колонка %1").arg(column + 1); }
};

struct Window {
    explicit Window(int rows)
    {
        host.resize(1000, 700);
        grid.m_nFixedColumns = 1;
        grid.Create(&host, 1000, QRect(0, 0, 1000, 700));
        // Past the 32767 rows that a size change allows, as appended records may go.
        grid.SetNewSize({8, 10});
        grid.m_sizeGrid.cy = rows;
        grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, WORD(rows / 2)));
        for (int c = 0; c < 8; ++c)
            grid.SetColumnWidth(c, 120);
        host.show();
        QApplication::processEvents();
    }
    QWidget host;
    OnDemandGrid grid;
};

void BM_FullRepaint(benchmark::State& state)
{
    Window w(int(state.range(0)));
    QWidget* viewport = w.grid.Viewport();
    for (auto _ : state)
        viewport->repaint();
    state.counters["top_row"] = w.grid.m_nTopRow;
}
BENCHMARK(BM_FullRepaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State& state)
{
    Window w(int(state.range(0)));
    bool down = true;
    for (auto _ : state) {
        w.grid.SendMessage(WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP);
        down = !down;
    }
}
BENCHMARK(BM_ScrollStep)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
