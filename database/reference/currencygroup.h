#pragma once
// What the procedures of currencies, banks, series and recipes share beyond the arguments of
// elementargs.h: the lists of each file (gathered by currencyProcedures), and the save of one row.

#include "database/reference/elementargs.h"

namespace zdb {

std::span<const Procedure> rateProcedures();
std::span<const Procedure> bankProcedures();
std::span<const Procedure> seriesProcedures();
std::span<const Procedure> recipeProcedures();

namespace currencygroup {

using namespace args;

// A money argument as it is bound: NULL, or the count of ten-thousandths.
QVariant moneyValue(const Call& c, int i, const QString& what);
// A text argument as a non-NULL text: NULL and a null text become the empty text, which the
// engines' drivers would otherwise bind as NULL.
QString textArg(const Call& c, int i);
// NULL for 0, else the value.
QVariant nullIfZero(int value);

// Throws NotFound with `text` unless the statement, run with the id, gives a row.
void requireExisting(Connection& conn, Sql sql, int id, const QString& text);
// The save of one row: id 0 runs `insert` (ending in RETURNING the new id) with the values;
// another id runs `update` with the values and the id last, refused with `missing` unless it
// changed that row. Gives the row's id.
int insertOrUpdate(Connection& conn, int id, Sql insert, Sql update, QVariantList values, const QString& missing);

} // namespace currencygroup
} // namespace zdb
