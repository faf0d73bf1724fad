#pragma once
// Sum and quantity formulas of a template: "$" the operation sum, "$n" or "Tn" the sum of row n,
// "Qn" its quantity, "[...]" script text taken as it stands, anything else copied. The formula
// is translated into a script expression over `operation` and evaluated by the template's
// engine. The text comes without its "=" and upper-cased.

#include "program/templates/templaterows.h"

// "Sum" for $, "Qty" for Q; CTException for any other code.
QString FormulaFieldName(QChar code);
QString ExpandOperationFormula(const QString& formula);
// For line `line` (from 0) of a row's transaction list: row references name the same line of
// the other row.
QString ExpandTransFormula(const QString& formula, long line);

// Fills the operation's formula hooks, through which its CalcSum and CalcQty translate.
void RegisterTemplateFormulas();
