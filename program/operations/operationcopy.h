#pragma once
// The copy commands of the journal and the document list store an operation anew as a copy.

class COperation;

// Stores `op` anew as a copy that is not done, in `folder` when `useFolder`, else in the
// operation's own folder; afterwards the object is the copy. Defined with the operation's save.
bool SaveOperationAsCopy(COperation& op, long folder, bool useFolder);
