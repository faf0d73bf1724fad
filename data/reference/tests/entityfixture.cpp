/*
 * Makes the stored records that the tests start from through the library's own calls and gives
 * back their ids; a failed step is recorded as a non-fatal expectation, so the test goes on with
 * the id it got.
 */
#include "data/reference/tests/entityfixture.h"

#include "data/reference/accounts.h"
#include "platform/core/currency.h"

long EntityFixture::entity(long parent, short type, const QString& name)
{
    const long id = SHORT_ENTITY_INFO::DB_CreateNew(parent, type, name, GUID_NULL);
    EXPECT_NE(id, 0) << name.toStdString();
    return id;
}

long EntityFixture::unit(const QString& shortName)
{
    UNIT_INFO u;
    u.ShortName = shortName;
    EXPECT_TRUE(u.DB_Save()) << shortName.toStdString();
    EXPECT_NE(u.ID, 0);
    return u.ID;
}

long EntityFixture::account(const QString& code)
{
    // An account needs a chart, so each call makes a new one first, named after the code.
    const long plan =
        SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("План ") + code, QStringLiteral("План"), GUID_NULL);
    long planId = 0;
    QString planText;
    const long id =
        SHORT_ACCOUNT_INFO::DB_CreateNew(plan, 1, code, QStringLiteral("Счёт ") + code, planId, planText, GUID_NULL);
    EXPECT_NE(id, 0) << code.toStdString();
    return id;
}

COleVariant EntityFixture::money(qint64 tenThousandths)
{
    // So 10000 gives 1.0000.
    return COleVariant(COleCurrency::FromInt64(tenThousandths));
}

std::vector<long> EntUnitRows::units() const
{
    std::vector<long> out;
    for (const ENT_UNIT_INFO& r : rows)
        out.push_back(r.UnitID);
    return out;
}
