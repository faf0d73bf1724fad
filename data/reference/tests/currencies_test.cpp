// Currencies, kinds of rate and rates on both engines: saves with their NULL rules, the rate in
// force on a date, the rate list, refusals and what a failure gives.

#include "data/reference/banks.h"
#include "data/reference/currencies.h"
#include "data/reference/tests/currencyfixture.h"

namespace {

using CurrencyRows = Kept<DBC_CURRENCY_QUERY, CURRENCY_INFO>;
using KindRows = Kept<DBC_RATENAME_QUERY, RATES_NAME_INFO>;
using RateRows = Kept<DBC_RATE_QUERY, RATE_INFO>;

// COleCurrency keeps its value as a whole number of ten-thousandths: 375000 stands for 37.5.
// Building and comparing rates through this number keeps the checks exact, with no rounding.
COleCurrency money(LONGLONG tenThousandths)
{
    return COleCurrency::FromInt64(tenThousandths);
}

} // namespace

class CurrenciesTest : public CurrencyFixture {
protected:
    // The unit is set to 1 because a currency with unit 0 is refused. The code is optional and
    // stays empty unless given.
    long currency(const QString& shortName, const QString& code = {})
    {
        CURRENCY_INFO c;
        c.ShortName = shortName;
        c.Code = code;
        c.Denom = 1;
        EXPECT_TRUE(c.DB_Save()) << shortName.toStdString();
        return c.ID;
    }
    // Flags 1 marks the default kind, the one that is used when a rate is asked for with kind 0; 0
    // makes an ordinary kind.
    long kind(const QString& name, long flags)
    {
        RATES_NAME_INFO k;
        k.Name = name;
        k.Flags = flags;
        EXPECT_TRUE(k.DB_Save()) << name.toStdString();
        return k.ID;
    }
    // Midnight of the given day as an OLE date, which counts days from 30 December 1899: 1 January
    // 2024 is 45292. A fraction added to the number is the time of day, so 0.75 means 18:00.
    COleDateTime day(int y, int m, int d) { return COleDateTime(oleDay(QDate(y, m, d))); }
};
ZDB_BOTH_ENGINES(CurrenciesTest);

TEST_P(CurrenciesTest, ACurrencyRoundTripsAndItsEmptyFieldsAreKeptAsNull)
{
    CURRENCY_INFO usd;
    usd.ShortName = QStringLiteral("USD");
    usd.FullName = QStringLiteral("Доллар США");
    usd.Code = QStringLiteral("840");
    // The tabs are part of the text and have to come back unchanged.
    usd.InWords = QStringLiteral("доллар\tдоллара\tдолларов\tм\tцент\tцента\tцентов\tм");
    usd.Denom = 100;
    usd.Flags = 1;
    usd.Pattern = 0x80000062u; // the top bit survives: the pattern is unsigned
    ASSERT_TRUE(usd.DB_Save());
    ASSERT_NE(usd.ID, 0);

    CURRENCY_INFO bare; // no code, pattern, flags, name or words
    bare.ShortName = QStringLiteral("ГРИВНЯ-ЛОНГ"); // cut to 8 characters
    bare.Denom = 1;
    ASSERT_TRUE(bare.DB_Save());
    // USD fills all five of these columns, so the single match is the bare currency.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM currencies WHERE cur_code IS NULL AND cur_pattern IS NULL "
                                   "AND cur_flags IS NULL AND cur_full IS NULL AND cur_inwords IS NULL")),
              1);

    CurrencyRows rows;
    ASSERT_TRUE(rows.LoadAll());
    ASSERT_EQ(rows.rows.size(), 2u);
    // Picks the rows by ID, so the checks do not depend on the order in which LoadAll hands them
    // over.
    const CURRENCY_INFO& got = rows.rows[0].ID == usd.ID ? rows.rows[0] : rows.rows[1];
    const CURRENCY_INFO& other = rows.rows[0].ID == usd.ID ? rows.rows[1] : rows.rows[0];
    EXPECT_EQ(got.ShortName.toQString(), QStringLiteral("USD"));
    EXPECT_EQ(got.FullName.toQString(), usd.FullName.toQString());
    EXPECT_EQ(got.Code.toQString(), QStringLiteral("840"));
    EXPECT_EQ(got.InWords.toQString(), usd.InWords.toQString());
    EXPECT_EQ(got.Denom, 100);
    EXPECT_EQ(got.Flags, 1);
    EXPECT_EQ(got.Pattern, 0x80000062u);
    // The first eight characters, with the hyphen counted as one, are what remains of the eleven
    // that were given.
    EXPECT_EQ(other.ShortName.toQString(), QStringLiteral("ГРИВНЯ-Л"));
    // The NULL columns come back as an empty text and as zeros, so a reader of the record cannot
    // tell NULL from empty.
    EXPECT_TRUE(other.Code.isEmpty());
    EXPECT_EQ(other.Pattern, 0u);
    EXPECT_EQ(other.Flags, 0);

    // Saving an existing currency writes it and answers its own id.
    const long id = usd.ID;
    usd.Denom = 1;
    ASSERT_TRUE(usd.DB_Save());
    EXPECT_EQ(usd.ID, id);
    EXPECT_EQ(count(QStringLiteral("SELECT cur_denom FROM currencies WHERE cur_id = %1").arg(id)), 1);
    EXPECT_TRUE(messages_.empty());

    // Refusals are shown once each and leave ID as it was.
    struct Case {
        const char* what;
        long id;
        QString shortName, code;
        long denom;
    };
    // Each entry breaks one rule and is otherwise acceptable, so the refusal can be put down to
    // that rule. Short names are compared without regard to case: "usd" collides with the stored
    // "USD".
    const Case refused[] = {
        {"no short name", 0, QString(), QString(), 1},
        {"short name of another, other case", 0, QStringLiteral("usd"), QString(), 1},
        {"code of another", 0, QStringLiteral("EUR"), QStringLiteral("840"), 1},
        {"no unit", 0, QStringLiteral("EUR"), QString(), 0},
        {"missing currency", 99999, QStringLiteral("EUR"), QString(), 1},
    };
    for (const Case& c : refused) {
        messages_.clear();
        CURRENCY_INFO r;
        r.ID = c.id;
        r.ShortName = c.shortName;
        r.Code = c.code;
        r.Denom = c.denom;
        EXPECT_FALSE(r.DB_Save()) << c.what;
        EXPECT_EQ(r.ID, c.id) << c.what;
        EXPECT_EQ(messages_.size(), 1u) << c.what;
    }
}

TEST_P(CurrenciesTest, OneKindIsTheDefaultAndIsKeptFromDeletion)
{
    // The official kind starts as the default; saving the other one with the mark takes it away
    // below.
    const long official = kind(QStringLiteral("Официальный"), 1);
    const long market = kind(QStringLiteral("Рыночный"), 0);
    // A kind that is not the default sends NULL flags; the memo is kept.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM rate_kinds WHERE rk_flags IS NULL AND rk_memo IS NULL")), 1);

    // Only the market kind is saved here. The official one is never touched by this test, yet it
    // loses its mark, because saving a kind with flags 1 clears the earlier default.
    RATES_NAME_INFO k;
    k.ID = market;
    k.Name = QStringLiteral("Рыночный");
    k.Memo = QStringLiteral("межбанк");
    k.Flags = 1;
    ASSERT_TRUE(k.DB_Save());
    EXPECT_EQ(k.ID, market);
    KindRows rows;
    ASSERT_TRUE(rows.QueryAll());
    ASSERT_EQ(rows.rows.size(), 2u);
    for (const RATES_NAME_INFO& r : rows.rows)
        EXPECT_EQ(r.Flags, r.ID == market ? 1 : 0) << r.Name.toQString().toStdString(); // the mark moved
    // The market kind comes second in the list, after the official one.
    EXPECT_EQ(rows.rows[1].Memo.toQString(), QStringLiteral("межбанк"));
    EXPECT_TRUE(messages_.empty());

    RATES_NAME_INFO unnamed;
    EXPECT_FALSE(unnamed.DB_Save());
    // Before the mark moved, this refusal would have applied to the official kind. Now that one
    // can be deleted, and one kind is left.
    EXPECT_FALSE(RATES_NAME_INFO::DB_Delete(market)); // the default
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_TRUE(RATES_NAME_INFO::DB_Delete(official));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM rate_kinds")), 1);
}

TEST_P(CurrenciesTest, TheRateForADateIsThatOfTheLatestDayOnOrBeforeIt)
{
    const long usd = currency(QStringLiteral("USD"));
    const long official = kind(QStringLiteral("Официальный"), 1);
    const long market = kind(QStringLiteral("Рыночный"), 0);
    struct Set {
        long kind;
        COleDateTime date;
        LONGLONG rate;
    };
    // Four calls leave three rows: the third entry falls on the same day as the second, at 18:00,
    // and takes its place. A currency has one rate for each kind and day.
    const Set sets[] = {
        {official, day(2024, 1, 10), 375000},
        {official, day(2024, 1, 15), 380000},
        {official, COleDateTime(oleDay(QDate(2024, 1, 15)) + 0.75), 381234}, // the same day, later: replaces
        {market, day(2024, 1, 12), 390000},
    };
    for (const Set& s : sets) {
        // The table is const, so the call gets local copies; comparing them with the table
        // afterwards shows whether it changed them.
        COleDateTime date = s.date;
        COleCurrency rate = money(s.rate);
        ASSERT_TRUE(CURRENCY_INFO::DB_SetRate(usd, s.kind, date, rate));
        EXPECT_EQ(date.m_dt, s.date.m_dt); // neither argument changes
        EXPECT_EQ(rate.m_cur.int64, s.rate);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM rates")), 3);

    struct Get {
        const char* what;
        long currency;
        long kind;
        COleDateTime date;
        LONGLONG rate;
    };
    // For 14 January the latest official rate is that of the 10th, so 375000 is given. At 06:00 on
    // the 15th the answer is already 381234, although that rate was set with the time 18:00: the
    // day counts, not the hour. Kind 0 on the 12th gives the official 375000, not the market rate
    // of 390000 set for that very day.
    const Get gets[] = {
        {"before the first rate", usd, official, day(2024, 1, 9), 0},
        {"on the first day", usd, official, day(2024, 1, 10), 375000},
        {"between", usd, official, day(2024, 1, 14), 375000},
        {"on the replaced day, in the morning", usd, official, COleDateTime(oleDay(QDate(2024, 1, 15)) + 0.25), 381234},
        {"long after", usd, official, day(2030, 1, 1), 381234},
        {"kind 0: the default kind", usd, 0, day(2024, 1, 12), 375000},
        {"another kind", usd, market, day(2024, 1, 20), 390000},
        {"a currency without rates", 99999, 0, day(2024, 1, 20), 0},
    };
    for (const Get& g : gets) {
        COleDateTime date = g.date;
        // Having no rate is not an error: the answer is a valid 0, and nothing is reported.
        const COleCurrency rate = CURRENCY_INFO::DB_GetRate(g.currency, g.kind, date);
        EXPECT_EQ(rate.GetStatus(), COleCurrency::valid) << g.what;
        EXPECT_EQ(rate.m_cur.int64, g.rate) << g.what;
        EXPECT_EQ(date.m_dt, g.date.m_dt) << g.what;
    }

    // A stored NULL rate gives 0 marked invalid.
    exec(QStringLiteral("INSERT INTO rates (cur_id, rk_id, rt_date, rt_rate) VALUES (%1, %2, %3, NULL)")
             .arg(usd)
             .arg(market)
             .arg(oleDay(QDate(2024, 2, 1))));
    // The row with the NULL rate is dated 1 February, so it is the latest on 5 February. It is not
    // skipped in favour of the 390000 of 12 January: the answer is 0, and its invalid status is
    // what tells it from a missing rate.
    COleDateTime feb = day(2024, 2, 5);
    const COleCurrency nullRate = CURRENCY_INFO::DB_GetRate(usd, market, feb);
    EXPECT_EQ(nullRate.GetStatus(), COleCurrency::invalid);
    EXPECT_EQ(nullRate.m_cur.int64, 0);
    EXPECT_TRUE(messages_.empty());

    // Refusals: no rate, a missing currency or kind, no default kind for kind 0.
    COleDateTime date = day(2024, 3, 1);
    COleCurrency zero = money(0), some = money(10000);
    EXPECT_FALSE(CURRENCY_INFO::DB_SetRate(usd, official, date, zero));
    EXPECT_FALSE(CURRENCY_INFO::DB_SetRate(99999, official, date, some));
    EXPECT_FALSE(CURRENCY_INFO::DB_SetRate(usd, 99999, date, some));
    // One message for each of the three refused calls.
    EXPECT_EQ(messages_.size(), 3u);

    // A failure is shown and gives a valid 0.
    messages_.clear();
    // Every database call after this fails, so this part has to stay at the end of the test. The
    // value alone looks the same as having no rate; the message is what tells them apart.
    resetDataSource();
    const COleCurrency failed = CURRENCY_INFO::DB_GetRate(usd, official, date);
    EXPECT_EQ(failed.GetStatus(), COleCurrency::valid);
    EXPECT_EQ(failed.m_cur.int64, 0);
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(CurrenciesTest, RatesAreListedLatestFirstAndSavedUnderTheirNullRules)
{
    const long eur = currency(QStringLiteral("EUR"));
    const long official = kind(QStringLiteral("Официальный"), 1);
    // Stored from the oldest to the latest, the reverse of the order expected from the list, so
    // ids[2] has to come first.
    const std::pair<QDate, LONGLONG> stored[] = {{QDate(2024, 1, 10), 410000},
                                                 {QDate(2024, 1, 20), 420000},
                                                 {QDate(2024, 1, 30), 430000}};
    std::vector<long> ids;
    for (auto [d, r] : stored) {
        RATE_INFO rate;
        rate.Date = COleDateTime(oleDay(d));
        rate.Rate = money(r);
        // The currency and the kind are arguments of DB_Save and not fields set in the record. A
        // new rate gets its ID from the call.
        ASSERT_TRUE(rate.DB_Save(eur, official));
        ASSERT_NE(rate.ID, 0);
        ids.push_back(rate.ID);
    }

    RateRows all;
    // A default date, which is 0, sets no limit, so all three rates are listed.
    ASSERT_TRUE(all.Query(RATE_QUERY{eur, official, COleDateTime()}));
    ASSERT_EQ(all.rows.size(), 3u);
    EXPECT_EQ(all.rows[0].ID, ids[2]);
    EXPECT_EQ(all.rows[0].Rate.m_cur.int64, 430000);
    EXPECT_EQ(all.rows[0].Date.m_dt, oleDay(QDate(2024, 1, 30)));
    EXPECT_EQ(all.rows[2].ID, ids[0]);
    RateRows asOf;
    // Kind 0 stands for the default kind, here the official one. The limit of 25 January leaves
    // out the rate of the 30th, so the one of the 20th, ids[1], leads.
    ASSERT_TRUE(asOf.Query(RATE_QUERY{eur, 0, COleDateTime(oleDay(QDate(2024, 1, 25)))}));
    ASSERT_EQ(asOf.rows.size(), 2u);
    EXPECT_EQ(asOf.rows[0].ID, ids[1]);

    // Editing moves a rate to another day; a day that has a rate already is refused.
    RATE_INFO edit;
    // Moves the rate of 10 January to the 5th, which is free. The 20th belongs to ids[1], so the
    // second move is refused. This differs from DB_SetRate, which replaces the rate of a day that
    // has one.
    edit.ID = ids[0];
    edit.Date = COleDateTime(oleDay(QDate(2024, 1, 5)));
    edit.Rate = money(400000);
    ASSERT_TRUE(edit.DB_Save(eur, official));
    EXPECT_EQ(edit.ID, ids[0]);
    edit.Date = COleDateTime(oleDay(QDate(2024, 1, 20)));
    EXPECT_FALSE(edit.DB_Save(eur, official));
    EXPECT_EQ(messages_.size(), 1u);

    // A zero or invalid date or rate travels as NULL, which the book refuses; ID stays.
    struct Case {
        const char* what;
        COleDateTime date;
        COleCurrency rate;
    };
    COleDateTime badDate;
    badDate.SetStatus(COleDateTime::invalid);
    // The value is deliberately not 0, so it is the status alone that makes this rate travel as
    // NULL.
    COleCurrency badRate = money(5);
    badRate.SetStatus(COleCurrency::invalid);
    // Each entry spoils one of the two values. 1 February has no rate yet, so the refusals there
    // cannot come from a day already taken.
    const Case nulls[] = {
        {"date 0", COleDateTime(), money(10000)},
        {"invalid date", badDate, money(10000)},
        {"rate 0", COleDateTime(oleDay(QDate(2024, 2, 1))), money(0)},
        {"invalid rate", COleDateTime(oleDay(QDate(2024, 2, 1))), badRate},
    };
    for (const Case& c : nulls) {
        messages_.clear();
        RATE_INFO r;
        r.Date = c.date;
        r.Rate = c.rate;
        EXPECT_FALSE(r.DB_Save(eur, official)) << c.what;
        EXPECT_EQ(r.ID, 0) << c.what;
        EXPECT_EQ(messages_.size(), 1u) << c.what;
    }

    // Rows with a NULL date or rate reach OnRow as valid zeros.
    exec(QStringLiteral("INSERT INTO rates (cur_id, rk_id, rt_date, rt_rate) VALUES (%1, %2, NULL, NULL)")
             .arg(eur)
             .arg(official));
    // The three saved rates are still there, since editing moved one and the refused saves added
    // none; the new row makes four.
    RateRows withNull;
    ASSERT_TRUE(withNull.Query(RATE_QUERY{eur, official, COleDateTime()}));
    ASSERT_EQ(withNull.rows.size(), 4u);
    // The row without a date comes last on both engines. Unlike DB_GetRate, which marks a NULL
    // rate as invalid, the list gives valid zeros.
    const RATE_INFO& last = withNull.rows.back();
    EXPECT_EQ(last.Date.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(last.Date.m_dt, 0.0);
    EXPECT_EQ(last.Rate.GetStatus(), COleCurrency::valid);
    EXPECT_EQ(last.Rate.m_cur.int64, 0);

    messages_.clear();
    EXPECT_TRUE(RATE_INFO::DB_Delete(ids[1]));
    // Deleting the same rate again is refused and reported, because the row is gone.
    EXPECT_FALSE(RATE_INFO::DB_Delete(ids[1]));
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(CurrenciesTest, ACurrencyGoesWithItsRatesUnlessABankAccountIsKeptInIt)
{
    const long usd = currency(QStringLiteral("USD"), QStringLiteral("840"));
    const long uah = currency(QStringLiteral("UAH"), QStringLiteral("980"));
    const long official = kind(QStringLiteral("Официальный"), 1);
    // Both currencies get a rate, so the counts at the end can show that one lost its rates and
    // the other kept them.
    for (long cur : {usd, uah}) {
        COleDateTime date(oleDay(QDate(2024, 1, 1)));
        COleCurrency rate = money(10000);
        ASSERT_TRUE(CURRENCY_INFO::DB_SetRate(cur, official, date, rate));
    }
    BANK_INFO bank;
    bank.Name = QStringLiteral("Банк");
    ASSERT_TRUE(bank.DB_Create());
    BANK_ACCOUNTS account;
    // An account without a number is enough here: what matters is that it is kept in UAH, which is
    // what protects that currency.
    account.BankID = bank.ID;
    account.CurID = uah;
    ASSERT_TRUE(account.Insert(agent(QStringLiteral("Клиент"))));

    ASSERT_TRUE(CURRENCY_INFO::DB_Delete(usd));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM rates WHERE cur_id = %1").arg(usd)), 0);
    EXPECT_TRUE(messages_.empty());
    // Refused because of the bank account. The last count shows that the refusal did not cost the
    // currency its rate.
    EXPECT_FALSE(CURRENCY_INFO::DB_Delete(uah));
    EXPECT_FALSE(CURRENCY_INFO::DB_Delete(usd)); // gone already
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM rates WHERE cur_id = %1").arg(uah)), 1);
}
