/*
 * Keeps one bank-account collection per agent in a map that belongs to the book's state, and gives
 * agents and entities their account and asset objects through the CAccountFactories hooks. A
 * collection is made on first request and stays until its agent is released, all caches are
 * released or the book state is destroyed.
 */
#include "program/accounts/elementobjects.h"

#include "data/session/bookcaches.h"
#include "program/accounts/asset.h"
#include "program/accounts/bankcollections.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"

#include <unordered_map>
#include <utility>

namespace {

void releaseAllAccounts();

// The kept collections, by agent id, one reference on each.
struct KeptAccounts {
    std::unordered_map<long, CBankAccounts*> accounts;
    ~KeptAccounts()
    {
        // The exchange empties the member before the loop, so the releases run over a detached
        // map.
        for (auto& [id, kept] : std::exchange(accounts, {}))
            kept->ExternalRelease();
    }
};

std::unordered_map<long, CBankAccounts*>& keptAccounts()
{
    return extBookState<KeptAccounts>().accounts;
}

void releaseAllAccounts()
{
    auto& kept = keptAccounts();
    for (auto& [id, accounts] : kept)
        accounts->ExternalRelease();
    kept.clear();
}

} // namespace

CBankAccounts* GetAgentBankAccounts(long agentId)
{
    // For a new agent id the index inserts a null pointer, and the reference lets the assignment
    // below fill that same slot.
    CBankAccounts*& accounts = keptAccounts()[agentId];
    if (!accounts)
        accounts = new CBankAccounts(agentId);
    return accounts;
}

void ReleaseAgentBankAccounts(long agentId)
{
    auto& kept = keptAccounts();
    if (auto it = kept.find(agentId); it != kept.end()) {
        it->second->ExternalRelease();
        kept.erase(it);
    }
}

void RegisterElementObjects()
{
    if (!FirstRegistration(&RegisterElementObjects))
        return;
    CAccountFactories& f = extRegisterArea<CAccountFactories>();
    // The map keeps its own reference, so GetIDispatch(true) adds one for the caller.
    f.agentBankAccounts = [](CNode* agent) { return GetAgentBankAccounts(agent->m_id)->GetIDispatch(true); };
    f.entityAsset = GetEntityAsset;
    extAreaEvents().releaseCaches.push_back([] {
        releaseAllAccounts();
        ReleaseAllAssets();
    });
}
