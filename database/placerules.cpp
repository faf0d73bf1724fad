/*
 * Keeps a process-wide map of rules by kind, written under an exclusive lock and looked up under a
 * shared one.
 */
#include "database/placerules.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace zdb::placerules {

namespace {

struct Rules {
    std::shared_mutex lock;
    std::unordered_map<int, Rule> byKind;
};

Rules& rules()
{
    // Built on the first call, which C++ makes thread-safe.
    static Rules r;
    return r;
}

} // namespace

void add(int kind, Rule rule)
{
    std::unique_lock guard(rules().lock);
    rules().byKind[kind] = rule;
}

void requireAllowed(Connection& conn, int kind, int element, const Ancestors& anc, bool shortcut)
{
    Rule rule = nullptr;
    {
        // Held only for the lookup: the rule runs after release, so its database work never blocks
        // add.
        std::shared_lock guard(rules().lock);
        auto it = rules().byKind.find(kind);
        if (it != rules().byKind.end())
            rule = it->second;
    }
    if (rule)
        rule(conn, element, anc, shortcut);
}

} // namespace zdb::placerules
