#pragma once
// Built-in pixel sizes chosen for the classic dialog font, fitted to the font in use.

class QFont;

// A width in pixels chosen for the classic dialog font (base width 6) grown or shrunk with
// `font` the way dialog units follow it. Meant for built-in defaults: widths a user has set are
// the user's and stay as they are.
int AfxScaleToFont(int pixels, const QFont& font);
