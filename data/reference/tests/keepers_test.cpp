// Deletions across the reference data on both engines: an agent, entity or account that another
// record names is kept until that record is gone, and the can-delete question answers the same.

#include "data/reference/accounts.h"
#include "data/reference/currencies.h"
#include "data/reference/misc.h"
#include "data/reference/tests/entityfixture.h"

#include <functional>

class KeepersTest : public EntityFixture {};
ZDB_BOTH_ENGINES(KeepersTest);

TEST_P(KeepersTest, AnElementThatAnotherRecordNamesIsKeptUntilTheRecordIsGone)
{
    const long supplier = create(0, 1, QStringLiteral("Поставщик"));
    const long holder = create(0, 1, QStringLiteral("Держатель счетов"));
    const long goods = entity(0, 0, QStringLiteral("Товары"));
    // The bread serves as the entity that the inserted rows need. Its own recipe stays for the
    // whole test, and it is not one of the elements whose deletion is tried.
    const long bread = entity(0, 20, QStringLiteral("Хлеб"));
    const long ledger = account(QStringLiteral("51"));
    exec(QStringLiteral("INSERT INTO banks (bank_code, bank_name) VALUES ('044', 'Банк')"));
    // This relies on the bank just inserted being the one row of its table; the recipe's id is
    // read in the same way below.
    const int bank = scalar(QStringLiteral("SELECT bank_id FROM banks")).toInt();
    exec(QStringLiteral("INSERT INTO recipes (ent_id) VALUES (%1)").arg(bread));
    const int recipe = scalar(QStringLiteral("SELECT rc_id FROM recipes")).toInt();

    // Gives the three element classes one shape for the loop. Agents and entities are asked with
    // the show flag on, while the accounts' question takes no such flag.
    struct Kind {
        std::function<bool(long)> canDelete, remove;
    };
    const Kind agent{[](long id) { return SHORT_AGENT_INFO::DB_CanDelete(id, true); },
                     [](long id) { return SHORT_AGENT_INFO::DB_Delete(id); }};
    const Kind entityKind{[](long id) { return SHORT_ENTITY_INFO::DB_CanDelete(id, true); },
                          [](long id) { return SHORT_ENTITY_INFO::DB_Delete(id); }};
    const Kind accountKind{[](long id) { return SHORT_ACCOUNT_INFO::DB_CanDelete(id); },
                           [](long id) { return SHORT_ACCOUNT_INFO::DB_Delete(id); }};
    // The first number filled in is the kind of element the type refers to, 1 for agents and 2 for
    // entities; the second is the id of the folder.
    const QString refType =
        QStringLiteral("INSERT INTO misc_items (msc_type, msc_no, msc_name, msc_refkind, msc_reffolder, msc_guid) "
                       "VALUES (-1, 901, 'Ссылка', %1, %2, '{00000000-0000-0000-0000-000000000901}')");
    struct Case {
        const char* what;
        const Kind* kind;
        long id;
        QString insert, remove;
    };
    // Each insert adds one reference to the element and each remove takes it back, so the cases do
    // not depend on each other. A case added here must clean up in the same way, or the check at
    // the head of a later one may fail.
    const Case cases[] = {
        {"the supplier of a batch", &agent, supplier,
         QStringLiteral("INSERT INTO series (ent_id, ag_from) VALUES (%1, %2)").arg(bread).arg(supplier),
         QStringLiteral("DELETE FROM series")},
        {"the agent of a recipe's component", &agent, supplier,
         QStringLiteral("INSERT INTO recipe_entries (rc_id, ent_id, re_qty, ag_id) VALUES (%1, %2, 10000, %3)")
             .arg(recipe)
             .arg(bread)
             .arg(supplier),
         QStringLiteral("DELETE FROM recipe_entries")},
        {"the holder of a bank account", &agent, supplier,
         QStringLiteral("INSERT INTO bank_accounts (ag_id, bank_id, ba_order) VALUES (%1, %2, 1)").arg(supplier).arg(bank),
         QStringLiteral("DELETE FROM bank_accounts")},
        {"the folder of an agents' reference type", &agent, supplier, refType.arg(1).arg(supplier),
         QStringLiteral("DELETE FROM misc_items")},
        {"the folder of an entities' reference type", &entityKind, goods, refType.arg(2).arg(goods),
         QStringLiteral("DELETE FROM misc_items")},
        {"the ledger account of a bank account", &accountKind, ledger,
         QStringLiteral("INSERT INTO bank_accounts (ag_id, bank_id, acc_id, ba_order) VALUES (%1, %2, %3, 1)")
             .arg(holder)
             .arg(bank)
             .arg(ledger),
         QStringLiteral("DELETE FROM bank_accounts")},
        {"the account of an entity's card", &accountKind, ledger,
         QStringLiteral("UPDATE entities SET ent_acc = %1 WHERE ent_id = %2").arg(ledger).arg(bread),
         QStringLiteral("UPDATE entities SET ent_acc = NULL")},
    };
    for (const Case& k : cases) {
        // The element must be free before the reference is added, or the refusals below would
        // prove nothing. For an element used in several cases this also shows that the case before
        // left nothing behind.
        ASSERT_TRUE(k.kind->canDelete(k.id)) << k.what;
        messages_.clear();
        exec(k.insert);
        EXPECT_FALSE(k.kind->canDelete(k.id)) << k.what;
        // Being kept is an answer, not a failure; an agent's check, asked before a delete from the
        // tree, tells the user what keeps it.
        const size_t told = k.kind == &agent ? 1u : 0u;
        EXPECT_EQ(messages_.size(), told) << k.what;
        EXPECT_FALSE(k.kind->remove(k.id)) << k.what;
        // The deletion adds one message to those of the question: 1 + 1 = 2 for an agent, 0 + 1 =
        // 1 for an entity or an account.
        EXPECT_EQ(messages_.size(), told + 1u) << k.what;
        exec(k.remove);
        EXPECT_TRUE(k.kind->canDelete(k.id)) << k.what;
    }
    messages_.clear();
    // The refused deletions left the elements in place, so with the references gone each can still
    // be deleted, without a message.
    EXPECT_TRUE(SHORT_AGENT_INFO::DB_Delete(supplier));
    EXPECT_TRUE(SHORT_ENTITY_INFO::DB_Delete(goods));
    EXPECT_TRUE(SHORT_ACCOUNT_INFO::DB_Delete(ledger));
    EXPECT_TRUE(messages_.empty());
}

// A posting names accounts, agents and an entity in its own columns, and misc elements, or the
// agents and entities a reference type offers, in its analytics rows. Each of them is kept while
// the posting stands, and the refusal says why; the rows are plain SQL so that the posting holds
// exactly the one reference of each case.
TEST_P(KeepersTest, AnElementThatAPostingNamesIsKeptWhileThePostingStands)
{
    const long agent = create(0, 1, QStringLiteral("Покупатель"));
    const long item = entity(0, 20, QStringLiteral("Хлеб"));
    const long debit = account(QStringLiteral("62"));
    const long credit = account(QStringLiteral("90"));
    // Rows with msc_type -1 are the types, with msc_no as their number; the row with msc_type 1 is
    // an element of type 900. The two updates below turn types 901 and 902 into reference types,
    // for agents and for entities.
    exec(QStringLiteral("INSERT INTO misc_items (msc_type, msc_no, msc_name, msc_guid) VALUES "
                        "(-1, 900, 'Проекты', '{00000000-0000-0000-0000-000000000900}'), "
                        "(1, 900, 'Альфа', '{00000000-0000-0000-0000-000000000901}'), "
                        "(-1, 901, 'Люди', '{00000000-0000-0000-0000-000000000902}'), "
                        "(-1, 902, 'Товары', '{00000000-0000-0000-0000-000000000903}')"));
    exec(QStringLiteral("UPDATE misc_items SET msc_refkind = 1 WHERE msc_no = 901"));
    exec(QStringLiteral("UPDATE misc_items SET msc_refkind = 2 WHERE msc_no = 902"));
    const long alpha = scalar(QStringLiteral("SELECT msc_id FROM misc_items WHERE msc_type = 1")).toInt();
    const long people = scalar(QStringLiteral("SELECT msc_id FROM misc_items WHERE msc_no = 901")).toInt();
    exec(QStringLiteral("INSERT INTO currencies (cur_short) VALUES ('USD')"));
    const long dollar = scalar(QStringLiteral("SELECT cur_id FROM currencies")).toInt();
    exec(QStringLiteral("INSERT INTO operations (op_date) VALUES (45000)"));
    // The first argument is a column name and the second its value. The SELECT takes op_id from
    // the single operation above, so each run adds one posting.
    const QString posting = QStringLiteral("INSERT INTO transactions (op_id, tr_list, tr_row, tr_date, tr_done, %1) "
                                           "SELECT op_id, 0, 1, 45000, 2, %2 FROM operations");
    // The arguments are the element's id and the number of its type. The row takes tr_id from the
    // posting in transactions, so the posting has to be inserted first.
    const QString analytic = QStringLiteral(
        "INSERT INTO trans_misc (tr_id, msc_id, tm_no, tm_date) SELECT tr_id, %1, %2, 45000 FROM transactions");

    using Check = std::function<bool(long)>;
    // Asked with the show flag off, unlike in the test above, so an agent's check must stay
    // without a message too.
    const Check agentCan = [](long id) { return SHORT_AGENT_INFO::DB_CanDelete(id, false); };
    const Check agentDel = [](long id) { return SHORT_AGENT_INFO::DB_Delete(id); };
    const Check entityCan = [](long id) { return SHORT_ENTITY_INFO::DB_CanDelete(id, false); };
    const Check entityDel = [](long id) { return SHORT_ENTITY_INFO::DB_Delete(id); };
    const Check accountCan = [](long id) { return SHORT_ACCOUNT_INFO::DB_CanDelete(id); };
    const Check accountDel = [](long id) { return SHORT_ACCOUNT_INFO::DB_Delete(id); };
    const Check miscCan = [](long id) { return SHORT_MISC_INFO::DB_CanDelete(id, false); };
    const Check miscDel = [](long id) { return SHORT_MISC_INFO::DB_Delete(id); };
    const Check currencyDel = [](long id) { return CURRENCY_INFO::DB_Delete(id); };
    // The question may be empty, as it is for the currency, and the loop then skips it. The rows
    // are run in the order given.
    struct Case {
        const char* what;
        Check canDelete, remove;
        long id;
        QStringList rows;
    };
    // The first five cases put the reference in a column of the posting itself. The others give
    // the posting just a tr_sum of 0, so it is the second row that keeps the element. In an
    // analytic row msc_id can hold an agent's id under type 901 or an entity's under 902, and the
    // same row also keeps the type.
    const Case cases[] = {
        {"the debit account", accountCan, accountDel, debit, {posting.arg("acc_db").arg(debit)}},
        {"the credit account", accountCan, accountDel, credit, {posting.arg("acc_cr").arg(credit)}},
        {"the agent to", agentCan, agentDel, agent, {posting.arg("ag_to").arg(agent)}},
        {"the agent from", agentCan, agentDel, agent, {posting.arg("ag_from").arg(agent)}},
        {"the entity", entityCan, entityDel, item, {posting.arg("ent_id").arg(item)}},
        {"a misc item", miscCan, miscDel, alpha, {posting.arg("tr_sum").arg(0), analytic.arg(alpha).arg(900)}},
        {"an agent offered by a reference type",
         agentCan,
         agentDel,
         agent,
         {posting.arg("tr_sum").arg(0), analytic.arg(agent).arg(901)}},
        {"an entity offered by a reference type",
         entityCan,
         entityDel,
         item,
         {posting.arg("tr_sum").arg(0), analytic.arg(item).arg(902)}},
        {"the reference type of an analytic",
         miscCan,
         miscDel,
         people,
         {posting.arg("tr_sum").arg(0), analytic.arg(agent).arg(901)}},
        {"a currency",
         nullptr,
         currencyDel,
         dollar,
         {posting.arg("tr_sum").arg(0),
          QStringLiteral("INSERT INTO trans_curs (tr_id, cur_id, tc_no) SELECT tr_id, %1, 1 FROM transactions").arg(dollar)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const QString& row : k.rows)
            exec(row);
        // Cleared after the inserts and before the question, so the one message counted below
        // comes from the deletion.
        messages_.clear();
        if (k.canDelete) {
            EXPECT_FALSE(k.canDelete(k.id));
            EXPECT_TRUE(messages_.empty()); // being kept is an answer, not a failure
        }
        EXPECT_FALSE(k.remove(k.id));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_TRUE(messages_[0].text.contains(QStringLiteral("posting"))) << qPrintable(messages_[0].text);
        // Rows that point at the posting go before the posting itself. All three tables are
        // emptied whichever case ran, so the next case starts without a posting.
        exec(QStringLiteral("DELETE FROM trans_curs"));
        exec(QStringLiteral("DELETE FROM trans_misc"));
        exec(QStringLiteral("DELETE FROM transactions"));
        if (k.canDelete) {
            EXPECT_TRUE(k.canDelete(k.id));
        }
    }
    messages_.clear();
    // With no posting left, each of these can be deleted without a message.
    EXPECT_TRUE(SHORT_MISC_INFO::DB_Delete(alpha));
    EXPECT_TRUE(SHORT_MISC_INFO::DB_Delete(people));
    EXPECT_TRUE(SHORT_AGENT_INFO::DB_Delete(agent));
    EXPECT_TRUE(SHORT_ENTITY_INFO::DB_Delete(item));
    EXPECT_TRUE(SHORT_ACCOUNT_INFO::DB_Delete(debit));
    EXPECT_TRUE(CURRENCY_INFO::DB_Delete(dollar));
    EXPECT_TRUE(messages_.empty());
}
