#pragma once
// The cursors of a drag of list rows: the arrow with one document or a stack of them, and a plus
// where the drop would copy.

#include <QPixmap>

// A cursor made from a pixmap has its hot spot in the middle: the arrow's tip stands there.
QPixmap RowsDragCursor(bool several, bool copy);
