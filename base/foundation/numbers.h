#pragma once
// Numbers typed by users, and rounding of numbers and money to a step.

#include "platform/core/currency.h"

#include <QString>

// The number typed in a text. Leading white space is skipped and a "-" after it is the sign;
// digits are kept; ".", ",", "-" and "=" are decimal marks; everything else (blanks, letters) is
// dropped. When both "," and another mark occur, the one typed last is the decimal mark and the
// other kind groups thousands ("1,234.50" and "1.234,50" are both 1234.5). A second decimal
// mark of the same kind ends the number. An empty text gives 0.
double extStringToDouble(const QString& text);

// The whole number at the start of a text (after white space and an optional "-"); values past
// the 32-bit range are held at its ends.
LONG extStringToLong(const QString& text);

// The value rounded to a multiple of the step, halves away from zero; a step of 0 or less
// leaves it unchanged. Both are taken as the shortest decimals that read back as them, and the
// rounding is exact on those decimals: 1.005 by 0.01 is 1.01, 395592.8052 by 0.01 is 395592.81.
double extRoundDouble(double value, double step);

// The amount rounded to a multiple of the step, halves away from zero, exactly on the counts;
// a step of 0 or less leaves it unchanged. A result beyond the money range is invalid.
COleCurrency extRoundCurrency(const COleCurrency& amount, const COleCurrency& step);
