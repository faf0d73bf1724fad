#pragma once
// The designer's clipboard of dialog items: the selected items written as the dialog file writes
// them (each item as an archive object with its class tag), after a copy marker and a count, under
// the clipboard format "MORVAT_DIALOGS_OBJECT_6.0". Items can thus move between dialogs and
// between processes. Reading is bounded as reading a file is: a damaged or hostile archive pastes
// the items read before the damage and nothing else.

#include <QByteArray>
#include <QString>

#include <vector>

class CDialogView;
class CDialogItem;

// The clipboard format's name.
QString DialogItemsClipboardFormat();

// The archive of items (marker 1 for copy, 0 for cut).
QByteArray WriteDialogItems(const std::vector<CDialogItem*>& items, int marker);
// The items of an archive, as many as could be read; the caller owns them.
std::vector<CDialogItem*> ReadDialogItems(const QByteArray& data);

// Puts the view's selection on the clipboard; false when nothing was put there.
bool CopySelection(CDialogView* view, int marker);
// Pastes the clipboard's items into the view's dialog: one insert step, the items selected.
void PasteItems(CDialogView* view);
bool CanPasteItems();
bool ClipboardHasText();
