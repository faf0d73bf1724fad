#pragma once
// Opening the operation editor. Both ways work on a working copy that the operation's template
// script drives while it is open: EditOperationProperties saves the copy and only then copies it
// into the cached operation (a failed save keeps the sheet open with the user's edits);
// ShowOperationSheet hands the edited copy back to the operation of the calling script.

#include "platform/core/datetime.h"

class COperation;

// An existing operation (id not 0) or a new one in `folder` with `templateId`. True when the user
// confirmed (saved, or nothing to save).
bool EditOperationProperties(long id, long folder, long templateId, bool readOnly);
// The sheet over a script's operation; true when the user confirmed.
bool ShowOperationSheet(COperation* op, bool transFirst, bool readOnly);

// The header fields in which `copy` differs from `original`, as the save's change mask.
unsigned long ComputeChangeMask(const COperation& copy, const COperation& original);
