#include "program/items/tests/valuesfixture.h"

#include "data/access/acl.h"
#include "program/items/register.h"

void ValuesTest::SetUp()
{
    DbFixture::SetUp();
    if (IsSkipped())
        return;
    RegisterItemObjects();
    ASSERT_TRUE(opened());
    extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;
}

void ValuesTest::TearDown()
{
    DbFixture::TearDown();
}

IDispatch* ValuesTest::member(AutomationMember CItemFactories::*made, std::vector<COleVariant> args)
{
    COleVariant v = extRequireHook(made)(args);
    if (v.vt != VT_DISPATCH || !v.pdispVal)
        return nullptr;
    v.pdispVal->AddRef();
    return v.pdispVal;
}

COleVariant ValuesTest::value(AutomationMember CItemFactories::*made, std::vector<COleVariant> args)
{
    return extRequireHook(made)(args);
}

void ValuesTest::releaseCaches()
{
    for (const auto& release : extAreaEvents().releaseCaches)
        release();
}

void ValuesTest::asUser()
{
    extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
    extGetAcl().Clear();
}

std::string ValuesTest::shown()
{
    QStringList texts;
    for (; seen_ < messages_.size(); ++seen_)
        texts << messages_[seen_].text;
    return texts.join(QLatin1Char('|')).toStdString();
}
