// Compiling a text of many one-line classes, as Execute does: the time should grow with the
// number of classes, no faster (Google Benchmark's fitted complexity says which it does).
#include "platform/script/engine.h"

#include <benchmark/benchmark.h>

namespace {

void compileClasses(benchmark::State& state)
{
    QString text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += QStringLiteral("Class K%1 : Public x : End Class\n").arg(i);
    for (auto _ : state) {
        vbs::Engine engine;
        vbs::ScriptError err;
        if (!engine.parseScriptText(text, 0, 1, &err))
            state.SkipWithError("the text did not compile");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(compileClasses)->RangeMultiplier(2)->Range(2000, 32000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
