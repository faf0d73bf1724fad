/*
 * Runs each test in an open book with administrator rights and reaches work area members by name.
 * member(), value() and put() go through CallWorkAreaMember, while shown() walks messages_ from
 * seen_, so a message is handed out once.
 */
#include "program/items/tests/valuesfixture.h"

#include "data/access/acl.h"
#include "program/items/register.h"
#include "program/shell/workareamembers.h"

void ValuesTest::SetUp()
{
    DbFixture::SetUp();
    if (IsSkipped())
        return;
    RegisterItemObjects();
    ASSERT_TRUE(opened());
    // Set after the book is open; a test drops it again with asUser().
    extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;
}

void ValuesTest::TearDown()
{
    DbFixture::TearDown();
}

IDispatch* ValuesTest::member(const char16_t* name, std::vector<COleVariant> args)
{
    COleVariant v = value(name, std::move(args));
    if (v.vt != VT_DISPATCH || !v.pdispVal)
        return nullptr;
    // The variant gives up its reference when it goes out of scope, so the caller gets one of its
    // own.
    v.pdispVal->AddRef();
    return v.pdispVal;
}

COleVariant ValuesTest::value(const char16_t* name, std::vector<COleVariant> args)
{
    return CallWorkAreaMember(QString::fromUtf16(name), args);
}

void ValuesTest::put(const char16_t* name, const COleVariant& value)
{
    CallWorkAreaMember(QString::fromUtf16(name), {value}, true);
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
