/*
 * Plugs the operation editor, the link map and the unit chooser into hooks that other code calls,
 * so callers need not include these dialogs.
 */
#include "program/opedit/register.h"

#include "program/items/unitdialogs.h"
#include "program/opedit/linkmap.h"
#include "program/opedit/operationeditor.h"
#include "program/opedit/pqsdialog.h"
#include "program/operations/operation.h"
#include "program/operations/windowhooks.h"
#include "program/shell/objecthooks.h"

void RegisterOperationEditor()
{
    // A repeated call stops here, leaving the hooks as they are.
    if (!FirstRegistration(&RegisterOperationEditor))
        return;
    COperationWindows& windows = extOperationWindows();
    // Any page other than 0 (a missing one is -1) opens the transactions first; flag 1 is read-only.
    windows.showTrans = [](COperation* op, long page, long flags) { ShowOperationSheet(op, page != 0, flags & 0x1); };
    // Id 0 means no existing operation: the editor starts a new one from the folder and template.
    windows.editNew = [](long folder, long templateId) { return EditOperationProperties(0, folder, templateId, false); };
    windows.showLinks = [](COperation* op) { CLinkMapDialog::ShowForOperation(op->m_id); };
    // The hook is returned by reference, so this assignment serves every price dialog; the choice
    // comes back through unitId.
    CPQSDialog::SelectUnitHook() = [](long& unitId) { return SelectUnit(unitId); };
}
