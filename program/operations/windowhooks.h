#pragma once
// The windows that show an operation (the editor, its property sheet, the link map, the binders of
// a document) come from areas above this one; each registers its window here at start-up, so that
// the operation's script members open it without this area including theirs. An unset hook means
// that the window is not in this build: the member says so (error 29090).

#include <functional>

class COperation;
class CTransaction;

struct COperationWindows {
    // Operation.ShowTrans: the editor over the operation; `page` 0 opens the general page, any
    // other the transactions page; flags bit 0x1 asks for read-only.
    std::function<void(COperation* op, long page, long flags)> showTrans;
    // A new document of the template in the editor of the book's documents: the template's
    // OnApply fills it and OK saves it; true when the user confirmed.
    std::function<bool(long folder, long templateId)> editNew;
    // Operation.ShowProps: the operation's property sheet.
    std::function<void(COperation* op)> showProps;
    // Operation.ShowLinks: the link map of a saved operation.
    std::function<void(COperation* op)> showLinks;
    // Operation.ShowBinders: the binders that hold a saved operation.
    std::function<void(COperation* op)> showBinders;

    // The windows of one transaction, which the journal's dialogs provide; the operation editor's
    // grid and the row's script members open them.
    // Transaction.ShowExtra: the row's property sheet with the page mask (1 misc analytics,
    // 2 parameters, 4 series and parent document, 8 tax addresses, 0x100 read-only).
    std::function<bool(CTransaction* row, long pages)> showTransactionSheet;
    // TransCurrencies.Browse: the row's currency parts (multi-currency mode).
    std::function<bool(CTransaction* row, bool readOnly)> browseCurrencies;
    // All rows of the 0-based transaction `n` of a working copy in the list dialog; on OK the
    // dialog's result replaces the copy's operation data and the answer is true.
    std::function<bool(COperation& copy, long n, bool readOnly)> editTransList;
};

COperationWindows& extOperationWindows();
