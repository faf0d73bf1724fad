#pragma once
// The in-place editor and the drop-down list that both property lists lay over their rows. They
// talk to their owner list with WM_COMMAND notifications as the list boxes' own children would:
// the editor (id 505) with EN_KILLFOCUS, EN_PROP_CLEAR and EN_PROP_ENTER, the drop-down (id 506)
// with LBN_SELCHANGE.

#include "platform/ui/wnd.h"

#include <QRect>

class QLineEdit;
class QListWidget;
class QWidget;

constexpr UINT IDC_PROP_EDITOR = 505;
constexpr UINT IDC_PROP_DROPDOWN = 506;
constexpr WORD EN_PROP_CLEAR = 0x0704; // Backspace in a read-only editor
constexpr WORD EN_PROP_ENTER = 0x0707; // Enter, after the focus went back to the list

// A borderless line editor in `parent`, hidden; Backspace (read-only), Enter, Escape and the loss
// of the focus are told to `owner`.
QLineEdit* CreatePropEditor(CWnd* owner, QWidget* parent);

// A pop-up list owned by `owner` (deleted by the caller). It reports its choice on a click, Enter
// and the loss of the focus, and hides itself; Escape hides it without a report.
QListWidget* CreateFloatListBox(CWnd* owner, const QFont& font);
// Fills and shows the pop-up under a row: `rect` in screen coordinates with the height worked out
// from the entries (at most 200 pixels), kept inside the work area of the screen.
void ShowFloatListBox(QListWidget* box, const QStringList& entries, int selected, QRect rect);
