#pragma once
// The sheet clipboard: cut, copy, paste and clear of the selected block of the current page. A
// copied block goes out twice: in the library's own format, complete cells that another book of
// this program pastes as they were, and as tab-separated text for other programs.

#include "platform/core/types.h"

#include <QByteArray>
#include <QRect>
#include <QString>

class CSheetPage;

namespace SheetClipboard {

// The name of the own clipboard format.
extern const QString kFormat;

// The own format of a block (left/top inclusive as QRect): version, rectangle, cells column by
// column, a default cell for each missing one, then the fonts and interiors the cells name.
QByteArray WriteBlock(const CSheetPage& page, const QRect& block);
// The display texts of the block's shown rows and columns, tab-separated, lines CR LF.
QString WriteRangeText(const CSheetPage& page, const QRect& block);

// Puts the page's selection on the system clipboard in both forms.
void CopyCells(const CSheetPage& page);
// Copies the selection, then clears it; one undo step.
void CutCells(CSheetPage& page);
// Removes every cell of the selection (one undo step); the book is marked modified.
void ClearCells(CSheetPage& page);
// Pastes the own format at the selection's top-left cell; false when the block is damaged (what
// was pasted before the damage stays, undoable).
bool PasteCells(CSheetPage& page, const QByteArray& data);
// Pastes tab-separated text as typed input from the selection's top-left cell.
void PasteText(CSheetPage& page, const QString& text);
// The paste command: the own format if the clipboard has it, else its text; then the book
// recalculates and is marked modified.
void Paste(CSheetPage& page);
// Whether the system clipboard holds something the paste command takes.
bool CanPaste();

} // namespace SheetClipboard
