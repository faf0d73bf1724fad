// Currencies, kinds of exchange rate and the rates themselves.
//
// A rate belongs to a currency, a kind and a day: one rate per currency, kind and day. The rate
// that answers for a date is the one of the latest day on or before it. A kind of 0 asks for the
// default kind (the one whose flag bit 0 is set). How a rate is applied (reversed, per so many
// units) is the client's business: the flags and the number of units are only kept here.

#include "database/reference/currencygroup.h"
#include "database/reference/records.h"
#include "database/reference/procedures.h"

#include <cmath>

namespace zdb {

using namespace args;

namespace procs_currencies {

// The kind asked for: itself, or the default kind for 0 (0 when there is none).
int rateKind(Connection& conn, int kind)
{
    if (kind != 0)
        return kind;
    Statement q =
        conn.statement("SELECT rk_id FROM rate_kinds WHERE (COALESCE(rk_flags, 0) & 1) = 1 ORDER BY rk_id LIMIT 1");
    q.run({});
    return q.next() ? q.value(0).toInt() : 0;
}

void requireCurrency(Connection& conn, int id)
{
    requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM currencies WHERE cur_id = ?"), id,
                    QStringLiteral("The currency %1 does not exist.").arg(id));
}

// The kind that a rate is stored under (0 resolved to the default kind); refused when it does
// not exist.
int requireRateKind(Connection& conn, int asked)
{
    const int kind = rateKind(conn, asked);
    if (kind == 0)
        throw Error(Error::Kind::NotFound, QStringLiteral("There is no default kind of rate."));
    requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM rate_kinds WHERE rk_id = ?"), kind,
                    QStringLiteral("The kind of rate %1 does not exist.").arg(kind));
    return kind;
}

// A rate's day: the date without its time of day; refused when missing.
double rateDay(const Call& c, int i)
{
    const QVariant date = dateArg(c, i, QStringLiteral("The date of the rate"));
    if (date.isNull())
        throw Error(Error::Kind::BadInput, QStringLiteral("A rate needs a date."));
    return std::trunc(date.toDouble());
}

// A rate's value: more than 0; refused otherwise.
qlonglong rateValue(const Call& c, int i)
{
    const std::optional<qlonglong> rate = moneyArg(c, i, QStringLiteral("The rate"));
    if (!rate || *rate <= 0)
        throw Error(Error::Kind::BadInput, QStringLiteral("A rate must be more than 0."));
    return *rate;
}

// Rows: id, name, short name, units, code, amounts in words, flags, pattern; by short name.
void bp_crncy_load(Call& c)
{
    static constexpr auto kLoad = sqlJoin("SELECT ", zdbColumns(ZDB_CURRENCY_RECORD).text,
                                          " FROM currencies ORDER BY zem_fold(cur_short), cur_id");
    Statement q = c.conn().statement(kLoad.text);
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (id, code, short name, name, amounts in words, units, flags, pattern) -> the currency's id. Id 0
// adds a currency. A currency needs a short name, unique without regard to case, as its code is
// when it has one; a rate refers to at least one unit.
void bp_crncy_update(Call& c)
{
    zdbCutSavedTexts(c, ZDB_CURRENCY_RECORD);
    const int id = c.argInt(0);
    const QString code = c.argText(1).trimmed(), shortName = c.argText(2).trimmed();
    const int denom = c.argInt(5);
    if (shortName.isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("A currency needs a short name."));
    if (denom < 1)
        throw Error(Error::Kind::BadInput, QStringLiteral("A rate refers to at least one unit of the currency."));
    {
        Statement q = c.conn().statement("SELECT 1 FROM currencies WHERE cur_id <> ? AND (zem_fold(cur_short) = "
                                         "zem_fold(?) OR (? <> '' AND zem_fold(cur_code) = zem_fold(?)))");
        q.run({id, shortName, code, code});
        if (q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("Another currency has this short name or code."));
    }
    const QVariantList values{code.isEmpty() ? QVariant() : QVariant(code),
                              shortName,
                              c.arg(3),
                              c.arg(4),
                              denom,
                              c.arg(6),
                              c.isNull(7) ? QVariant() : QVariant(c.arg(7).toLongLong())};
    const int result =
        insertOrUpdate(c.conn(), id,
                       "INSERT INTO currencies (cur_code, cur_short, cur_full, cur_inwords, cur_denom, cur_flags, cur_pattern) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING cur_id",
                       "UPDATE currencies SET cur_code = ?, cur_short = ?, cur_full = ?, cur_inwords = ?, cur_denom = ?, "
                       "cur_flags = ?, cur_pattern = ? WHERE cur_id = ?",
                       values, QStringLiteral("The currency %1 does not exist.").arg(id));
    c.setReturn(result);
}

// (id): the currency with its rates. Refused while a bank account is kept in it or a posting
// has an amount in it.
void bp_crncy_delete(Call& c)
{
    const int id = c.argInt(0);
    {
        Statement q = c.conn().statement("SELECT 1 FROM bank_accounts WHERE cur_id = ?");
        q.run({id});
        if (q.next())
            throw Error(Error::Kind::Refused,
                        QStringLiteral("A bank account is kept in the currency; it cannot be deleted."));
    }
    {
        Statement q = c.conn().statement("SELECT 1 FROM trans_curs WHERE cur_id = ?");
        q.run({id});
        if (q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("The currency is used in postings and cannot be deleted."));
    }
    c.conn().statement("DELETE FROM rates WHERE cur_id = ?").run({id});
    Statement q = c.conn().statement("DELETE FROM currencies WHERE cur_id = ?");
    q.run({id});
    requireOneRow(q, QStringLiteral("The currency %1 does not exist.").arg(id));
}

// (currency, kind, date). Row: the rate in force on the date - that of the latest day on or
// before it, as stored (a NULL there, which no procedure stores, comes back as NULL for the client
// to mark invalid); no row when the currency has no rate of the kind by then.
void bp_crncy_getrate(Call& c)
{
    Statement q = c.conn().statement("SELECT rt_rate FROM rates WHERE cur_id = ? AND rk_id = ? AND rt_date <= ? "
                                     "ORDER BY rt_date DESC LIMIT 1");
    q.run({c.argInt(0), rateKind(c.conn(), c.argInt(1)), c.arg(2).toDouble()});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Money}));
}

// (currency, kind, date, rate): the rate of the day, replacing the one the day had.
void bp_crncy_setrate(Call& c)
{
    const int currency = c.argInt(0);
    const double day = rateDay(c, 2);
    const qlonglong rate = rateValue(c, 3);
    requireCurrency(c.conn(), currency);
    const int kind = requireRateKind(c.conn(), c.argInt(1));
    c.conn()
        .statement("INSERT INTO rates (cur_id, rk_id, rt_date, rt_rate) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT (cur_id, rk_id, rt_date) DO UPDATE SET rt_rate = excluded.rt_rate")
        .run({currency, kind, day, rate});
}

// Rows: id, name, memo, flags; by name.
void bp_rtname_load(Call& c)
{
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_RATE_KIND_RECORD).text, " FROM rate_kinds ORDER BY zem_fold(rk_name), rk_id");
    Statement q = c.conn().statement(kLoad.text);
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (id, name, memo, flags) -> the kind's id. Id 0 adds a kind. A kind needs a name; a kind saved
// as the default (flag bit 0) takes the mark from the one that had it.
void bp_rtname_update(Call& c)
{
    zdbCutSavedTexts(c, ZDB_RATE_KIND_RECORD);
    const int id = c.argInt(0);
    const QString name = c.argText(1).trimmed();
    if (name.isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("A kind of rate needs a name."));
    const int flags = c.argInt(3);
    const int result =
        insertOrUpdate(c.conn(), id,
                       "INSERT INTO rate_kinds (rk_name, rk_memo, rk_flags) VALUES (?, ?, ?) RETURNING rk_id",
                       "UPDATE rate_kinds SET rk_name = ?, rk_memo = ?, rk_flags = ? WHERE rk_id = ?",
                       {name, c.arg(2), nullIfZero(flags)},
                       QStringLiteral("The kind of rate %1 does not exist.").arg(id));
    if (flags & 1)
        c.conn()
            .statement("UPDATE rate_kinds SET rk_flags = NULLIF(rk_flags - 1, 0) WHERE rk_id <> ? "
                       "AND (COALESCE(rk_flags, 0) & 1) = 1")
            .run({result});
    c.setReturn(result);
}

// (id): the kind with its rates. The default kind is refused: make another the default first.
void bp_rtname_delete(Call& c)
{
    const int id = c.argInt(0);
    {
        Statement q = c.conn().statement("SELECT 1 FROM rate_kinds WHERE rk_id = ? AND (COALESCE(rk_flags, 0) & 1) = 1");
        q.run({id});
        if (q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("The default kind of rate cannot be deleted."));
    }
    c.conn().statement("DELETE FROM rates WHERE rk_id = ?").run({id});
    Statement q = c.conn().statement("DELETE FROM rate_kinds WHERE rk_id = ?");
    q.run({id});
    requireOneRow(q, QStringLiteral("The kind of rate %1 does not exist.").arg(id));
}

// (id, currency, kind, date, rate) -> the rate's id. Id 0 adds a rate. A rate needs a day and a
// value above 0; a day that already has a rate of the currency and kind is refused.
void bp_rate_update(Call& c)
{
    zdbCutSavedTexts(c, ZDB_RATE_RECORD);
    const int id = c.argInt(0), currency = c.argInt(1);
    const double day = rateDay(c, 3);
    const qlonglong rate = rateValue(c, 4);
    requireCurrency(c.conn(), currency);
    const int kind = requireRateKind(c.conn(), c.argInt(2));
    {
        Statement q =
            c.conn().statement("SELECT 1 FROM rates WHERE cur_id = ? AND rk_id = ? AND rt_date = ? AND rt_id <> ?");
        q.run({currency, kind, day, id});
        if (q.next())
            throw Error(Error::Kind::Refused,
                        QStringLiteral("The currency has a rate of this kind for the day already."));
    }
    const int result =
        insertOrUpdate(c.conn(), id,
                       "INSERT INTO rates (cur_id, rk_id, rt_date, rt_rate) VALUES (?, ?, ?, ?) RETURNING rt_id",
                       "UPDATE rates SET cur_id = ?, rk_id = ?, rt_date = ?, rt_rate = ? WHERE rt_id = ?",
                       {currency, kind, day, rate}, QStringLiteral("The rate %1 does not exist.").arg(id));
    c.setReturn(result);
}

void bp_rate_delete(Call& c)
{
    Statement q = c.conn().statement("DELETE FROM rates WHERE rt_id = ?");
    q.run({c.argInt(0)});
    requireOneRow(q, QStringLiteral("The rate %1 does not exist.").arg(c.argInt(0)));
}

// (currency, kind, date). Rows: id, rate, date of the currency's rates of the kind, the latest
// first (one without a date last) - all of them for the date 0, else those on or before the date (the first row is then
// the rate in force on it).
void bp_rate_crncy(Call& c)
{
    const double date = c.arg(2).toDouble();
    static constexpr auto kQuery = sqlJoin("SELECT ", zdbColumns(ZDB_RATE_RECORD).text,
                                           " FROM rates WHERE cur_id = ? AND rk_id = ? "
                                           "AND (? = 0 OR rt_date <= ?) ORDER BY rt_date DESC NULLS LAST, rt_id DESC");
    Statement q = c.conn().statement(kQuery.text);
    q.run({c.argInt(0), rateKind(c.conn(), c.argInt(1)), date == 0 ? 0 : 1, date});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_RATE_RECORD)));
}

const Procedure kProcedures[] = {
    {"bp_crncy_load", bp_crncy_load, "", Access::Reads, kAnyone},
    {"bp_crncy_update", bp_crncy_update, "ittvvivv", area(acl::kCurrencies)},
    {"bp_crncy_delete", bp_crncy_delete, "i", area(acl::kCurrencies)},
    {"bp_crncy_getrate", bp_crncy_getrate, "iiv", Access::Reads, kAnyone},
    {"bp_crncy_setrate", bp_crncy_setrate, "iivv", area(acl::kCurrencies)},
    {"bp_rtname_load", bp_rtname_load, "", Access::Reads, kAnyone},
    {"bp_rtname_update", bp_rtname_update, "itvi", area(acl::kCurrencies)},
    {"bp_rtname_delete", bp_rtname_delete, "i", area(acl::kCurrencies)},
    {"bp_rate_update", bp_rate_update, "iiivv", area(acl::kCurrencies)},
    {"bp_rate_delete", bp_rate_delete, "i", area(acl::kCurrencies)},
    {"bp_rate_crncy", bp_rate_crncy, "iiv", Access::Reads, kAnyone},
};

} // namespace procs_currencies

std::span<const Procedure> rateProcedures()
{
    return procs_currencies::kProcedures;
}

std::span<const Procedure> currencyProcedures()
{
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> v;
        for (auto list : {rateProcedures, bankProcedures, seriesProcedures, recipeProcedures})
            for (const Procedure& p : list())
                v.push_back(p);
        return v;
    }();
    return all;
}

} // namespace zdb
