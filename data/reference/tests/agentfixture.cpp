#include "data/reference/tests/agentfixture.h"

#include "data/access/acl.h"

void AgentFixture::SetUp()
{
    DbFixture::SetUp();
    if (IsSkipped())
        return;
    ASSERT_TRUE(opened());
}

void AgentFixture::TearDown()
{
    extGetAcl().Clear();
    DbFixture::TearDown();
}

long AgentFixture::create(long parent, short type, const QString& name)
{
    const long id = SHORT_AGENT_INFO::DB_CreateNew(parent, type, name, GUID_NULL);
    EXPECT_NE(id, 0) << name.toStdString();
    return id;
}

long AgentFixture::worker(long parent, const QString& name, QDate in, QDate out)
{
    FULL_AGENT_INFO card;
    card.ID = create(parent, 3, name); // an employee
    card.Name = name;
    if (in.isValid())
        card.DateIn = COleVariant(COleDateTime(oleDay(in)));
    if (out.isValid())
        card.DateOut = COleVariant(COleDateTime(oleDay(out)));
    EXPECT_TRUE(card.DB_Save());
    return card.ID;
}

void AgentFixture::actAsPlainUser()
{
    extGetIDataSource()->Mode &= ~DWORD(CIDataSource::ModeAdmin);
    extGetAcl().Clear();
}

CTreePath AgentFixture::pathOf(std::initializer_list<long> ids)
{
    CTreePath p;
    for (long id : ids)
        p.Add(DWORD(id));
    return p;
}

QStringList AgentRows::names() const
{
    QStringList out;
    for (const SHORT_AGENT_INFO& r : rows)
        out << r.Name.toQString();
    return out;
}

QStringList AgentRows::setNames() const
{
    QStringList out;
    for (const FULL_AGENT_INFO& r : setRows)
        out << r.Name.toQString();
    return out;
}
