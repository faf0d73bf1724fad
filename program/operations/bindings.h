#pragma once
// The binding objects through which scripts read and set one part of a transaction row by id, by
// a text searched in the element's fields, or by asking the user (the global VoidValue): the
// debit or credit account, the giving or receiving agent, the item, a misc analytic, the unit,
// the derived unit, the series, and the currency of a currency part. Each request makes a new
// object with one reference, which passes to the script. A binding reads through the row on
// every call and writes only through the row's setters (or, made by a transaction list, the
// list's), so that document states, folder rights and change flags apply as for an edit. It
// keeps a reference on the row, so a binding a script keeps never reaches a row that is gone.

#include "platform/core/unknown.h"

class CTransaction;
class CTransCurrency;

// `credit` / `giving`: the side; `wholeList`: made by the row's transaction list, whose
// list-wide setters then take the writes.
IDispatch* NewAccountBind(CTransaction* row, bool credit, bool wholeList);
IDispatch* NewAgentBind(CTransaction* row, bool giving, bool wholeList);
IDispatch* NewEntityBind(CTransaction* row);
IDispatch* NewMiscBind(CTransaction* row, long number, long flags, bool wholeList);
IDispatch* NewUnitBind(CTransaction* row);
IDispatch* NewDerivedUnitBind(CTransaction* row);
IDispatch* NewSeriesBind(CTransaction* row);
IDispatch* NewCurrencyBind(CTransCurrency* part);

// Workarea.MCBind: the own company's agent binding, bound to no row.
void RegisterBindingObjects();
