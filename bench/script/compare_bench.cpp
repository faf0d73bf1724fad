// The same small programs through vbsrun, CPython 3 and Lua 5.4, side by side. Each iteration
// runs a whole interpreter process, so start-up is part of every figure; "start", an empty
// program, shows it alone. An interpreter that is not installed is reported as skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

struct Interpreter {
    const char *name;
    std::string command;   // the program's path is appended
    const char *extension;
};

bool available(const std::string &probe) { return std::system((probe + " >/dev/null 2>&1").c_str()) == 0; }

void runProgram(benchmark::State &state, const Interpreter &interp, const std::string &program)
{
    std::string path = std::string(ZEM_SCRIPT_BENCH_DIR) + "/" + program + interp.extension;
    std::string cmd = interp.command + " '" + path + "' >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("the interpreter failed");
            return;
        }
    }
}

void registerAll()
{
    static const Interpreter interpreters[] = {
        {"vbsrun", ZEM_VBSRUN_PATH, ".vbs"},
        {"python3", "/usr/bin/python3", ".py"},
        {"lua5.4", "lua5.4", ".lua"},
    };
    static const char *programs[] = {"start", "fib", "loop", "concat", "hostcall"};
    for (const char *program : programs) {
        for (const Interpreter &interp : interpreters) {
            std::string name = std::string(program) + "/" + interp.name;
            bool ok = available(interp.command + " -v") || available(std::string("command -v ") + interp.command);
            benchmark::RegisterBenchmark(name.c_str(), [interp, program, ok](benchmark::State &state) {
                if (!ok) {
                    state.SkipWithError("not installed");
                    return;
                }
                runProgram(state, interp, program);
            })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
