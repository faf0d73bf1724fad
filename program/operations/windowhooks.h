#pragma once
// The windows that show an operation (the editor, its property sheet, the link map, the binders of
// a document) come from areas above this one; each registers its window here at start-up, so that
// the operation's script members open it without this area including theirs. An unset hook means
// that the window is not in this build: the member says so (error 29090).

#include <functional>

class COperation;

struct COperationWindows {
    // Operation.ShowTrans: the editor on the transaction page `page` (1-based, 0 the first) with
    // the editor's flags.
    std::function<void(COperation* op, long page, long flags)> showTrans;
    // Operation.ShowProps: the operation's property sheet.
    std::function<void(COperation* op)> showProps;
    // Operation.ShowLinks: the link map of a saved operation.
    std::function<void(COperation* op)> showLinks;
    // Operation.ShowBinders: the binders that hold a saved operation.
    std::function<void(COperation* op)> showBinders;
};

COperationWindows& extOperationWindows();
