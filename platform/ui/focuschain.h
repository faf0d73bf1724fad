#pragma once
// Moving the focus on as Tab does, from a control that handles Tab itself.

class QWidget;

// Gives the focus to the next control after `from` (the one before it when `previous`) that takes
// the focus by Tab, is shown and enabled. The widgets inside `from` are passed over: a control made
// of parts (a combo box and its line, a grid and its editor) is left whole. Nothing moves when no
// other control takes the focus.
void AfxFocusNextTabStop(QWidget* from, bool previous);
