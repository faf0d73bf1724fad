// The cards of the elements a page of operations names, a chunk of ids per call (cardsets.h).
// Like the one-by-one loads they read every card whatever the access lists say, and they note
// each card's version, so that a card read here is saved under the same check as one read alone.

#include "database/operations/cardsets.h"
#include "database/operations/procedures.h"

namespace zdb {

namespace {

#define ZDB_IDS8_ "?, ?, ?, ?, ?, ?, ?, ?"
#define ZDB_IDS_ "(" ZDB_IDS8_ ", " ZDB_IDS8_ ", " ZDB_IDS8_ ", " ZDB_IDS8_ ")"
static_assert(kCardSetChunk == 32, "the id list below has 32 markers");

QVariantList chunkIds(Call& c)
{
    QVariantList ids;
    for (int i = 0; i < kCardSetChunk; ++i)
        ids << c.argInt(i);
    return ids;
}

// Notes the versions, then returns the cards (read after: a save between the two reads meets an
// older version than the card shows, and is refused).
void loadCards(Call& c, const char* table, Sql versions, Sql cards, std::vector<ColumnKind> kinds)
{
    const QVariantList ids = chunkIds(c);
    Statement v = c.conn().statement(versions);
    v.run(ids);
    while (v.next())
        c.conn().noteVersion(table, v.integer(0), v.integer(1));
    Statement q = c.conn().statement(cards);
    q.run(ids);
    c.addResult(ResultSet(std::move(q), std::move(kinds)));
}

// (32 ids). Rows: each account's id, then its card.
void bp_account_loadcards(Call& c)
{
    static constexpr auto kCards = sqlJoin("SELECT ", zdbColumns(ZDB_ACCOUNT_CARDSET_RECORD).text,
                                           " FROM accounts WHERE acc_id IN " ZDB_IDS_ " ORDER BY acc_id");
    loadCards(c, "accounts", "SELECT acc_id, acc_version FROM accounts WHERE acc_id IN " ZDB_IDS_, kCards.text,
              zdbColumnKinds(ZDB_ACCOUNT_CARDSET_RECORD));
}

// (32 ids). Rows: each agent's id, then its card.
void bp_agent_loadcards(Call& c)
{
    static constexpr auto kCards = sqlJoin("SELECT ", zdbColumns(ZDB_AGENT_CARDSET_RECORD).text,
                                           " FROM agents WHERE ag_id IN " ZDB_IDS_ " ORDER BY ag_id");
    loadCards(c, "agents", "SELECT ag_id, ag_version FROM agents WHERE ag_id IN " ZDB_IDS_, kCards.text,
              zdbColumnKinds(ZDB_AGENT_CARDSET_RECORD));
}

// (32 ids). Rows: each item's id, then its card.
void bp_entity_loadcards(Call& c)
{
    static constexpr auto kCards = sqlJoin("SELECT ", zdbColumns(ZDB_ENTITY_CARDSET_RECORD).text,
                                           " FROM entities e WHERE e.ent_id IN " ZDB_IDS_ " ORDER BY e.ent_id");
    loadCards(c, "entities", "SELECT ent_id, ent_version FROM entities WHERE ent_id IN " ZDB_IDS_, kCards.text,
              zdbColumnKinds(ZDB_ENTITY_CARDSET_RECORD));
}

#define ZDB_ARGS8_ "iiiiiiii"
constexpr const char kChunkArgs[] = ZDB_ARGS8_ ZDB_ARGS8_ ZDB_ARGS8_ ZDB_ARGS8_;

const Procedure kCardProcedures[] = {
    {"bp_account_loadcards", bp_account_loadcards, kChunkArgs, Access::Reads, kAnyone},
    {"bp_agent_loadcards", bp_agent_loadcards, kChunkArgs, Access::Reads, kAnyone},
    {"bp_entity_loadcards", bp_entity_loadcards, kChunkArgs, Access::Reads, kAnyone},
};

#undef ZDB_ARGS8_
#undef ZDB_IDS_
#undef ZDB_IDS8_

} // namespace

std::span<const Procedure> operationCardProcedures()
{
    return kCardProcedures;
}

} // namespace zdb
