// The list-wide currency members of a transaction list on a book of each engine: a currency and
// a rate given to every used row, the lock of the rates, the total of a currency part, what is
// refused, and what the book gives back after a save.
#include "data/tests/dbfixture.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/ui/appdata.h"
#include "data/reference/agents.h"
#include "data/reference/currencies.h"
#include "platform/ui/modal.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "program/operations/transaction.h"

namespace {

class TransListCurrencies : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        RegisterOperationObjects();
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            m_boxes << text;
            return IDOK;
        });
        ASSERT_TRUE(opened());
        extGetAppData()->m_bSimpleCurrency = false;
        extGetAppData()->m_nMyCompanyID = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Моя фирма"), GUID_NULL);
        ASSERT_NE(extGetAppData()->m_nMyCompanyID, 0);
        const auto currency = [](const char16_t* code, const char16_t* shortName, const char16_t* name, long denom) {
            CURRENCY_INFO info;
            info.Code = QString::fromUtf16(code);
            info.ShortName = QString::fromUtf16(shortName);
            info.FullName = QString::fromUtf16(name);
            info.Denom = denom;
            EXPECT_TRUE(info.DB_Save());
            return info.ID;
        };
        m_usd = currency(u"840", u"USD", u"Доллар США", 1);
        m_yen = currency(u"392", u"JPY", u"Японская иена", 100);
        probe().Run(QStringLiteral("Function E2(code)\n On Error Resume Next\n Execute code\n"
                                   " E2 = Err.Number\nEnd Function\n"));
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            m_probe.reset(); // scripts let go of their objects first
            if (m_op)
                m_op->ExternalRelease();
        }
        // The fixture's context ends the book's caches and the message-box hook with it.
        DbFixture::TearDown();
    }
    ScriptProbe& probe()
    {
        if (!m_probe)
            m_probe = std::make_unique<ScriptProbe>();
        return *m_probe;
    }
    // A new operation in the script's `op`: two rows of 100 and 50 in the first list.
    void newOperation()
    {
        m_op = new COperation;
        m_op->m_date = COleDateTime(2026, 3, 2, 0, 0, 0);
        probe().Add(QStringLiteral("op"), m_op->GetIDispatch(true));
        ASSERT_EQ(run("op.Trans(1, 1).Sum = 100 : op.Trans(1, 2).Sum = 50 : Set L = op.TransList(1)"), "");
    }
    std::string eval(const char* expression) { return probe().Eval(QString::fromUtf8(expression)); }
    std::string run(const char* statements) { return probe().Run(QString::fromUtf8(statements)); }
    std::string run(const QString& statements) { return probe().Run(statements); }
    // What the program and the data layer told the user.
    QString shown() const
    {
        QStringList all = m_boxes;
        for (const Message& m : messages_)
            all << m.text;
        return all.join(QLatin1Char('\n'));
    }

    long m_usd = 0, m_yen = 0;
    COperation* m_op = nullptr;
    QStringList m_boxes;
    std::unique_ptr<ScriptProbe> m_probe;
};
ZDB_BOTH_ENGINES(TransListCurrencies);

// Each member on every used row; the total follows the parts; a save and a fresh load keep them.
TEST_P(TransListCurrencies, ListWideCurrencyRateAndLockReachEveryRowAndTheBook)
{
    newOperation();
    // Rows with amounts in a currency; the list-wide setter passes over the others.
    ASSERT_EQ(
        run(QStringLiteral("op.Trans(1, 1).TransCurs(1).CurID = %1 : op.Trans(1, 2).TransCurs(1).CurID = %1").arg(m_yen)),
        "");
    ASSERT_EQ(run(QStringLiteral("L.SetCur 1, %1 : L.SetCur 2, %2").arg(m_usd).arg(m_yen)), "");
    struct Step {
        const char* statements;
        const char* expression;
        const char* expected;
    };
    const Step steps[] = {
        // The currency alone moves no amount.
        {"",
         "op.Trans(1, 1).TransCurs(1).CurID = op.Trans(1, 2).TransCurs(1).CurID And op.Trans(1, 2).TransCurs(2).CurID > 0",
         "True"},
        {"", "L.CurSum & \"|\" & L.CurSum(2)", "0|0"},
        // A rate recomputes each part from its row's sum (the yen counts per hundred).
        {"L.SetRate 1, 2 : L.SetRate 2, 0.5",
         "L.CurSum & \"|\" & L.CurSum(1) & \"|\" & L.CurSum(2) & \"|\" & L.CurSum(3)", "75|75|30000|0"},
        {"", "op.Trans(1, 2).TransCurs(1).Sum & \"|\" & op.Trans(1, 2).TransCurs(1).Rate", "25|2"},
        // Locked, a new rate leaves the part's sum and moves the row's, which the other part follows.
        {"L.SetLockRate True", "op.Trans(1, 1).TransCurs.LockRate & \"|\" & op.Trans(1, 2).TransCurs(2).LockRate",
         "True|True"},
        {"L.SetRate 1, 4", "L.CurSum & \"|\" & op.Trans(1, 1).Sum & \"|\" & op.Trans(1, 2).Sum & \"|\" & L.CurSum(2)",
         "75|200|100|60000"},
        {"L.SetLockRate False", "op.Trans(1, 1).TransCurs(1).LockRate", "False"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(run(step.statements), "") << step.statements;
        EXPECT_EQ(eval(step.expression), step.expected) << step.statements << " / " << step.expression;
    }
    ASSERT_EQ(eval("op.Save"), "True") << qPrintable(shown());
    const long id = std::stol(eval("op.ID"));

    // Read back by a fresh load.
    COperationHash::Remove(id);
    COperation* fresh = COperationHash::GetOperation(id);
    ASSERT_NE(fresh, nullptr);
    probe().Add(QStringLiteral("back"), fresh->GetIDispatch(true));
    EXPECT_EQ(
        eval("back.TransList(1).CurSum & \"|\" & back.TransList(1).CurSum(2) & \"|\" & back.Trans(1, 2).TransCurs(1).Rate"),
        "75|60000|4");
    EXPECT_EQ(eval(QStringLiteral("back.Trans(1, 1).TransCurs(1).CurID = %1").arg(m_usd).toUtf8().constData()), "True");
    EXPECT_EQ(shown(), QString());
}

// A row without amounts in currencies is left so: SetCur gives the currency only to rows that have
// currency parts.
TEST_P(TransListCurrencies, SetCurPassesOverRowsWithoutCurrencyParts)
{
    newOperation();
    ASSERT_EQ(run(QStringLiteral("op.Trans(1, 1).TransCurs(1).CurID = %1").arg(m_yen)), "");
    ASSERT_EQ(run(QStringLiteral("L.SetCur 1, %1").arg(m_usd)), "");
    EXPECT_EQ(eval(QStringLiteral("(op.Trans(1, 1).TransCurs(1).CurID = %1) & \"|\" & op.Trans(1, 2).TransCurs.Count")
                       .arg(m_usd)
                       .toUtf8()
                       .constData()),
              "True|0");
    EXPECT_EQ(shown(), QString());
}

// Part numbers below 1 are refused with 29002 and change nothing; in simple-currency mode the
// members do nothing and the total is 0.
TEST_P(TransListCurrencies, BadPartNumbersAndSimpleCurrencyMode)
{
    newOperation();
    const std::pair<const char*, const char*> refused[] = {
        {"E2(\"L.SetCur 0, 2\")", "29002"},
        {"E2(\"L.SetRate -1, 2\")", "29002"},
        {"E2(\"x = L.CurSum(0)\")", "29002"},
        {"E2(\"L.SetLockRate True\")", "0"},
    };
    for (const auto& [expression, expected] : refused)
        EXPECT_EQ(eval(expression), expected) << expression;
    EXPECT_EQ(eval("op.Trans(1, 1).TransCurs.Count & \"|\" & op.Trans(1, 2).TransCurs.LockRate"), "0|False");

    extGetAppData()->m_bSimpleCurrency = true;
    ASSERT_EQ(run(QStringLiteral("L.SetCur 1, %1 : L.SetRate 1, 2 : L.SetLockRate True").arg(m_usd)), "");
    EXPECT_EQ(eval("L.CurSum & \"|\" & (op.Trans(1, 1).TransCurs Is Nothing) & \"|\" & op.Trans(1, 1).Sum"),
              "0|True|100");
    EXPECT_EQ(eval("E2(\"x = L.CurSum(0)\")"), "29002");
}

// Simple-currency mode: a row filled from a record (the book keeps the two sums, not the rate)
// finds its rate from them, so a new sum moves the amount in the currency as it does on the row
// as entered.
TEST_P(TransListCurrencies, ARowFilledFromARecordFollowsANewSumInItsCurrency)
{
    extGetAppData()->m_bSimpleCurrency = true;
    newOperation();
    TRANSACTION_INFO record;
    record.Date = COleVariant(COleDateTime(2026, 3, 2, 0, 0, 0));
    record.Sum = COleVariant(COleCurrency(100, 0));
    record.CurrencyID = m_yen; // counted per hundred
    record.CurrencySum = COleVariant(COleCurrency(50, 0));
    m_op->GetTransList(0)->GetRow(0)->FromRecord(record);
    record.CurrencySum = COleVariant(COleCurrency()); // no amount: no rate to find
    m_op->GetTransList(0)->GetRow(1)->FromRecord(record);

    ASSERT_EQ(run("op.Trans(1, 1).Sum = 200 : op.Trans(1, 2).Sum = 70"), "");
    const CTransaction* first = m_op->GetTransList(0)->GetRow(0);
    EXPECT_EQ(first->m_rate, COleCurrency(200, 0));
    EXPECT_EQ(first->m_curSum, COleCurrency(100, 0));
    EXPECT_EQ(m_op->GetTransList(0)->GetRow(1)->m_curSum, COleCurrency());
    EXPECT_EQ(shown(), QString());
}

} // namespace
