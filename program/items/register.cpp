/*
 * Runs the item registrations in one fixed sequence, from unit and price objects through panes and
 * commands to element sheets and the parameter namer.
 */
#include "program/items/register.h"

#include "program/items/elementparams.h"
#include "program/items/elementsheets.h"
#include "program/items/entitytype.h"
#include "program/items/itemhooks.h"
#include "program/items/miscrefdialog.h"
#include "program/items/pricegrid.h"
#include "program/items/pricekinddialogs.h"
#include "program/items/pricelistdialogs.h"
#include "program/items/recipedialogs.h"
#include "program/items/valueobjects.h"
#include "program/shell/objecthooks.h"

void RegisterItemObjects()
{
    // The function's own address is the key, so a repeated call ends here before anything is
    // registered twice.
    if (!FirstRegistration(&RegisterItemObjects))
        return;
    RegisterUnitObjects();
    RegisterPriceObjects();
    RegisterPriceKindsCommand();
    RegisterPriceListsCommand();
    RegisterPricePane();
    RegisterRecipesCommand();
    RegisterEntityTypeCommand();
    RegisterMiscRefCommand();
    RegisterElementSheets();
    InstallParamElementNamer();
}
