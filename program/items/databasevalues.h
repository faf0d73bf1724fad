#pragma once
// The database's own parameters and facts (owner kind 11, id 1): the work area keeps one
// parameters collection and the facts collection of the last date asked, until the book closes.

#include "platform/core/datetime.h"

struct IDispatch;
class CParamCollection;
class CFacts;

CParamCollection* GetDatabaseParams();
// The facts of the date: the kept collection while the date is the same, else a new one.
CFacts* GetDatabaseFacts(const COleDateTime& date);
void ReleaseDatabaseParams();
void ReleaseDatabaseFacts();
