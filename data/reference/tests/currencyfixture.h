#pragma once
// An open book of either engine for the tests of currencies, banks, series and recipes, with a
// row source that keeps every row it is handed.

#include "data/tests/dbfixture.h"

#include <QDate>
#include <vector>

class CurrencyFixture : public DbFixture {
protected:
    void SetUp() override;

    // A new agent, entity or ledger account (in a chart of its own) at the top of its tree; fails
    // the test when it is not made.
    long agent(const QString& name);
    long entity(const QString& name);
    long ledgerAccount(const QString& code);
    // The number of rows that the SQL counts.
    int count(const QString& sql) { return scalar(sql).toInt(); }

    static double oleDay(QDate day) { return double(QDate(1899, 12, 30).daysTo(day)); }
};

// Keeps a copy of every row of a row source.
template <class Query, class Row>
struct Kept : Query {
    std::vector<Row> rows;
    void OnRow(Row& row) override { rows.push_back(row); }
};
