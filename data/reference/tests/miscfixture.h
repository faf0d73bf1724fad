#pragma once
// An open book of either engine for the misc analytics', attribute sets' and norms' tests, with
// helpers that build misc trees through the library itself, and a row source that keeps what it
// is handed.

#include "data/access/tests/elementfixture.h"
#include "data/reference/misc.h"

#include <vector>

class MiscFixture : public ElementFixture {
protected:
    // A new analytic type (number given by the book); fails the test when it is not made.
    SHORT_MISC_INFO type(const QString& name);
    // A new group or item under the parent, with the parent's number.
    long create(const SHORT_MISC_INFO& parent, short kind, const QString& name);
    long create(long parent, long number, short kind, const QString& name);
    // Two types and a reference type: Регионы with Восток (Харьков), Львов and Запад; Проекты with
    // Альфа; Люди offering agents. Made in the order of the fields.
    struct Sample {
        SHORT_MISC_INFO regions, projects, staff;
        long east, kharkiv, lviv, west, alpha;
    };
    Sample sample();
};

struct MiscRows : DBC_MISC_QUERY {
    std::vector<SHORT_MISC_INFO> rows;
    std::vector<std::pair<SHORT_MISC_INFO, bool>> typeRows;
    void OnRow(SHORT_MISC_INFO& row) override { rows.push_back(row); }
    void OnTypeRow(SHORT_MISC_INFO& row, bool hidden) override { typeRows.emplace_back(row, hidden); }
    QStringList names() const { return namesOf(rows); }
    std::vector<long> ids() const { return idsOf(rows); }
};
