// Document numbers given by two connections at once, on both engines: each number once.

#include "database/operations/procedures.h"
#include "database/tests/engine_param.h"

#include <QSet>
#include <thread>

using namespace zdb;

namespace {

// Looks a procedure up by its exact name and throws on an unknown one, so a misspelt name fails
// the test.
const Procedure& procedure(const char* name)
{
    for (const Procedure& p : operationProcedures())
        if (qstrcmp(p.name, name) == 0)
            return p;
    throw std::runtime_error(std::string("no procedure ") + name);
}

// An empty result gives a null string, which the checks on the numbers below then catch.
QString nextNumber(Connection& conn, int rule)
{
    Call c(conn, {rule});
    runProcedure(procedure("bp_operation_autonum"), c);
    ResultSet& rs = c.results().front();
    return rs.next() ? rs.text(0) : QString();
}

class AutonumProceduresTest : public zdbtest::EngineTest {};

TEST_P(AutonumProceduresTest, TwoConnectionsAtOnceNeverGetTheSameNumber)
{
    // Id 0 adds a rule and its id comes back as the return value; numbering starts at 1 with no
    // suffix, so the first number is Н-1.
    Call add(*conn_, {0, QStringLiteral("Накладные"), QStringLiteral("Н-"), QVariant(), 1});
    runProcedure(procedure("bp_autonum_update"), add);
    const int rule = *add.returnValue();

    constexpr int kEach = 40;
    std::vector<QString> numbers[2];
    std::string failures[2];
    std::vector<std::thread> users;
    for (int u = 0; u < 2; ++u)
        users.emplace_back([&, u] {
            // An exception leaving a thread would end the whole process, so its text is kept for
            // the main thread; each thread writes only its own slot, without a lock.
            try {
                auto conn = db_->connect();
                for (int i = 0; i < kEach; ++i)
                    numbers[u].push_back(nextNumber(*conn, rule));
            } catch (const std::exception& e) {
                failures[u] = e.what();
            }
        });
    for (std::thread& t : users)
        t.join();
    ASSERT_EQ(failures[0], "");
    ASSERT_EQ(failures[1], "");
    QSet<QString> all;
    for (const auto& list : numbers)
        for (const QString& n : list)
            all.insert(n);
    // A repeated number would leave fewer than 80 in the set.
    EXPECT_EQ(all.size(), 2 * kEach);
    for (int n = 1; n <= 2 * kEach; ++n)
        EXPECT_TRUE(all.contains(QStringLiteral("Н-%1").arg(n))) << n;
    // The fixture's connection continues after both threads, with Н-81.
    EXPECT_EQ(nextNumber(*conn_, rule), QStringLiteral("Н-%1").arg(2 * kEach + 1));
}

ZDB_BOTH_ENGINES(AutonumProceduresTest);

} // namespace
