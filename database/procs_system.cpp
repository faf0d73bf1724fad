// System parameters: one row per name in sys_params, with a text, a number and a date column.

#include "database/error.h"
#include "database/reference/elementargs.h"
#include "database/registry.h"

namespace zdb {

namespace {

void setText(Call& c, const char* name, const QVariant& text)
{
    c.conn()
        .statement("INSERT INTO sys_params (name, text_value) VALUES (?, ?) "
                   "ON CONFLICT (name) DO UPDATE SET text_value = excluded.text_value")
        .run({QString::fromLatin1(name), text});
}

void setNumber(Connection& conn, const char* name, const QVariant& number)
{
    conn.statement("INSERT INTO sys_params (name, num_value) VALUES (?, ?) "
                   "ON CONFLICT (name) DO UPDATE SET num_value = excluded.num_value")
        .run({QString::fromLatin1(name), number});
}

void setDate(Connection& conn, const char* name, const QVariant& date)
{
    conn.statement("INSERT INTO sys_params (name, date_value) VALUES (?, ?) "
                   "ON CONFLICT (name) DO UPDATE SET date_value = excluded.date_value")
        .run({QString::fromLatin1(name), date});
}

const std::vector<ColumnKind> kParamColumns{ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Date};

// Rows: name, text, number, date.
void bp_sys_load(Call& c)
{
    Statement q = c.conn().statement("SELECT name, text_value, num_value, date_value FROM sys_params ORDER BY name");
    q.run({});
    c.addResult(ResultSet(std::move(q), kParamColumns));
}

void bp_sysperiod_load(Call& c)
{
    // On SQLite two lookups by the key rather than "name IN (...)": it builds a temporary b-tree
    // for the list on every run, which cost more than the rest of the call.
    static constexpr Sql merged = "SELECT name, text_value, num_value, date_value FROM ("
                                  "SELECT name, text_value, num_value, date_value FROM sys_params "
                                  "WHERE name = 'END_DATE' "
                                  "UNION ALL "
                                  "SELECT name, text_value, num_value, date_value FROM sys_params "
                                  "WHERE name = 'START_DATE'"
                                  ") AS p ORDER BY name";
    static constexpr Sql listed = "SELECT name, text_value, num_value, date_value FROM sys_params "
                                  "WHERE name IN ('START_DATE', 'END_DATE') ORDER BY name";
    Statement q = c.conn().statement(c.conn().dialect().engine() == Engine::SQLite ? merged : listed);
    q.run({});
    c.addResult(ResultSet(std::move(q), kParamColumns));
}

// (start date, end date) of the protected period.
void bp_sys_setperiod(Call& c)
{
    setDate(c.conn(), "START_DATE", c.arg(0));
    setDate(c.conn(), "END_DATE", c.arg(1));
}

void bp_sys_settitles(Call& c)
{
    setText(c, "DOC_TITLES", c.arg(0));
}
void bp_sys_setprojectname(Call& c)
{
    setText(c, "PROJECT_NAME", c.arg(0));
}

// (agent id, 0 for none): the book's own company.
void bp_sys_setmycompany(Call& c)
{
    const int agent = c.argInt(0);
    if (agent != 0)
        args::requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM agents WHERE ag_id = ?"), agent,
                              QStringLiteral("The agent %1 does not exist.").arg(agent));
    setNumber(c.conn(), "MY_COMPANY", agent);
}

void bp_sys_setdefplan(Call& c)
{
    setNumber(c.conn(), "DEFAULT_PLAN", c.argInt(0));
}

// (bank account list, cash account list): comma-separated ids, NULL for none.
void bp_sys_setaccounts(Call& c)
{
    c.conn()
        .statement("INSERT INTO sys_params (name, text_value) VALUES ('BANK_ACC', ?), ('CASH_ACC', ?) "
                   "ON CONFLICT (name) DO UPDATE SET text_value = excluded.text_value")
        .run({c.arg(0), c.arg(1)});
}

// (log on, days kept, documents logged).
void bp_sys_setlog(Call& c)
{
    const QString on = QStringLiteral("ON"), off = QStringLiteral("OFF");
    c.conn()
        .statement("INSERT INTO sys_params (name, text_value, num_value) VALUES ('LOG', ?, ?) "
                   "ON CONFLICT (name) DO UPDATE SET text_value = excluded.text_value, "
                   "num_value = excluded.num_value")
        .run({c.argInt(0) ? on : off, c.argInt(1)});
    c.conn()
        .statement("INSERT INTO sys_params (name, text_value) VALUES ('LOGDOC', ?) "
                   "ON CONFLICT (name) DO UPDATE SET text_value = excluded.text_value")
        .run({c.argInt(2) ? on : off});
}

// Names and values of the installed configurations: CONFIG_NAMEn, CONFIG_VERSIONn ...
void bp_updates_prm(Call& c)
{
    Statement q =
        c.conn().statement("SELECT name, text_value, num_value FROM sys_params WHERE name LIKE 'CONFIG\\_%' ESCAPE '\\' "
                           "ORDER BY name");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (parameter name, version): records the installed version of a configuration slot where
// bp_updates_prm reads it. Only an administrator applies configuration updates.
void bp_updates_setversion(Call& c)
{
    if (!c.conn().dialect().isAdmin(c.conn()))
        throw Error(Error::Kind::Refused, QStringLiteral("Only an administrator records configuration versions."));
    const QString name = c.argText(0);
    static const QString prefix = QStringLiteral("CONFIG_VERSION");
    if (name.size() != prefix.size() + 1 || !name.startsWith(prefix) || !name.back().isDigit())
        throw Error(Error::Kind::BadInput, QStringLiteral("'%1' names no configuration slot.").arg(name));
    c.conn()
        .statement("INSERT INTO sys_params (name, num_value) VALUES (?, ?) "
                   "ON CONFLICT (name) DO UPDATE SET num_value = excluded.num_value")
        .run({name, c.argInt(1)});
}

const Procedure kProcedures[] = {
    {"bp_sys_load", bp_sys_load, "", Access::Reads, kAnyone},
    {"bp_sysperiod_load", bp_sysperiod_load, "", Access::Reads, kAnyone},
    {"bp_sys_setperiod", bp_sys_setperiod, "dd", kAdmin},
    {"bp_sys_settitles", bp_sys_settitles, "t", kAdmin},
    {"bp_sys_setprojectname", bp_sys_setprojectname, "t", kAdmin},
    {"bp_sys_setmycompany", bp_sys_setmycompany, "i", kAdmin},
    {"bp_sys_setdefplan", bp_sys_setdefplan, "i", kAdmin},
    {"bp_sys_setaccounts", bp_sys_setaccounts, "tt", kAdmin},
    {"bp_sys_setlog", bp_sys_setlog, "iii", kAdmin},
    {"bp_updates_prm", bp_updates_prm, "", Access::Reads, kAnyone},
    {"bp_updates_setversion", bp_updates_setversion, "ti", kAdmin},
};

} // namespace

std::span<const Procedure> systemProcedures()
{
    return kProcedures;
}

} // namespace zdb
