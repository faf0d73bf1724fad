#pragma once
// An open book of either engine for the tests of the chart of accounts and the enumerations, with
// helpers that build charts through the library itself and row sources that keep their rows.

#include "data/reference/accounts.h"
#include "data/reference/enums.h"
#include "data/tests/dbfixture.h"

#include <initializer_list>
#include <vector>

class AccountFixture : public DbFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new chart or account; fails the test when it is not made.
    long plan(const QString& code, const QString& name);
    long account(long parent, const QString& code, const QString& name, short type = 1);
    // Turns the current user into a plain user whose access lists the test writes in memory.
    void actAsPlainUser();

    static CTreePath pathOf(std::initializer_list<long> ids);
};

struct AccountRows : DBC_ACCOUNT_QUERY {
    std::vector<SHORT_ACCOUNT_INFO> rows;
    void OnRow(SHORT_ACCOUNT_INFO& row) override { rows.push_back(row); }
    QStringList codes() const;
    std::vector<long> ids() const;
};

struct EnumRows : DBC_ENUMS {
    std::vector<ENUM_INFO> rows;
    void OnRow(ENUM_INFO& row) override { rows.push_back(row); }
    QStringList names() const;
};
