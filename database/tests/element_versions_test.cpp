// The cards that two users edit (accounts, agents, items, templates and their scripts, report
// definitions): a save of a card another session saved since this one loaded it is refused, the
// other's card stands, and a load afresh lets the save through.

#include "database/error.h"
#include "database/registry.h"
#include "database/tests/engine_param.h"

#include <functional>

using namespace zdb;

namespace {

Call run(Connection& conn, const char* name, QVariantList args)
{
    return zdbtest::callProcedure(conn, name, std::move(args));
}

// Takes the procedure's return value if there is one, otherwise the first column of the first row.
// An empty result set gives 0, which the test's check for an id above 0 catches; a call with
// neither a return value nor a result set breaks the precondition of at(0).
int firstInt(Call&& c)
{
    if (c.returnValue())
        return *c.returnValue();
    ResultSet& rs = c.results().at(0);
    return rs.next() ? int(rs.integer(0)) : 0;
}

// Fills the tail with NULL arguments up to the count: padded({id, text}, 17) adds 15 of them. A
// list already that long comes back unchanged.
QVariantList padded(QVariantList head, int count)
{
    while (head.size() < count)
        head << QVariant();
    return head;
}

// One kind of card as the test drives it. The column that readBack selects must be the one save
// writes its text to, and create must return the id that load, save, rename and readBack all take.
struct Kind {
    const char* name;
    std::function<int(Connection&)> create;
    const char* load;
    std::function<void(Connection&, int id, const QString& text)> save; // writes `text` into the card
    const char* readBack; // SQL: the text saved, by id
    const char* rename;
};

const Kind kKinds[] = {
    {"account",
     [](Connection& c) {
         // An account belongs to a chart, so the chart is made first and its id passed on.
         const int chart = firstInt(run(c, "bp_accplan_createnew", {"П", "План", QVariant()}));
         return firstInt(run(c, "bp_account_createnew", {"10", "Счёт", 1, chart, QVariant()}));
     },
     "bp_account_load",
     [](Connection& c, int id, const QString& text) {
         run(c, "bp_account_save", {id, 1, text, QVariant(), QVariant(), "10", QVariant(), QVariant()});
     },
     "SELECT acc_name FROM accounts WHERE acc_id = ?", "bp_account_rename"},
    {"agent",
     [](Connection& c) {
         return firstInt(run(c, "bp_agent_createnew", {"Ромашка", 1, 0, QVariant()}));
     },
     "bp_agent_load",
     [](Connection& c, int id, const QString& text) {
         run(c, "bp_agent_save", padded({id, text}, 17));
     },
     "SELECT ag_name FROM agents WHERE ag_id = ?", "bp_agent_rename"},
    {"item",
     [](Connection& c) {
         return firstInt(run(c, "bp_entity_createnew", {"Гвозди", 1, 0, QVariant()}));
     },
     "bp_entity_load",
     [](Connection& c, int id, const QString& text) {
         run(c, "bp_entity_save", padded({id, text}, 13));
     },
     "SELECT ent_name FROM entities WHERE ent_id = ?", "bp_entity_rename"},
    {"template",
     [](Connection& c) {
         return firstInt(run(c, "bp_template_createnew", {"Приход", 1, 0, QVariant()}));
     },
     "bp_template_load",
     [](Connection& c, int id, const QString& text) {
         run(c, "bp_template_save", {id, text, "", "", 0, 0});
     },
     "SELECT tml_name FROM templates WHERE tml_id = ?", "bp_template_rename"},
    {"template script",
     [](Connection& c) {
         // The same table and rename as the template card, but another load and save pair and
         // another column, so the script's version check is tested on its own.
         return firstInt(run(c, "bp_template_createnew", {"Расход", 1, 0, QVariant()}));
     },
     "bp_template_loadscript",
     [](Connection& c, int id, const QString& text) {
         run(c, "bp_template_savescript", {id, text, 0, 0});
     },
     "SELECT tml_script FROM templates WHERE tml_id = ?", "bp_template_rename"},
    {"report definition",
     [](Connection& c) {
         // Reports have one procedure for both steps: id 0 creates the definition here, and the id
         // it returned makes the same call a save below.
         return firstInt(run(c, "bp_report_update", padded({0, "Отчёт", "", 0, 1, 0}, 17)));
     },
     "bp_report_get",
     [](Connection& c, int id, const QString& text) {
         run(c, "bp_report_update", padded({id, text, "", 0, 1, 0}, 17));
     },
     "SELECT rep_name FROM report_defs WHERE rep_id = ?", "bp_report_rename"},
};

class ElementVersionsTest : public zdbtest::EngineTest {
protected:
    // Reads through the fixture's connection, not through either of the two sessions that edit the
    // card. A missing row gives a null text, which fails the comparison with the saved one.
    QString readBack(const Kind& k, int id)
    {
        Statement q = conn_->scriptStatement(QString::fromLatin1(k.readBack));
        q.run({id});
        return q.next() ? q.text(0) : QString();
    }
};

TEST_P(ElementVersionsTest, AStaleSaveOfACardIsRefusedAndTheOtherSaveStands)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const int id = k.create(*conn_);
        ASSERT_GT(id, 0);
        // New sessions for each kind, so no card loaded for an earlier kind is known to them. Both
        // load before either saves, which leaves the second with an outdated copy after the first
        // save.
        auto first = db_->connect(), second = db_->connect();
        run(*first, k.load, {id});
        run(*second, k.load, {id});
        k.save(*first, id, QStringLiteral("первый"));
        k.save(*first, id, QStringLiteral("первый ещё раз")); // its own save left its copy current
        try {
            k.save(*second, id, QStringLiteral("второй"));
            // Records the failure without leaving the function, so the remaining kinds are still
            // tested.
            ADD_FAILURE() << "a stale save went through";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Stale);
            EXPECT_EQ(e.sqlState(), QLatin1String(kStaleSqlState));
        }
        // The refused save must also have left no trace in the card.
        EXPECT_EQ(readBack(k, id), QStringLiteral("первый ещё раз"));
        run(*second, k.load, {id});
        EXPECT_NO_THROW(k.save(*second, id, QStringLiteral("второй")));
        EXPECT_EQ(readBack(k, id), QStringLiteral("второй"));
        // A session that never loaded the card names no version: its save is not checked.
        EXPECT_NO_THROW(k.save(*conn_, id, QStringLiteral("третий")));

        // Another session's rename makes a loaded card stale; one's own rename does not.
        run(*first, k.load, {id});
        // The first session has just loaded the card again, since the saves above had outdated its
        // copy. Only this rename can therefore be the reason for the refusal that follows.
        run(*second, k.rename, {id, QStringLiteral("Переименован")});
        EXPECT_THROW(k.save(*first, id, QStringLiteral("четвёртый")), Error);
        // Loading again clears the staleness left by the other session's rename, so the last save
        // depends on the session's own rename alone.
        run(*first, k.load, {id});
        run(*first, k.rename, {id, QStringLiteral("Сам")});
        EXPECT_NO_THROW(k.save(*first, id, QStringLiteral("пятый")));
    }
}

} // namespace

ZDB_BOTH_ENGINES(ElementVersionsTest);
