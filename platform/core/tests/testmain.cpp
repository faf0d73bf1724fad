// The main of every test program. Three things the tests cannot do for themselves:
// - Each process gets a scratch folder of its own, removed when it ends, and the temporary folder
//   and the user's folders (settings, data, cache, runtime) point into it: programs that ctest and
//   the shuffled runs start side by side never meet in a file, and nothing reaches the real home.
// - Qt's platform chatter ("This plugin does not support ...") stays out of the logs, where it
//   buried the one line that said what failed.
// - A failed run ends with each failed test named beside its failure lines and the seed of the
//   order; a test that crashes or is killed by a time limit is named as it goes.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Messages of the platform plugins that say nothing about the code under test.
bool isPlatformChatter(const QMessageLogContext& context, const QString& message)
{
    if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0)
        return true;
    static const char* const kTexts[] = {
        "This plugin does not support",
        "Cannot create platform OpenGL context",
    };
    for (const char* text : kTexts) {
        if (message.contains(QLatin1String(text)))
            return true;
    }
    return false;
}

QtMessageHandler g_qtHandler = nullptr;

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg && isPlatformChatter(context, message))
        return;
    if (g_qtHandler)
        g_qtHandler(type, context, message);
}

// The running test's name, for the signal handler (which may only write what is already there).
char g_running[512] = "";

void nameTheRunningTest(int signal)
{
    const char* what =
        signal == SIGTERM || signal == SIGINT ? "\n*** ended by a signal in test: " : "\n*** crashed in test: ";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, what, std::strlen(what));
    n = write(STDERR_FILENO, g_running, std::strlen(g_running));
    n = write(STDERR_FILENO, "\n", 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Keeps what failed, and says it again, all together, when the program ends.
class FailureSummary : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override
    {
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        std::snprintf(g_running, sizeof g_running, "%s", name.c_str());
    }

    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        // (gtest holds its lock while it reports a result: the name comes from OnTestStart.)
        const std::string name = g_running[0] ? g_running : "(outside a test)";
        if (m_failures.empty() || m_failures.back().first != name)
            m_failures.push_back({name, {}});
        std::string where = result.file_name() ? result.file_name() : "(unknown file)";
        if (result.line_number() >= 0)
            where += ":" + std::to_string(result.line_number());
        m_failures.back().second += "    " + where + ": " + result.message() + "\n";
    }

    void OnTestEnd(const testing::TestInfo&) override { g_running[0] = '\0'; }

    void OnTestProgramEnd(const testing::UnitTest& unit) override
    {
        if (m_failures.empty())
            return;
        std::fprintf(stdout, "\n=== %zu failed test(s), order seed %d ===\n", m_failures.size(), unit.random_seed());
        for (const auto& [name, lines] : m_failures) {
            std::fprintf(stdout, "FAILED %s\n", name.c_str());
            std::fputs(clip(lines).c_str(), stdout);
        }
        std::fflush(stdout);
    }

private:
    // A failure's text at most some forty lines long: enough to read, not a flood.
    static std::string clip(const std::string& text)
    {
        std::size_t at = 0;
        for (int line = 0; line < 40; ++line) {
            at = text.find('\n', at);
            if (at == std::string::npos)
                return text;
            ++at;
        }
        return at < text.size() ? text.substr(0, at) + "    ...\n" : text;
    }

    std::vector<std::pair<std::string, std::string>> m_failures;
};

// Points the temporary and the user's folders into `root`, each folder made.
void useScratchFolders(const QString& root)
{
    const struct {
        const char* variable;
        const char* folder;
    } kFolders[] = {
        {"TMPDIR", "tmp"},           {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"},
    };
    // Others may pass through the root: a test runs a PostgreSQL server of its own as the user
    // "postgres" in a folder under the temporary one, which is open to all as /tmp is.
    ::chmod(QFile::encodeName(root).constData(), 0755);
    for (const auto& [variable, folder] : kFolders) {
        const QString path = root + QLatin1Char('/') + QLatin1String(folder);
        QDir().mkpath(path);
        const bool shared = std::strcmp(variable, "TMPDIR") == 0;
        ::chmod(QFile::encodeName(path).constData(), shared ? 01777 : 0700);
        qputenv(variable, QFile::encodeName(path));
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    // Made in the temporary folder the process was given; everything after is inside it.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/zemvik-test-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder in %s\n", qPrintable(QDir::tempPath()));
        return 2;
    }
    useScratchFolders(scratch.path());

    g_qtHandler = qInstallMessageHandler(filterMessages);
    testing::UnitTest::GetInstance()->listeners().Append(new FailureSummary);
    std::signal(SIGTERM, nameTheRunningTest);
    std::signal(SIGINT, nameTheRunningTest);
    if (!kSanitized) {
        for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
            std::signal(signal, nameTheRunningTest);
    }
    return RUN_ALL_TESTS();
}
