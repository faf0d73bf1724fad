#pragma once
// An open book of either engine for the payroll's tests, with method codes made through the
// library and the other payroll rows written straight into the tables.

#include "data/payroll/mtdcodes.h"
#include "data/tests/dbfixture.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QUuid>

class PayrollFixture : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(opened());
    }

    // A new group (kind 0) or code in the group; fails the test when it is not made.
    long code(long parent, short type, const QString& name, const QString& codeText = {})
    {
        SHORT_MTDCODE_INFO info;
        info.Name = name;
        info.Type = type;
        info.Code = codeText;
        const long id = info.CreateNew(parent, GUID_NULL);
        EXPECT_NE(id, 0) << name.toStdString();
        return id;
    }
    long agent(const QString& name)
    {
        exec(QStringLiteral("INSERT INTO agents (ag_type, ag_name, ag_guid) VALUES (3, '%1', '{%2}')")
                 .arg(name, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
        return scalar(QStringLiteral("SELECT MAX(ag_id) FROM agents")).toInt();
    }
    long period(int month, int year, int closed = 0)
    {
        exec(QStringLiteral("INSERT INTO payroll_periods (pp_month, pp_year, pp_closed) VALUES (%1, %2, %3)")
                 .arg(month)
                 .arg(year)
                 .arg(closed));
        return scalar(QStringLiteral("SELECT pp_id FROM payroll_periods WHERE pp_month = %1 AND pp_year = %2")
                          .arg(month)
                          .arg(year))
            .toInt();
    }
    // A journal line: money in ten-thousandths; flags NULL when negative.
    void line(long agentId, long codeId, long periodId, qint64 sum, int flags = -1, long doc = 0)
    {
        exec(QStringLiteral("INSERT INTO payroll_journal (pj_agent, pj_code, pj_period, pj_sum, pj_flags, pj_doc) "
                            "VALUES (%1, %2, %3, %4, %5, %6)")
                 .arg(agentId)
                 .arg(codeId)
                 .arg(periodId)
                 .arg(sum)
                 .arg(flags < 0 ? QStringLiteral("NULL") : QString::number(flags))
                 .arg(doc == 0 ? QStringLiteral("NULL") : QString::number(doc)));
    }
    static COleCurrency money(qint64 tenThousandths) { return COleCurrency::FromInt64(tenThousandths); }
};

// Collects the codes a query delivers.
class CodeRows : public DBC_MTDCODE_QUERY {
public:
    void OnRow(SHORT_MTDCODE_INFO* row) override { rows.push_back(*row); }
    QStringList names() const
    {
        QStringList out;
        for (const SHORT_MTDCODE_INFO& r : rows)
            out << r.Name.toQString();
        return out;
    }
    std::vector<SHORT_MTDCODE_INFO> rows;
};
