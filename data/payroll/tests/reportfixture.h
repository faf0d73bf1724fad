/*
 * Fills an open book with a small enterprise whose totals are known in advance, for report tests
 * to build on. SetUp writes in order of need: agents with their places in the tree, codes below
 * their groups, periods, documents, and last the journal lines that refer to all of them. The id
 * of each row is kept in a member, so a test can name a worker, code or line without looking it
 * up. Changing an amount here changes the figures in the table below.
 */
#pragma once
// A small payroll for the reports' tests, with figures worked out by hand:
//
//   Завод (enterprise)                      codes: Начисления: Оклад 101 "010", Премия 101 "020"
//     Цех (department): Иванов                     Удержания: НДФЛ 102 "100", Выплата 102 "200"
//       Участок (department): Петров               Справка 103 "900" (neither kind)
//     Бухгалтерия (department): Сидоров
//
//   period   line  worker   code     amount  document        debit/credit   note
//   12.2023   0    Иванов   Оклад     500    -               91/661
//   01.2024   1    Иванов   Оклад    1000    №1 (Цех)        91/661
//             2    Иванов   НДФЛ      130    №1              661/641
//             3    Петров   Оклад     800    №1              91/661
//             4    Иванов   Выплата   870    -               661/301
//             5    Иванов   Оклад    5000    -               -              kept for information (8)
//             6    Петров   Справка    70    -               -
//   02.2024   7    Петров   Оклад     800    №2 (Участок)    91/661
//             8    Петров   Премия    200    №2              91/661
//             9    Сидоров  Оклад    1200    №3 (Бухг.)      92/661         №3 carried (done)
//            10    Петров   НДФЛ      130    -               661/641
//   03.2024        nothing

#include "data/payroll/tests/payrollfixture.h"

class PayrollReportFixture : public PayrollFixture {
protected:
    void SetUp() override
    {
        PayrollFixture::SetUp();
        // A skip or a failed ASSERT in the base SetUp only returns from that function, so both are
        // checked here before anything is written to a book that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Parents are made before their children because their ids form the path, listed from the
        // nearest up: Петров stands in the section, then the shop, then the plant.
        plant = unit(1, QStringLiteral("Завод"), {});
        shop = unit(2, QStringLiteral("Цех"), {plant});
        section = unit(2, QStringLiteral("Участок"), {shop, plant});
        office = unit(2, QStringLiteral("Бухгалтерия"), {plant});
        ivanov = unit(3, QStringLiteral("Иванов"), {shop, plant});
        petrov = unit(3, QStringLiteral("Петров"), {section, shop, plant});
        sidorov = unit(3, QStringLiteral("Сидоров"), {office, plant});

        accruals = code(0, 0, QStringLiteral("Начисления"));
        deductions = code(0, 0, QStringLiteral("Удержания"));
        salary = code(accruals, 101, QStringLiteral("Оклад"), QStringLiteral("010"));
        bonus = code(accruals, 101, QStringLiteral("Премия"), QStringLiteral("020"));
        tax = code(deductions, 102, QStringLiteral("НДФЛ"), QStringLiteral("100"));
        payout = code(deductions, 102, QStringLiteral("Выплата"), QStringLiteral("200"));
        info = code(0, 103, QStringLiteral("Справка"), QStringLiteral("900"));

        // March gets a period but no lines, which provides a period with nothing in it.
        dec = period(12, 2023), jan = period(1, 2024), feb = period(2, 2024), mar = period(3, 2024);
        doc1 = document(jan, shop, 45300, QStringLiteral("1"));
        doc2 = document(feb, section, 45340, QStringLiteral("2"));
        // Has a higher number than the second document but an earlier date, 45330 against 45340,
        // so sorting by number and sorting by date give different orders. It is also the only one
        // marked done.
        doc3 = document(feb, office, 45330, QStringLiteral("3"), true);

        lines[0] = add({ivanov, salary, dec, 500, 0, -1, "91", "661"});
        lines[1] = add({ivanov, salary, jan, 1000, doc1, -1, "91", "661"});
        lines[2] = add({ivanov, tax, jan, 130, doc1, -1, "661", "641"});
        lines[3] = add({petrov, salary, jan, 800, doc1, -1, "91", "661"});
        // The flags are a stored 0 here, while most lines have NULL, so a report's filter meets
        // both forms of "no flags".
        lines[4] = add({ivanov, payout, jan, 870, 0, 0, "661", "301"});
        lines[5] = add({ivanov, salary, jan, 5000, 0, 8});
        lines[6] = add({petrov, info, jan, 70});
        lines[7] = add({petrov, salary, feb, 800, doc2, -1, "91", "661"});
        lines[8] = add({petrov, bonus, feb, 200, doc2, -1, "91", "661"});
        lines[9] = add({sidorov, salary, feb, 1200, doc3, -1, "92", "661"});
        lines[10] = add({petrov, tax, feb, 130, 0, -1, "661", "641"});
    }

    struct Line {
        long agent = 0, code = 0, period = 0;
        qint64 units = 0; // whole units of money
        long doc = 0;
        int flags = -1; // NULL when negative
        const char* debit = nullptr;
        const char* credit = nullptr;
    };
    // Writes one journal line and returns its id. An id of 0, a negative flags value or a null
    // account becomes NULL, and the amount goes from whole units to ten-thousandths: 500 is stored
    // as 5000000.
    long add(const Line& l)
    {
        auto idOrNull = [](long id) { return id == 0 ? QStringLiteral("NULL") : QString::number(id); };
        auto textOrNull = [](const char* t) { return t ? QStringLiteral("'%1'").arg(t) : QStringLiteral("NULL"); };
        // Each arg call fills the lowest markers still open, so the order of the chain matters:
        // three ids, the sum as %4, then the last four.
        exec(QStringLiteral("INSERT INTO payroll_journal (pj_agent, pj_code, pj_period, pj_sum, pj_doc, pj_flags, "
                            "pj_codea, pj_codeb) VALUES (%1, %2, %3, %4, %5, %6, %7, %8)")
                 .arg(idOrNull(l.agent), idOrNull(l.code), idOrNull(l.period))
                 .arg(l.units * 10000)
                 .arg(idOrNull(l.doc), l.flags < 0 ? QStringLiteral("NULL") : QString::number(l.flags),
                      textOrNull(l.debit), textOrNull(l.credit)));
        return scalar(QStringLiteral("SELECT MAX(pj_id) FROM payroll_journal")).toInt();
    }
    // An agent of the kind placed below the given path (its parent first).
    long unit(int type, const QString& name, std::initializer_list<long> path)
    {
        const long id = agent(name);
        // agent() always inserts type 3, so the wanted type is set afterwards.
        exec(QStringLiteral("UPDATE agents SET ag_type = %1 WHERE ag_id = %2").arg(type).arg(id));
        QStringList a;
        for (long p : path)
            a << QString::number(p);
        // The table has eight path columns, so the rest are filled with zeros: a path of shop and
        // plant becomes those two ids and six zeros. A path longer than eight would no longer fit
        // the insert.
        while (a.size() < 8)
            a << QStringLiteral("0");
        // %2 receives all eight path values as one joined text. The element type is 2 for each
        // agent, whatever its ag_type.
        exec(QStringLiteral("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) "
                            "VALUES (2, %1, %2)")
                 .arg(id)
                 .arg(a.join(QStringLiteral(", "))));
        return id;
    }
    // Only a document marked done gets a pd_sum1; for the others it stays NULL.
    long document(long periodId, long department, double date, const QString& number, bool done = false)
    {
        exec(QStringLiteral("INSERT INTO payroll_documents (pd_date, pd_period, pd_dep, pd_number, pd_done, pd_sum1) "
                            "VALUES (%1, %2, %3, '%4', %5, %6)")
                 .arg(date)
                 .arg(periodId)
                 .arg(department)
                 .arg(number)
                 .arg(done ? 1 : 0)
                 .arg(done ? QStringLiteral("25000") : QStringLiteral("NULL")));
        return scalar(QStringLiteral("SELECT MAX(pd_id) FROM payroll_documents")).toInt();
    }
    // Gives whole units, dropping any fraction, so 1300000 becomes 130. Anything that is not
    // currency, such as an empty sum, gives -1 and so differs from a sum of zero.
    static qint64 units(const VARIANT& v) { return v.vt == VT_CY ? v.cyVal.int64 / 10000 : -1; }

    long plant = 0, shop = 0, section = 0, office = 0, ivanov = 0, petrov = 0, sidorov = 0;
    long accruals = 0, deductions = 0, salary = 0, bonus = 0, tax = 0, payout = 0, info = 0;
    long dec = 0, jan = 0, feb = 0, mar = 0;
    long doc1 = 0, doc2 = 0, doc3 = 0;
    long lines[11] = {};
};
