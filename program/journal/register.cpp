#include "program/journal/register.h"

#include "platform/core/context.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/resources.h"
#include "program/journal/journaldialogs.h"
#include "program/journal/journalgrids.h"
#include "program/journal/journalwnd.h"
#include "program/journal/transsheet.h"
#include "program/journal/xmlimport.h"
#include "program/operations/windowhooks.h"
#include "program/shell/commandhooks.h"
#include "program/shell/objecthooks.h"
#include "program/workview/findbar.h"
#include "program/documents/doclistctrl.h"
#include "base/foundation/commandids.h"

namespace {

// The find bar of the context's items grid.
struct ItemsFindBar {
    CFindFlatDialog* bar = nullptr;
};

} // namespace

void RegisterJournal()
{
    if (!FirstRegistration(&RegisterJournal))
        return;
    extJournalPaneFactory() = [](QWidget* parent) -> QWidget* { return new CJournalWnd(parent); };
    // The operation editor's grid and the rows' script members open the journal's dialogs.
    COperationWindows& windows = extOperationWindows();
    windows.editTransList = [](COperation& work, long n, bool readOnly) {
        return EditTransactionLists(work, int(n), readOnly);
    };
    windows.browseCurrencies = BrowseTransactionCurrencies;
    windows.showTransactionSheet = ShowTransactionSheet;
    // The items grid searches through the lists' find bar. One grid shows at a time (its dialog
    // is modal); a bar left from an earlier grid goes first, with the handler that named it.
    CJournalEntGrid::FindBarHook() = [](CJournalEntGrid* grid) -> QWidget* {
        CFindFlatDialog*& bar = zemState<ItemsFindBar>().bar;
        CFindFlatDialog::Close(bar);
        CFindFlatDialog::Open(bar, grid->Viewport(), true, [grid](const FIND_BAR_PARAMS& request) {
            grid->FindNext(request.text, request.sum, request.bySum != 0, request.upward);
        });
        return bar ? bar->widget() : nullptr;
    };
    // The import of transactions is the work area's, always open to the user.
    extRegisterShellCommand(ID_IMPORT_TRANSACTIONS_XML, {ImportTransactionsXML, {}});
    // The journal's commands reach it while its tab is shown; otherwise whoever handled them
    // before keeps them.
    static const UINT ids[] = {ID_JRN_NEW,
                               ID_DOC_NEW_OPERATION,
                               ID_DOC_NEW_FROM_TEMPLATE,
                               ID_JRN_EDIT,
                               ID_JRN_COPY_OPERATION,
                               ID_JRN_DELETE,
                               ID_EDIT_CLEAR,
                               ID_TRASH_RESTORE,
                               ID_DOC_EMPTY_TRASH,
                               ID_JRN_OPEN,
                               ID_DOC_LINK_MAP,
                               ID_DOC_BINDERS,
                               ID_PROPERTIES,
                               ID_REFRESH,
                               ID_EDIT_COPY,
                               ID_EDIT_CUT,
                               ID_EDIT_PASTE,
                               ID_JRN_SAVE_LEAVE,
                               ID_JRN_CANCEL,
                               ID_JRN_CHOOSE_TEMPLATE,
                               ID_JRN_ADD_ROW,
                               ID_JRN_DELETE_ROW,
                               ID_JRN_SAVE,
                               ID_JRN_DETACH_TEMPLATE,
                               ID_JRN_SELECT_ALL};
    for (UINT id : ids) {
        CShellCommand before;
        if (const CShellCommand* existing = extFindShellCommand(id))
            before = *existing;
        const auto active = [] {
            CJournalWnd* j = extGetJournalWnd();
            return j && j->isVisible() ? j : nullptr;
        };
        extRegisterShellCommand(id, {[id, before, active] {
                                         if (CJournalWnd* j = active())
                                             j->OnJournalCommand(id);
                                         else if (before.run)
                                             before.run();
                                     },
                                     [before, active](CCmdUI* ui) {
                                         if (CJournalWnd* j = active())
                                             j->UpdateCommand(ui);
                                         else if (before.update)
                                             before.update(ui);
                                         else
                                             ui->Enable(before.run != nullptr);
                                     }});
    }
}
