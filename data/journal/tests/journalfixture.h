#pragma once
// A small book behind the data source: a chart with a sub-account, agents, an entity, an analytic
// item, a folder, and operations written straight into the tables (dates, companies, states and
// transactions chosen by each test), so that every list can be checked against what it must give.

#include "data/access/tests/accessfixture.h"

#include <QVariantList>
#include <vector>

class JournalFixture : public AccessFixture {
protected:
    struct Trans {
        long debit = 0, credit = 0;
        qint64 sum = 0; // ten-thousandths
        double date = 0; // 0: the operation's date
        long agTo = 0, agFrom = 0, entity = 0, misc = 0;
    };
    struct Op {
        double date = 0;
        std::vector<Trans> trans{};
        QString name{}, memo{}, docNo{};
        long company = 0, state = 0, form = 0, templ = 0, folder = 0;
        int done = 2;
        qint64 sum = 0;
        bool sumNull = false;
    };

    void SetUp() override;

    static double day(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0);
    long account(const QString& code, long parent = 0);
    long agent(const QString& name);
    long entity(const QString& name);
    long misc(const QString& name);
    long folder(const QString& name);
    long op(const Op& op);
    QVariant scalarOf(const char* sql, const QVariantList& args);
    void execOf(const char* sql, const QVariantList& args);

    long acc41_ = 0, acc41_1_ = 0, acc50_ = 0, acc60_ = 0;
};
