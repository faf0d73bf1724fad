/*
 * Makes charts and accounts through the library's own calls; an id of 0 fails the running test
 * without stopping it, and the id is returned either way.
 */
#include "data/reference/tests/accountfixture.h"

long AccountFixture::plan(const QString& code, const QString& name)
{
    const long id = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(code, name, GUID_NULL);
    EXPECT_NE(id, 0) << name.toStdString();
    return id;
}

long AccountFixture::account(long parent, const QString& code, const QString& name, short type)
{
    long planId = 0;
    QString planText;
    const long id = SHORT_ACCOUNT_INFO::DB_CreateNew(parent, type, code, name, planId, planText, GUID_NULL);
    EXPECT_NE(id, 0) << code.toStdString();
    return id;
}
