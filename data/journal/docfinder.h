#pragma once
// The document finder: the documents of the own company that meet up to four conditions on the
// document's date, name, number, memo, sum and form, and on the accounts, counterparties, item and
// sum of its transactions. Documents in states the user may not see are dropped.

#include "data/operations/records.h"
#include "platform/core/olevariant.h"

#include <vector>

class CDocFinder {
public:
    // What a condition compares.
    enum Field { fDate = 0, fName, fDocNo, fMemo, fSum, fAccDb, fAccCr, fAgTo, fAgFrom, fEntity, fTransSum, fForm };
    // How it compares.
    enum Comparison { cContains = 0, cEqual, cBeginsWith, cGreater, cLess };

    enum RetCode { Found = 0, NoCriteria = 1, NothingFound = 2, DbError = 3, TooMany = 4 };

    struct CCriteria {
        long Field = 0;
        long Comparison = 0;
        COleVariant Value;
    };

    virtual ~CDocFinder() = default;
    // Called for every document kept; does nothing here.
    virtual void Next(const SHORT_OPERATION_INFO& row);

    // Runs the search with the first four criteria; the found ids are appended to those already
    // there (callers empty both arrays before a new search). More than 100 found: TooMany, all of
    // them in the array.
    RetCode Find();

    std::vector<CCriteria> m_Criteria;
    std::vector<long> m_FoundIds;
};
