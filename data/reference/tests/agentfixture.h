#pragma once
// An open book of either engine for the agents' tests, with helpers that build agent trees
// through the library itself, and a row source that keeps what it is handed.

#include "data/access/tests/elementfixture.h"
#include "data/reference/agents.h"

#include <QDate>
#include <vector>

class AgentFixture : public ElementFixture {
protected:
    // A new agent under the parent (0 the top); fails the test when it is not made.
    long create(long parent, short type, const QString& name);
    // A worker with its hire and dismissal dates (an invalid date: none).
    long worker(long parent, const QString& name, QDate in, QDate out = {});

    static double oleDay(QDate day) { return double(QDate(1899, 12, 30).daysTo(day)); }
};

struct AgentRows : DBC_AGENT_QUERY {
    std::vector<SHORT_AGENT_INFO> rows;
    std::vector<FULL_AGENT_INFO> setRows;
    void OnRow(SHORT_AGENT_INFO& row) override { rows.push_back(row); }
    void OnSetRow(FULL_AGENT_INFO& row) override { setRows.push_back(row); }
    QStringList names() const { return namesOf(rows); }
    QStringList setNames() const { return namesOf(setRows); }
};
