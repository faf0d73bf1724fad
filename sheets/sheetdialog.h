#pragma once
// The small dialogs of the sheet library are laid out as forms: this ends a form with OK and
// Cancel and runs the dialog modally.

#include <QDialog>

class QFormLayout;

// True when the user confirmed the dialog.
bool RunSheetDialog(QDialog& dialog, QFormLayout* form);
