#pragma once
// An open book of either engine for the tests of entities, asset cards and units: the agents'
// fixture gives the open book, paths and the switch to a plain user; this one builds entity trees
// and units through the library itself and keeps the rows a query hands over.

#include "data/reference/entities.h"
#include "data/reference/tests/agentfixture.h"
#include "data/reference/units.h"

#include <vector>

class EntityFixture : public AgentFixture {
protected:
    // A new entity under the parent (0 the top); fails the test when it is not made.
    long entity(long parent, short type, const QString& name);
    // Loads the card, lets `edit` change it and saves it; fails the test when either step fails.
    template <class Edit>
    void editCard(long id, Edit&& edit)
    {
        FULL_ENTITY_INFO card;
        card.ID = id;
        ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
        edit(card);
        ASSERT_TRUE(card.DB_Save());
    }
    // A stored unit with this short name.
    long unit(const QString& shortName);
    // An account with this code in a chart of its own.
    long account(const QString& code);
    static COleVariant money(qint64 tenThousandths);
};

struct EntityRows : DBC_ENTITY_QUERY {
    std::vector<SHORT_ENTITY_INFO> rows;
    void OnRow(SHORT_ENTITY_INFO& row) override { rows.push_back(row); }
    QStringList names() const { return namesOf(rows); }
    std::vector<long> ids() const { return idsOf(rows); }
};

struct UnitRows : DBC_UNIT_QUERY {
    std::vector<UNIT_INFO> rows;
    void OnRow(UNIT_INFO& row) override { rows.push_back(row); }
};

struct EntUnitRows : DBC_ENTUNIT_QUERY {
    std::vector<ENT_UNIT_INFO> rows;
    void OnRow(ENT_UNIT_INFO& row) override { rows.push_back(row); }
    // Unit ids in the order of the rows.
    std::vector<long> units() const;
};
