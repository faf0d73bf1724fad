// Conversions of values to and from text in the user's locale, as the grids, reports and scripts
// make them, with the process's context empty and holding as many objects as the program's does:
// each conversion reads the locale from the context.

#include <benchmark/benchmark.h>

#include "platform/core/context.h"
#include "platform/core/lcid.h"
#include "platform/core/variant.h"

#include <utility>

namespace {

// Objects of distinct types that fill the context the way a running program's areas do.
template <int N>
struct Filler {
    int value = N;
};

template <int... N>
void fill(std::integer_sequence<int, N...>)
{
    (benchmark::DoNotOptimize(zemState<Filler<N>>()), ...);
}

// The context of the benchmark: empty (0) or with 200 objects of other kinds in it.
void prepare(const benchmark::State& state)
{
    if (state.range(0) > 0)
        fill(std::make_integer_sequence<int, 200>());
}

void BM_NumberToText(benchmark::State& state)
{
    ScopedContext context;
    prepare(state);
    double value = 1234567.891;
    for (auto _ : state) {
        BSTR text = nullptr;
        VarBstrFromR8(value, LOCALE_USER_DEFAULT, 0, &text);
        benchmark::DoNotOptimize(text);
        SysFreeString(text);
        value += 1;
    }
}

void BM_TextToNumber(benchmark::State& state)
{
    ScopedContext context;
    prepare(state);
    const BSTR text = SysAllocString(u"1\u00A0234\u00A0567,891");
    for (auto _ : state) {
        double value = 0;
        VarR8FromStr(text, LOCALE_USER_DEFAULT, 0, &value);
        benchmark::DoNotOptimize(value);
    }
    SysFreeString(text);
}

void BM_DateToText(benchmark::State& state)
{
    ScopedContext context;
    prepare(state);
    DATE date = 45000.5;
    for (auto _ : state) {
        BSTR text = nullptr;
        VarBstrFromDate(date, LOCALE_USER_DEFAULT, 0, &text);
        benchmark::DoNotOptimize(text);
        SysFreeString(text);
        date += 1;
    }
}

void BM_TextToDate(benchmark::State& state)
{
    ScopedContext context;
    prepare(state);
    const BSTR text = SysAllocString(u"15.03.2024 12:30:00");
    for (auto _ : state) {
        DATE date = 0;
        VarDateFromStr(text, LOCALE_USER_DEFAULT, 0, &date);
        benchmark::DoNotOptimize(date);
    }
    SysFreeString(text);
}

// VariantChangeType of a currency to text: what a grid's cell or a script's concatenation does.
void BM_CurrencyVariantToText(benchmark::State& state)
{
    ScopedContext context;
    prepare(state);
    VARIANT money;
    VariantInit(&money);
    money.vt = VT_CY;
    money.cyVal.int64 = 12345678900;
    for (auto _ : state) {
        VARIANT text;
        VariantInit(&text);
        VariantChangeType(&text, &money, 0, VT_BSTR);
        benchmark::DoNotOptimize(text.bstrVal);
        VariantClear(&text);
    }
}

// The locale's conventions alone: the part of each conversion that reads the context.
void BM_UserConventions(benchmark::State& state)
{
    ScopedContext context;
    prepare(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(&GetLocaleConventions(LOCALE_USER_DEFAULT));
}

} // namespace

BENCHMARK(BM_NumberToText)->Arg(0)->Arg(200);
BENCHMARK(BM_TextToNumber)->Arg(0)->Arg(200);
BENCHMARK(BM_DateToText)->Arg(0)->Arg(200);
BENCHMARK(BM_TextToDate)->Arg(0)->Arg(200);
BENCHMARK(BM_CurrencyVariantToText)->Arg(0)->Arg(200);
BENCHMARK(BM_UserConventions)->Arg(0)->Arg(200);
BENCHMARK_MAIN();
