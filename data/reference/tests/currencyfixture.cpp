#include "data/reference/tests/currencyfixture.h"

#include "data/reference/agents.h"

void CurrencyFixture::SetUp()
{
    DbFixture::SetUp();
    if (IsSkipped())
        return;
    ASSERT_TRUE(open());
}

long CurrencyFixture::agent(const QString& name)
{
    const long id = SHORT_AGENT_INFO::DB_CreateNew(0, 1, name, GUID_NULL);
    EXPECT_NE(id, 0) << name.toStdString();
    return id;
}
