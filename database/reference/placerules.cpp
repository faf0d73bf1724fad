#include "database/reference/placerules.h"

namespace zdb::placerules {

namespace {

using Rule = void (*)(Connection&, int, const elementtree::Ancestors&, bool);

struct KindRule {
    int kind;
    Rule rule;
};

// Element kinds of tree_items with rules of their own.
const KindRule kRules[] = {
    {1, accountPlace},
    {4, miscPlace},
};

} // namespace

void requireAllowed(Connection& conn, int kind, int element, const elementtree::Ancestors& anc, bool shortcut)
{
    for (const KindRule& r : kRules)
        if (r.kind == kind)
            r.rule(conn, element, anc, shortcut);
}

} // namespace zdb::placerules
