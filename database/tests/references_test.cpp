// Analytics rows of postings whose elements are gone, in a book that an earlier version wrote:
// the upgrade keeps them as they are and readable, and the check lists each of them.

#include "database/references.h"
#include "database/schema.h"
#include "database/tests/engine_param.h"

using namespace zdb;

class ReferencesTest : public zdbtest::EngineTest {};
ZDB_BOTH_ENGINES(ReferencesTest);

TEST_P(ReferencesTest, AnOlderBooksLostAnalyticsStayReadableAndAreListed)
{
    zdbtest::TestDatabase db(GetParam(), false);
    auto conn = db.connect();
    createSchemaAtRevision(*conn, latestRevision() - 1);
    for (const char* sql : {
             "INSERT INTO agents (ag_id, ag_name, ag_guid) VALUES (5, 'Петров', 'g5')",
             "INSERT INTO misc_items (msc_id, msc_type, msc_no, msc_name, msc_guid) VALUES "
             "(10, -1, 900, 'Проекты', 'm10'), (11, 1, 900, 'Альфа', 'm11')",
             "INSERT INTO misc_items (msc_id, msc_type, msc_no, msc_name, msc_refkind, msc_reffolder, msc_guid) "
             "VALUES (12, -1, 901, 'Люди', 1, 0, 'm12')",
             "INSERT INTO operations (op_id, op_date) VALUES (3, 45000)",
             "INSERT INTO transactions (tr_id, op_id, tr_list, tr_row, tr_date, tr_done) VALUES (7, 3, 0, 1, 45000, 2)",
             // Sound: an item of its type, an agent the reference type offers. Lost: an item and
             // an agent that are gone, and a number whose type is gone.
             "INSERT INTO trans_misc (tr_id, msc_id, tm_no, tm_date) VALUES (7, 11, 900, 45000), "
             "(7, 5, 901, 45000)",
             "INSERT INTO operations (op_id, op_date) VALUES (4, 45000)",
             "INSERT INTO transactions (tr_id, op_id, tr_list, tr_row, tr_date, tr_done) VALUES (8, 4, 0, 1, 45000, 2)",
             "INSERT INTO trans_misc (tr_id, msc_id, tm_no, tm_date) VALUES (8, 99, 900, 45000), "
             "(8, 11, 901, 45000), (8, 11, 777, 45000)",
         })
        conn->execDirect(QString::fromUtf8(sql));

    upgradeSchema(*conn);
    ASSERT_EQ(currentRevision(*conn), latestRevision());
    Call read = zdbtest::callProcedure(*conn, "bp_misc_trans", {8});
    std::vector<std::pair<int, int>> rows; // (element, number)
    for (ResultSet& rs : read.results())
        while (rs.next())
            rows.emplace_back(rs.value(1).toInt(), rs.value(2).toInt());
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{11, 777}, {99, 900}, {11, 901}}));

    EXPECT_EQ(references::dangling(*conn),
              QStringList({"Document 4, transaction 8: analytic 777 names the element 11 of an analytic that "
                           "does not exist.",
                           "Document 4, transaction 8: analytic 900 names the misc element 99, which does not exist.",
                           "Document 4, transaction 8: analytic 901 names the agent 11, which does not exist."}));
    conn->execDirect(QStringLiteral("DELETE FROM trans_misc WHERE tr_id = 8"));
    EXPECT_TRUE(references::dangling(*conn).isEmpty());
}
