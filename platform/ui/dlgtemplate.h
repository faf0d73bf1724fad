#pragma once
// Dialog templates in dialog units turned into Qt widgets. A dialog unit is a quarter of the
// average character width and an eighth of the character height of the template's font, so a
// layout keeps its proportions with any font.

#include "platform/ui/resources.h"

#include <QFont>
#include <QRect>

#include <functional>

class QWidget;

struct DialogBaseUnits {
    int x = 6; // average character width in pixels
    int y = 13; // character height in pixels

    int toPixelsX(int dlu) const;
    int toPixelsY(int dlu) const;
    QRect map(const QRect& dluRect) const;
};

// The font a template names: the platform's shell dialog font names become the desktop's
// default family, at the template's point size.
QFont AfxDialogFont(const DialogTemplate& t);
DialogBaseUnits AfxDialogBaseUnits(const QFont& font);

// Called for control notifications: control id, notification code, the control.
using ControlNotify = std::function<void(int id, int code, QWidget* control)>;

// Creates the template's controls on `dialog` (font, client size and controls); returns the base
// units used. The controls are registered with the message protocol and carry their ids.
DialogBaseUnits AfxCreateDialogControls(QWidget* dialog, const DialogTemplate& t, const ControlNotify& notify);

// Notification codes of the common controls that the dialogs use (negative, as the platform's).
constexpr int NM_CLICK = -2;
constexpr int NM_DBLCLK = -3;
constexpr int LVN_ITEMCHANGED = -101;
constexpr int TVN_SELCHANGED = -402;
constexpr int CBN_SELENDOK = 9;
constexpr int LBN_SELCHANGE = 1;

#define ON_NOTIFY(code, id, memberFxn) ON_CONTROL(code, id, memberFxn)
