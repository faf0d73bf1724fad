#pragma once
// The cards of the elements that a page of operations names (accounts, agents, items), read a
// chunk of ids at a time, so that a journal page does not read its elements one by one. A row is
// the element's id, then the card that the element's own load gives (bp_account_load ...).

#include "database/record.h"
#include "database/reference/records.h"

// Ids per call; unused slots are 0.
inline constexpr int kCardSetChunk = 32;

// clang-format off
#define ZDB_ACCOUNT_CARDSET_RECORD(X)                                                                                  \
    X(acc_id, Int, ID, 0, Never, 0)                                                                                    \
    ZDB_ACCOUNT_CARD_RECORD(X)
#define ZDB_AGENT_CARDSET_RECORD(X)                                                                                    \
    X(ag_id, Int, ID, 0, Never, 0)                                                                                     \
    ZDB_AGENT_CARD_RECORD(X)
#define ZDB_ENTITY_CARDSET_RECORD(X)                                                                                   \
    X(e.ent_id, Int, ID, 0, Never, 0)                                                                                  \
    ZDB_ENTITY_CARD_RECORD(X)
// clang-format on
