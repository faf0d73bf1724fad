// Banks (a flat list) and the bank accounts of agents.
//
// A bank gets a GUID of its own when it is made without one, as agents do. A bank is kept from
// deletion while accounts are kept at it or another bank names it as its correspondent. The bank
// accounts of an agent keep the order in which they were added until two of them are swapped;
// Aux is stored as the client sends it. An agent that holds bank accounts is kept from deletion
// (see the agents' keepers).

#include "database/reference/currencygroup.h"
#include "database/reference/records.h"

namespace zdb {

using namespace args;

namespace procs_banks {

constexpr auto kBanksByName =
    sqlJoin("SELECT ", zdbColumns(ZDB_BANK_RECORD).text, " FROM banks ORDER BY zem_fold(bank_name), bank_id");
constexpr auto kBankById = sqlJoin("SELECT ", zdbColumns(ZDB_BANK_RECORD).text, " FROM banks WHERE bank_id = ?");
constexpr auto kAccountsOfAgent = sqlJoin("SELECT ", zdbColumns(ZDB_BANK_ACCOUNT_RECORD).text,
                                          " FROM bank_accounts WHERE ag_id = ? ORDER BY ba_order, ba_id");
constexpr auto kAccountById =
    sqlJoin("SELECT ", zdbColumns(ZDB_BANK_ACCOUNT_RECORD).text, " FROM bank_accounts WHERE ba_id = ?");
QString noBank(int id)
{
    return QStringLiteral("The bank %1 does not exist.").arg(id);
}

void bp_bank_loadall(Call& c)
{
    Statement q = c.conn().statement(kBanksByName.text);
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

void bp_bank_load(Call& c)
{
    Statement q = c.conn().statement(kBankById.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (id, code, name, memo, city, country, correspondent account, correspondent bank, GUID) -> the
// bank's id. Id 0 adds a bank (with a new GUID when none is given); another id writes that bank,
// keeping its GUID when none is given. The correspondent must be another existing bank; the GUID
// must be no other bank's.
void bp_bank_update(Call& c)
{
    zdbCutSavedTexts(c, ZDB_BANK_RECORD);
    const int id = c.argInt(0), corr = c.argInt(7);
    QString guid = optionalGuid(c, 8, QStringLiteral("bank"));
    if (corr != 0) {
        if (corr == id)
            throw Error(Error::Kind::BadInput, QStringLiteral("A bank cannot be its own correspondent."));
        requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM banks WHERE bank_id = ?"), corr, noBank(corr));
    }
    if (!guid.isEmpty()) {
        Statement q = c.conn().statement("SELECT 1 FROM banks WHERE bank_guid = ? AND bank_id <> ?");
        q.run({guid, id});
        if (q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("Another bank has this GUID."));
    }
    QVariantList values{textArg(c, 1), textArg(c, 2), c.arg(3), c.arg(4), c.arg(5), c.arg(6), nullIfZero(corr)};
    if (id == 0 && guid.isEmpty())
        guid = newGuidText();
    values << (guid.isEmpty() ? QVariant() : QVariant(guid));
    const int result =
        insertOrUpdate(c.conn(), id,
                       "INSERT INTO banks (bank_code, bank_name, bank_memo, bank_city, bank_country, "
                       "bank_corracc, bank_corr, bank_guid) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING bank_id",
                       "UPDATE banks SET bank_code = ?, bank_name = ?, bank_memo = ?, bank_city = ?, "
                       "bank_country = ?, bank_corracc = ?, bank_corr = ?, "
                       "bank_guid = COALESCE(?, bank_guid) WHERE bank_id = ?",
                       values, noBank(id));
    c.setReturn(result);
}

// (id). Refused while accounts are kept at the bank or another bank names it its correspondent.
void bp_bank_delete(Call& c)
{
    const int id = c.argInt(0);
    {
        Statement q = c.conn().statement("SELECT 1 FROM bank_accounts WHERE bank_id = ? UNION ALL "
                                         "SELECT 1 FROM banks WHERE bank_corr = ?");
        q.run({id, id});
        if (q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("The bank is in use and cannot be deleted."));
    }
    Statement q = c.conn().statement("DELETE FROM banks WHERE bank_id = ?");
    q.run({id});
    requireOneRow(q, noBank(id));
}

// (mode, text) -> the bank found, 0 when none. Mode 0: the code equals the text (blanks around
// either ignored); mode 1: the name equals it without regard to case. Of several the first made
// answers; an empty text finds nothing.
void bp_bank_find(Call& c)
{
    const QString text = c.argText(1).trimmed();
    int id = 0;
    if (!text.isEmpty()) {
        Statement q = c.conn().statement("SELECT bank_id FROM banks WHERE CASE WHEN ? = 1 THEN "
                                         "zem_fold(trim(bank_name)) = zem_fold(?) ELSE trim(bank_code) = ? END "
                                         "ORDER BY bank_id LIMIT 1");
        q.run({c.argInt(0) == 1 ? 1 : 0, text, text});
        if (q.next())
            id = q.value(0).toInt();
    }
    c.setReturn(id);
}

// (GUID) -> the bank with it; 0 when none.
void bp_bank_guid(Call& c)
{
    c.setReturn(idByGuid(c.conn(), "SELECT bank_id FROM banks WHERE bank_guid = ?", c.arg(0)));
}

// (agent). Rows: the agent's bank accounts in their order.
void bp_bankacc_agent(Call& c)
{
    Statement q = c.conn().statement(kAccountsOfAgent.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

void bp_bankacc_load(Call& c)
{
    Statement q = c.conn().statement(kAccountById.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (id, agent, bank, aux, number, memo, tag, ledger account, currency, flags) -> the account's id.
// Id 0 adds an account to the agent, last in its order; another id writes that account, whose
// agent stays (an agent other than 0 must then be its own). The bank, the agent, the ledger
// account and the currency must exist.
void bp_bankacc_save(Call& c)
{
    zdbCutSavedTexts(c, ZDB_BANK_ACCOUNT_RECORD);
    const int id = c.argInt(0), agent = c.argInt(1), bank = c.argInt(2), account = c.argInt(7), currency = c.argInt(8);
    requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM banks WHERE bank_id = ?"), bank, noBank(bank));
    if (account != 0)
        requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM accounts WHERE acc_id = ?"), account,
                        QStringLiteral("The ledger account %1 does not exist.").arg(account));
    if (currency != 0)
        requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM currencies WHERE cur_id = ?"), currency,
                        QStringLiteral("The currency %1 does not exist.").arg(currency));
    QVariantList values{bank,
                        c.argInt(3),
                        c.arg(4),
                        c.arg(5),
                        c.arg(6),
                        nullIfZero(account),
                        nullIfZero(currency),
                        nullIfZero(c.argInt(9))};
    int result = id;
    if (id == 0) {
        if (agent == 0)
            throw Error(Error::Kind::BadInput, QStringLiteral("A new bank account needs its agent."));
        requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM agents WHERE ag_id = ?"), agent,
                        QStringLiteral("The agent %1 does not exist.").arg(agent));
        Statement q = c.conn().statement(
            "INSERT INTO bank_accounts (bank_id, ba_aux, ba_no, ba_memo, ba_tag, acc_id, cur_id, ba_flags, ag_id, ba_order) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX(ba_order), 0) + 1 FROM bank_accounts WHERE ag_id = ?)) "
            "RETURNING ba_id");
        q.run(values << agent << agent);
        if (!q.next())
            throw Error(Error::Kind::Engine, QStringLiteral("The new bank account got no id."));
        result = q.value(0).toInt();
    } else {
        Statement q = c.conn().statement("UPDATE bank_accounts SET bank_id = ?, ba_aux = ?, ba_no = ?, ba_memo = ?, "
                                         "ba_tag = ?, acc_id = ?, cur_id = ?, ba_flags = ? WHERE ba_id = ? "
                                         "AND (? = 0 OR ag_id = ?)");
        q.run(values << id << agent << agent);
        requireOneRow(q, QStringLiteral("The agent has no bank account %1.").arg(id));
    }
    c.setReturn(result);
}

void bp_bankacc_delete(Call& c)
{
    Statement q = c.conn().statement("DELETE FROM bank_accounts WHERE ba_id = ?");
    q.run({c.argInt(0)});
    requireOneRow(q, QStringLiteral("The bank account %1 does not exist.").arg(c.argInt(0)));
}

// (first, second): the two accounts change places in their agent's order. Both must exist and
// belong to one agent.
void bp_bankacc_swap(Call& c)
{
    const int first = c.argInt(0), second = c.argInt(1);
    int firstOrder = 0, secondOrder = 0;
    {
        Statement q = c.conn().statement("SELECT a.ba_order, b.ba_order FROM bank_accounts a JOIN bank_accounts b "
                                         "ON b.ag_id = a.ag_id WHERE a.ba_id = ? AND b.ba_id = ?");
        q.run({first, second});
        if (!q.next())
            throw Error(
                Error::Kind::NotFound,
                QStringLiteral("The bank accounts %1 and %2 are not two accounts of one agent.").arg(first).arg(second));
        firstOrder = q.value(0).toInt();
        secondOrder = q.value(1).toInt();
    }
    Statement set = c.conn().statement("UPDATE bank_accounts SET ba_order = ? WHERE ba_id = ?");
    set.run({secondOrder, first});
    set.run({firstOrder, second});
}

const Procedure kProcedures[] = {
    {"bp_bank_loadall", bp_bank_loadall, "", Access::Reads, kAnyone},
    {"bp_bank_load", bp_bank_load, "i", Access::Reads, kAnyone},
    {"bp_bank_update", bp_bank_update, "ittvvvvig", area(acl::kBanks)},
    {"bp_bank_delete", bp_bank_delete, "i", area(acl::kBanks)},
    {"bp_bank_find", bp_bank_find, "it", Access::Reads, kAnyone},
    {"bp_bank_guid", bp_bank_guid, "v", Access::Reads, kAnyone},
    {"bp_bankacc_agent", bp_bankacc_agent, "i", Access::Reads, kAnyone},
    {"bp_bankacc_load", bp_bankacc_load, "i", Access::Reads, kAnyone},
    {"bp_bankacc_save", bp_bankacc_save, "iiiivvviii", element(acl::kAgent, 1, acl::kEdit)},
    {"bp_bankacc_delete", bp_bankacc_delete, "i", kAnyWriter},
    {"bp_bankacc_swap", bp_bankacc_swap, "ii", kAnyWriter},
};

} // namespace procs_banks

std::span<const Procedure> bankProcedures()
{
    return procs_banks::kProcedures;
}

} // namespace zdb
