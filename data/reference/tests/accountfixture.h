#pragma once
// An open book of either engine for the tests of the chart of accounts and the enumerations, with
// helpers that build charts through the library itself and row sources that keep their rows.

#include "data/access/tests/elementfixture.h"
#include "data/reference/accounts.h"
#include "data/reference/enums.h"

#include <vector>

class AccountFixture : public ElementFixture {
protected:
    // A new chart or account; fails the test when it is not made.
    long plan(const QString& code, const QString& name);
    long account(long parent, const QString& code, const QString& name, short type = 1);
};

struct AccountRows : DBC_ACCOUNT_QUERY {
    std::vector<SHORT_ACCOUNT_INFO> rows;
    void OnRow(SHORT_ACCOUNT_INFO& row) override { rows.push_back(row); }
    QStringList codes() const { return codesOf(rows); }
    std::vector<long> ids() const { return idsOf(rows); }
};

struct EnumRows : DBC_ENUMS {
    std::vector<ENUM_INFO> rows;
    void OnRow(ENUM_INFO& row) override { rows.push_back(row); }
    QStringList names() const { return namesOf(rows); }
};
