#include "database/reference/placerules.h"

namespace zdb::placerules {

void registerReferenceRules()
{
    // Element kinds of tree_items with rules of their own.
    add(1, accountPlace);
    add(4, miscPlace);
}

} // namespace zdb::placerules
