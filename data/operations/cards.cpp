/*
 * Reads cards for a list of ids in chunks of kCardSetChunk, one procedure call per chunk. The
 * three public functions differ only in the procedure, record type and row reader they pass to
 * loadCards, which drops zero ids, fills the calls and hands each row to the callback as it
 * arrives.
 */
#include "data/operations/cards.h"

#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "data/session/record.h"
#include "database/operations/cardsets.h"

namespace {

DB_RECORD_READER(readAccountCardOfSet, FULL_ACCOUNT_INFO, ZDB_ACCOUNT_CARDSET_RECORD)
DB_RECORD_READER(readAgentCardOfSet, FULL_AGENT_INFO, ZDB_AGENT_CARDSET_RECORD)
DB_RECORD_READER(readEntityCardOfSet, FULL_ENTITY_INFO, ZDB_ENTITY_CARDSET_RECORD)

QString chunkCall(const char* procedure)
{
    QString text = QStringLiteral("{call %1} ").arg(QLatin1String(procedure));
    // One placeholder per id of a chunk: a chunk of 3 would give "?,?,?".
    for (int i = 0; i < kCardSetChunk; ++i)
        text += i ? QStringLiteral(",?") : QStringLiteral("?");
    return text;
}

template <class Info, class Read>
bool loadCards(const char* procedure, const std::vector<long>& ids, const std::function<void(Info&)>& card, Read read)
{
    std::vector<long> wanted;
    for (long id : ids)
        if (id != 0)
            wanted.push_back(id);
    // With no ids left there is nothing to ask, which counts as success and opens no session.
    if (wanted.empty())
        return true;
    const QString text = chunkCall(procedure);
    return DbReported(false, [&] {
        CPSession ps;
        for (size_t from = 0; from < wanted.size(); from += kCardSetChunk) {
            oledb::Command cmd(ps.GetSession(), text);
            for (int i = 0; i < kCardSetChunk; ++i) {
                const size_t at = from + size_t(i);
                // The call has a fixed number of places, so a short last chunk is padded with 0.
                // With a chunk of 50, 120 ids would take three calls, the last holding 20 ids and
                // 30 zeros.
                cmd.SetI4(i + 1, at < wanted.size() ? qint32(wanted[at]) : 0);
            }
            oledb::Rowset rs = cmd.Execute();
            while (rs.MoveNext() == S_OK) {
                // A new record for each row, so the callback may change or move from it without
                // affecting the next.
                Info row;
                read(rs, row);
                card(row);
            }
        }
        return true;
    });
}

} // namespace

bool DB_Account_LoadCards(const std::vector<long>& ids, const std::function<void(FULL_ACCOUNT_INFO&)>& card)
{
    return loadCards("bp_account_loadcards", ids, card, readAccountCardOfSet);
}

bool DB_Agent_LoadCards(const std::vector<long>& ids, const std::function<void(FULL_AGENT_INFO&)>& card)
{
    return loadCards("bp_agent_loadcards", ids, card, readAgentCardOfSet);
}

bool DB_Entity_LoadCards(const std::vector<long>& ids, const std::function<void(FULL_ENTITY_INFO&)>& card)
{
    return loadCards("bp_entity_loadcards", ids, card, readEntityCardOfSet);
}
