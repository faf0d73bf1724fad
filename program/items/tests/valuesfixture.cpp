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

IDispatch* ValuesTest::member(long dispid, std::vector<COleVariant> args)
{
    COleVariant v = extShellObjectFactories().workareaMembers.at(dispid)(args);
    if (v.vt != VT_DISPATCH || !v.pdispVal)
        return nullptr;
    v.pdispVal->AddRef();
    return v.pdispVal;
}

COleVariant ValuesTest::value(long dispid, std::vector<COleVariant> args)
{
    return extShellObjectFactories().workareaMembers.at(dispid)(args);
}

void ValuesTest::releaseCaches()
{
    for (const auto& release : extShellObjectFactories().releaseCaches)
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
