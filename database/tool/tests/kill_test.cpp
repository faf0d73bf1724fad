// Writers killed at any moment. A book whose writer died by SIGKILL while it saved, upgraded or
// was being created opens, passes SQLite's integrity check and holds every save that was reported
// done; nothing beside it passes for a finished file, and the next run removes what is unfinished.
//
// A few kills of each kind run with the other tests; the slow group (ctest -C slow -L slow) sets
// ZEMVIK_KILL_ROUNDS for many more. Each test prints its random seed; ZEMVIK_KILL_SEED repeats it.

#include "database/schema.h"
#include "database/tool/dbtool.h"
#include "platform/oledb/udl.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zdb;
using namespace std::chrono;

namespace kill_test {

int rounds()
{
    const int n = qEnvironmentVariableIntValue("ZEMVIK_KILL_ROUNDS");
    return n > 0 ? n : 3;
}

std::mt19937 seeded()
{
    bool fixed = false;
    const unsigned seed = qEnvironmentVariable("ZEMVIK_KILL_SEED").toUInt(&fixed);
    const unsigned used = fixed ? seed : std::random_device{}();
    std::cout << "ZEMVIK_KILL_SEED=" << used << "\n";
    return std::mt19937(used);
}

int tool(const QStringList& args, QString* out = nullptr)
{
    QString o, e;
    QTextStream os(&o), es(&e);
    const int rc = RunDbTool(args, os, es);
    os.flush();
    if (out)
        *out = o + e;
    return rc;
}

// Runs a program with its output on a pipe, kills it with SIGKILL after `delay` (unless it ended
// before) and returns what it wrote; `ended`, when given, tells whether it ended by itself. With
// `fromOutput` the delay counts from the program's first output, not from its start.
QByteArray runKilled(const char* program, const QStringList& args, microseconds delay, bool* ended = nullptr,
                     bool fromOutput = false)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<QByteArray> storage{QByteArray(program)};
    for (const QString& a : args)
        storage.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return {};
    }
    QByteArray out;
    char buffer[4096];
    if (fromOutput) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 30000) == 1)
            if (const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer); n > 0)
                out.append(buffer, n);
    }
    const auto until = steady_clock::now() + delay;
    int status = 0;
    bool done = false;
    while (!done && steady_clock::now() < until) {
        done = waitpid(pid, &status, WNOHANG) == pid;
        if (!done)
            std::this_thread::sleep_for(std::min<steady_clock::duration>(until - steady_clock::now(), 200us));
    }
    if (!done) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (ended)
        *ended = done;
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(pipeFds[0]);
    return out;
}

// How long a run takes when nobody kills it: kills land anywhere in that time and a little past.
microseconds durationOf(const char* program, const QStringList& args)
{
    const auto start = steady_clock::now();
    bool ended = false;
    runKilled(program, args, 60s, &ended);
    EXPECT_TRUE(ended) << program << " did not finish within a minute";
    return duration_cast<microseconds>(steady_clock::now() - start);
}

bool isTemporary(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("\\.[A-Za-z0-9]{6}\\.part(-wal|-shm|-journal)?$"));
    return re.match(name).hasMatch();
}

// The book, its link and what SQLite keeps beside the book while it is open.
bool isBookFile(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^Книга\\.(zdb|udl|zdb-wal|zdb-shm)$"));
    return re.match(name).hasMatch();
}

QStringList files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Opens the file as the program does (the engine recovers its log on the way) and checks it whole.
std::unique_ptr<Connection> openChecked(const QString& file)
{
    ConnectionSettings s;
    s.file = file;
    auto conn = Connection::open(s);
    Statement q = conn->scriptStatement(QStringLiteral("PRAGMA integrity_check"));
    q.run({});
    EXPECT_TRUE(q.next()) << file.toStdString();
    EXPECT_EQ(q.value(0).toString(), "ok") << file.toStdString();
    return conn;
}

QString titles(Connection& conn)
{
    Statement q = conn.statement("SELECT text_value FROM sys_params WHERE name = 'DOC_TITLES'");
    q.run({});
    return q.next() ? q.value(0).toString() : QString();
}

microseconds uniform(std::mt19937& random, microseconds upTo)
{
    return microseconds(std::uniform_int_distribution<qint64>(0, upTo.count())(random));
}

class Kills : public testing::Test {
protected:
    // A new folder for the book and its link.
    void freshFolder()
    {
        dir = std::make_unique<QTemporaryDir>();
        book = dir->filePath("Книга.zdb");
        udl = dir->filePath("Книга.udl");
    }

    std::mt19937 random = seeded();
    std::unique_ptr<QTemporaryDir> dir;
    QString book, udl;
};

// A writer saves one currency after another until it is killed; every save it reported done is in
// the book, and at most the one it was making when it died is there unreported.
TEST_F(Kills, SavesReportedDoneSurviveTheirWriter)
{
    freshFolder();
    ASSERT_EQ(tool({"create", book}), 0);
    std::set<QString> reported;
    for (int round = 0; round < rounds(); ++round) {
        const microseconds delay = uniform(random, 300ms);
        SCOPED_TRACE(testing::Message() << "round " << round << ", killed " << delay.count()
                                        << " us after its first save");
        const QByteArray out =
            runKilled(ZEM_TEST_SAVER, {udl, QString::number((round + 1) * 1000000)}, delay, nullptr, true);
        for (const QByteArray& line : out.split('\n').mid(0, out.count('\n')))
            reported.insert("K" + QString::fromLatin1(line));

        for (const QString& name : files(dir->path()))
            EXPECT_TRUE(isBookFile(name)) << name.toStdString();
        auto conn = openChecked(book);
        std::set<QString> saved;
        Statement q = conn->statement("SELECT cur_short FROM currencies WHERE cur_short LIKE 'K%'");
        ASSERT_NO_THROW(q.run({}));
        while (q.next())
            saved.insert(q.value(0).toString());
        for (const QString& name : reported)
            ASSERT_TRUE(saved.count(name)) << name.toStdString() << " was reported saved but is not in the book";
        EXPECT_LE(saved.size(), reported.size() + size_t(round) + 1);
    }
    EXPECT_GE(reported.size(), size_t(rounds())) << "the writer did not save";
}

// An upgrade from the first revision killed anywhere: the book is at some revision with its data,
// every copy beside it is whole, and the next run finishes the upgrade and removes what is unfinished.
TEST_F(Kills, AnUpgradeKilledAnywhereLeavesAWholeBookAndWholeCopies)
{
    auto prepare = [&] {
        freshFolder();
        ConnectionSettings s;
        s.file = book;
        createSchemaAtRevision(*Connection::createFile(s), 1);
        ASSERT_TRUE(oledb::WriteUdlFile(udl, "Provider=SQLite;Data Source=" + book));
        ASSERT_EQ(tool({"call", udl, "{call bp_sys_settitles} ?", "Счёт до обновления"}), 0);
    };
    prepare();
    const microseconds upgrade = durationOf(ZEM_DBTOOL, {"upgrade", udl});
    {
        auto conn = openChecked(book);
        ASSERT_EQ(currentRevision(*conn), latestRevision());
    }
    static const QRegularExpression copyName("^Книга\\.zdb\\.rev(\\d+)(-\\d+)?\\.bak$");
    for (int round = 0; round < rounds(); ++round) {
        prepare();
        const microseconds delay = uniform(random, upgrade * 6 / 5);
        SCOPED_TRACE(testing::Message() << "round " << round << ", killed after " << delay.count() << " us of "
                                        << upgrade.count());
        runKilled(ZEM_DBTOOL, {"upgrade", udl}, delay);

        for (const QString& name : files(dir->path())) {
            if (isTemporary(name) || isBookFile(name))
                continue;
            const QRegularExpressionMatch copy = copyName.match(name);
            ASSERT_TRUE(copy.hasMatch()) << "unexpected file " << name.toStdString();
            auto conn = openChecked(dir->filePath(name));
            EXPECT_EQ(currentRevision(*conn), copy.captured(1).toInt()) << name.toStdString();
            EXPECT_EQ(titles(*conn), "Счёт до обновления") << name.toStdString();
        }
        {
            auto conn = openChecked(book);
            EXPECT_GE(currentRevision(*conn), 1);
            EXPECT_EQ(titles(*conn), "Счёт до обновления");
        }
        QString said;
        ASSERT_EQ(tool({"upgrade", udl}, &said), 0) << said.toStdString();
        ASSERT_EQ(tool({"check", udl}, &said), 0) << said.toStdString();
        EXPECT_EQ(files(dir->path()).filter(QRegularExpression("\\.part")).join(u' ').toStdString(), "");
    }
}

// A create killed anywhere leaves no book or a whole one, and a link only to a whole book; the
// next create makes the book where there is none and removes what is unfinished either way.
TEST_F(Kills, ACreateKilledAnywhereLeavesNoHalfBook)
{
    freshFolder();
    const microseconds create = durationOf(ZEM_DBTOOL, {"create", book});
    ASSERT_TRUE(QFileInfo::exists(udl));
    for (int round = 0; round < rounds(); ++round) {
        freshFolder();
        const microseconds delay = uniform(random, create * 6 / 5);
        SCOPED_TRACE(testing::Message() << "round " << round << ", killed after " << delay.count() << " us of "
                                        << create.count());
        runKilled(ZEM_DBTOOL, {"create", book}, delay);

        for (const QString& name : files(dir->path()))
            EXPECT_TRUE(isTemporary(name) || name == "Книга.zdb" || name == "Книга.udl") << name.toStdString();
        const bool made = QFileInfo::exists(book);
        if (made) {
            auto conn = openChecked(book);
            EXPECT_EQ(checkSchema(*conn).join(u'\n').toStdString(), "");
        } else {
            EXPECT_FALSE(QFileInfo::exists(udl)) << "a link to no book";
        }
        QString said;
        EXPECT_EQ(tool({"create", book}, &said), made ? 1 : 0) << said.toStdString();
        EXPECT_EQ(files(dir->path()).filter(QRegularExpression("\\.part")).join(u' ').toStdString(), "");
        auto conn = openChecked(book);
        EXPECT_EQ(checkSchema(*conn).join(u'\n').toStdString(), "");
    }
}

} // namespace kill_test
