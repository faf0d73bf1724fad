/*
 * Registers binderPlace as the place rule for element kind 5.
 */
#include "database/documents/placerules.h"

namespace zdb::placerules {

void registerDocumentRules()
{
    add(5, binderPlace);
}

} // namespace zdb::placerules
