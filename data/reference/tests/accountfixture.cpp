#include "data/reference/tests/accountfixture.h"

#include "data/access/acl.h"

void AccountFixture::SetUp()
{
    DbFixture::SetUp();
    if (IsSkipped())
        return;
    ASSERT_TRUE(opened());
}

void AccountFixture::TearDown()
{
    extGetAcl().Clear();
    DbFixture::TearDown();
}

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

void AccountFixture::actAsPlainUser()
{
    extGetIDataSource()->Mode &= ~DWORD(CIDataSource::ModeAdmin);
    extGetAcl().Clear();
}

CTreePath AccountFixture::pathOf(std::initializer_list<long> ids)
{
    CTreePath p;
    for (long id : ids)
        p.Add(DWORD(id));
    return p;
}

QStringList AccountRows::codes() const
{
    QStringList out;
    for (const SHORT_ACCOUNT_INFO& r : rows)
        out << r.Code.toQString();
    return out;
}

std::vector<long> AccountRows::ids() const
{
    std::vector<long> out;
    for (const SHORT_ACCOUNT_INFO& r : rows)
        out.push_back(r.ID);
    return out;
}

QStringList EnumRows::names() const
{
    QStringList out;
    for (const ENUM_INFO& r : rows)
        out << r.Name.toQString();
    return out;
}
