/*
 * Opens the book for each test and makes the agents, entities and ledger accounts that the tests
 * refer to by id. SetUp has to succeed before the helpers can be used.
 */
#include "data/reference/tests/currencyfixture.h"

#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"

void CurrencyFixture::SetUp()
{
    DbFixture::SetUp();
    // A skip in the base class ends just that function, so this one has to stop as well.
    if (IsSkipped())
        return;
    ASSERT_TRUE(opened());
}

long CurrencyFixture::agent(const QString& name)
{
    const long id = SHORT_AGENT_INFO::DB_CreateNew(0, 1, name, GUID_NULL);
    EXPECT_NE(id, 0) << name.toStdString();
    return id;
}

long CurrencyFixture::entity(const QString& name)
{
    const long id = SHORT_ENTITY_INFO::DB_CreateNew(0, 1, name, GUID_NULL);
    EXPECT_NE(id, 0) << name.toStdString();
    return id;
}

long CurrencyFixture::ledgerAccount(const QString& code)
{
    // Each account gets a new chart, named after its code.
    const long chart =
        SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("П-") + code, QStringLiteral("План"), GUID_NULL);
    long planId = 0;
    QString planText;
    const long id =
        SHORT_ACCOUNT_INFO::DB_CreateNew(chart, 1, code, QStringLiteral("Счёт ") + code, planId, planText, GUID_NULL);
    EXPECT_NE(id, 0) << code.toStdString();
    return id;
}
