#pragma once
// The element finder: the elements of one kind (folders, accounts, counterparties, items, misc
// analytics, binders, templates, method codes) whose texts meet up to three conditions, at most
// 101 of them, each with its display columns.

#include <QString>
#include <array>
#include <vector>

class CElementFinder {
public:
    struct FindCriteria {
        long Comparison = -1; // 0 contains, 1 equal, 2 begins with; -1 none
        long Field = -1; // index among the kind's searchable columns; -1 none
        QString Value;
        QString Parameter; // the comparison's pattern of the value; filled by Find
    };
    struct FindResult {
        long ID = 0;
        short Type = 0;
        short Extra = 0; // the kind's own number (chart kind, analytic number, folder's template ...)
        std::array<QString, 9> Texts;
    };
    enum RetCode { NoCriteria = 0, NotFound = 1, TooMany = 2, Failed = 3, Found = 4 };

    static constexpr int kMaxResults = 100;

    long Kind = 0; // the ElementType searched, 0 to 7
    long AnalyticNo = 0; // misc analytics (kind 4): only this analytic when not 0
    std::vector<FindCriteria> Criteria; // the first three take part
    std::vector<FindResult> Results; // appended to; the caller empties it

    // Searches. NoCriteria when no criterion has a value (nothing runs); Failed after a reported
    // failure, also for a criterion with a value but no field of the kind or no valid comparison
    // (refused before anything runs); TooMany with the first 101 rows; else Found or NotFound.
    // Elements that the user's access lists hide are left out.
    RetCode Find();
};
