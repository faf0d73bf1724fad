#pragma once
// The pictures of documents in lists (the document lists, the link map): the document's kind
// from image list 607 (1 with a form, 2 with a user dialog as its form, 3 without a form, 4 a
// document that is missing) with a state image of list 617 beside it.

#include <QIcon>

class COperation;

// 1 the operation has a form, 2 a user dialog as its form, 3 no form.
int DocumentFormKind(const COperation* op);
// The state image on the left (none for 0), the kind's image on the right; the states 4 and 5
// (incomplete or in the trash, in a binder) carry the binder's mark. Made once per pair in the
// context.
QIcon DocumentIcon(int kind, int state);
