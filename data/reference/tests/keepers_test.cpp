// Deletions across the reference data on both engines: an agent, entity or account that another
// record names is kept until that record is gone, and the can-delete question answers the same.

#include "data/reference/accounts.h"
#include "data/reference/tests/entityfixture.h"

#include <functional>

class KeepersTest : public EntityFixture {};
ZDB_BOTH_ENGINES(KeepersTest);

TEST_P(KeepersTest, AnElementThatAnotherRecordNamesIsKeptUntilTheRecordIsGone)
{
    const long supplier = create(0, 1, QStringLiteral("Поставщик"));
    const long holder = create(0, 1, QStringLiteral("Держатель счетов"));
    const long goods = entity(0, 0, QStringLiteral("Товары"));
    const long bread = entity(0, 20, QStringLiteral("Хлеб"));
    const long ledger = account(QStringLiteral("51"));
    exec(QStringLiteral("INSERT INTO banks (bank_code, bank_name) VALUES ('044', 'Банк')"));
    const int bank = scalar(QStringLiteral("SELECT bank_id FROM banks")).toInt();
    exec(QStringLiteral("INSERT INTO recipes (ent_id) VALUES (%1)").arg(bread));
    const int recipe = scalar(QStringLiteral("SELECT rc_id FROM recipes")).toInt();

    struct Kind {
        std::function<bool(long)> canDelete, remove;
    };
    const Kind agent{[](long id) { return SHORT_AGENT_INFO::DB_CanDelete(id, true); },
                     [](long id) { return SHORT_AGENT_INFO::DB_Delete(id); }};
    const Kind entityKind{[](long id) { return SHORT_ENTITY_INFO::DB_CanDelete(id, true); },
                          [](long id) { return SHORT_ENTITY_INFO::DB_Delete(id); }};
    const Kind accountKind{[](long id) { return SHORT_ACCOUNT_INFO::DB_CanDelete(id); },
                           [](long id) { return SHORT_ACCOUNT_INFO::DB_Delete(id); }};
    const QString refType =
        QStringLiteral("INSERT INTO misc_items (msc_type, msc_no, msc_name, msc_refkind, msc_reffolder, msc_guid) "
                       "VALUES (-1, 901, 'Ссылка', %1, %2, '{00000000-0000-0000-0000-000000000901}')");
    struct Case {
        const char* what;
        const Kind* kind;
        long id;
        QString insert, remove;
    };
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
        ASSERT_TRUE(k.kind->canDelete(k.id)) << k.what;
        messages_.clear();
        exec(k.insert);
        EXPECT_FALSE(k.kind->canDelete(k.id)) << k.what;
        EXPECT_TRUE(messages_.empty()) << k.what; // being kept is an answer, not a failure
        EXPECT_FALSE(k.kind->remove(k.id)) << k.what;
        EXPECT_EQ(messages_.size(), 1u) << k.what;
        exec(k.remove);
        EXPECT_TRUE(k.kind->canDelete(k.id)) << k.what;
    }
    messages_.clear();
    EXPECT_TRUE(SHORT_AGENT_INFO::DB_Delete(supplier));
    EXPECT_TRUE(SHORT_ENTITY_INFO::DB_Delete(goods));
    EXPECT_TRUE(SHORT_ACCOUNT_INFO::DB_Delete(ledger));
    EXPECT_TRUE(messages_.empty());
}
