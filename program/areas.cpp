/*
 * Calls the registration function of each area in a fixed order, from the administration commands
 * to the journal; it keeps no state, so repeated calls are left to the areas.
 */
#include "program/areas.h"

#include "program/accounts/register.h"
#include "program/admin/commands.h"
#include "program/documents/register.h"
#include "program/items/register.h"
#include "program/journal/register.h"
#include "program/opedit/register.h"
#include "program/operations/register.h"
#include "program/templates/collections.h"

void RegisterProgramAreas()
{
    RegisterAdminCommands();
    RegisterElementCollections();
    RegisterAccountObjects();
    RegisterItemObjects();
    RegisterOperationObjects();
    RegisterOperationEditor();
    RegisterDocumentObjects();
    RegisterJournal();
}
