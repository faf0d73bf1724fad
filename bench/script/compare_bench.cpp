// The same small programs through vbsrun, CPython 3 and Lua 5.4, side by side. Each iteration
// runs a whole interpreter process, so start-up is part of every figure; "start", an empty
// program, shows it alone. The time of an iteration is the CPU time (user + system) the process
// used, not the wall clock, so that other work on a shared machine weighs less; each figure is
// repeated and reported with its median. An interpreter that is not installed is reported as
// skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Interpreter {
    const char* name;
    std::string program; // the interpreter's path or name (searched in PATH)
    const char* extension;
};

bool available(const std::string& probe)
{
    return std::system((probe + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs the interpreter on the script with its output discarded; the CPU seconds it used, or a
// negative number when it could not run or failed.
double cpuSecondsOf(const std::string& interpreter, const std::string& script)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(interpreter.c_str()), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, interpreter.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void runProgram(benchmark::State& state, const Interpreter& interp, const std::string& program)
{
    std::string path = std::string(ZEM_SCRIPT_BENCH_DIR) + "/" + program + interp.extension;
    for (auto _ : state) {
        double cpu = cpuSecondsOf(interp.program, path);
        if (cpu < 0) {
            state.SkipWithError("the interpreter failed");
            return;
        }
        state.SetIterationTime(cpu);
    }
}

void registerAll()
{
    static const Interpreter interpreters[] = {
        {"vbsrun", ZEM_VBSRUN_PATH, ".vbs"},
        {"python3", "/usr/bin/python3", ".py"},
        {"lua5.4", "lua5.4", ".lua"},
    };
    static const char* programs[] = {"start", "fib", "loop", "concat", "hostcall"};
    for (const char* program : programs) {
        for (const Interpreter& interp : interpreters) {
            std::string name = std::string(program) + "/" + interp.name;
            bool ok = available(interp.program + " -v") || available(std::string("command -v ") + interp.program);
            benchmark::RegisterBenchmark(name.c_str(),
                                         [interp, program, ok](benchmark::State& state) {
                                             if (!ok) {
                                                 state.SkipWithError("not installed");
                                                 return;
                                             }
                                             runProgram(state, interp, program);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(7)
                ->ReportAggregatesOnly(true);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
