/*
 * Builds agents through the library's own calls: worker makes the row with create, then saves a
 * card with the dates that are valid. Both return the id even after a failed expectation.
 */
#include "data/reference/tests/agentfixture.h"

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
