#pragma once
// The user's column widths and column order of an element list, as kept in the profile: widths
// "%d" joined by "," in column order, and the order as display position -> column index.

#include <QString>

#include <vector>

QString FormatColumnWidths(const std::vector<int>& widths);
// Each piece that reads as a whole number of 0 or more becomes that column's width; a piece that
// is not a number, a negative piece and a missing piece leave the width as it is.
void ParseColumnWidths(const QString& text, std::vector<int>& widths);

QString FormatColumnOrder(const std::vector<int>& order);
// The order of `count` columns: the identity, with each position whose piece reads as an index
// 0..count-1 replaced by it; a text with another number of pieces leaves the identity. An order
// that names a column twice is not an order: the identity is kept then too.
std::vector<int> ParseColumnOrder(const QString& text, int count);
