#pragma once
// Cell formulas are expressions of the book's script language after "=": the translator rewrites
// the sheet references in them (A1, Sheet2!C5, SUM(A1:B3)) into calls of the book's methods
// C_V_, C_V_S_, F_SUM_ and F_SUM_S_ (0-based indexes), which the script engine then evaluates.

#include <QString>

// "" for an empty text; the translation of a text beginning with "="; any other text unchanged.
QString TranslateFormula(const QString& text);
