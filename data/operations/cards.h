#pragma once
// The cards of the elements that loaded operations name, read a chunk of ids per query: the
// batch form of FULL_ACCOUNT_INFO::DB_Load and its kin, with the same records filled the same way.

#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"

#include <functional>
#include <vector>

// Each card the book has for the ids goes to `card` (valid during the call); ids without one
// are left out, and 0 is skipped. False after a reported failure, the cards before it handed on.
bool DB_Account_LoadCards(const std::vector<long>& ids, const std::function<void(FULL_ACCOUNT_INFO&)>& card);
bool DB_Agent_LoadCards(const std::vector<long>& ids, const std::function<void(FULL_AGENT_INFO&)>& card);
bool DB_Entity_LoadCards(const std::vector<long>& ids, const std::function<void(FULL_ENTITY_INFO&)>& card);
