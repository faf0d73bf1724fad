// Banks and bank accounts on both engines: create, load, save with the NULL rules, the look-ups
// by code, name and GUID, an agent's accounts in their order, and what keeps a bank or an agent.

#include "data/reference/agents.h"
#include "data/reference/banks.h"
#include "data/reference/tests/currencyfixture.h"

namespace {

using BankRows = Kept<DBC_BANK_QUERY, BANK_INFO>;
using AccountRows = Kept<DBC_BANK_ACCOUNT_QUERY, BANK_ACCOUNTS>;

// Keeps the order in which the rows arrived, so comparing the result with a list checks the
// sorting as well as the content.
QStringList numbers(const AccountRows& rows)
{
    QStringList out;
    for (const BANK_ACCOUNTS& r : rows.rows)
        out << r.AccountNo.toQString();
    return out;
}

} // namespace

// Both helpers report a failure with EXPECT, because a gtest ASSERT returns without a value and so
// cannot stand in a function that returns an id. A failed creation therefore marks the test as
// failed but lets it run on.
class BanksTest : public CurrencyFixture {
protected:
    long bank(const QString& code, const QString& name)
    {
        BANK_INFO b;
        b.Code = code;
        b.Name = name;
        EXPECT_TRUE(b.DB_Create()) << name.toStdString();
        return b.ID;
    }
    // The owner is handed to Insert and is not set in the record. Only the bank and the number are
    // filled in; the NULL count in the test of account order relies on the other fields staying at
    // their defaults.
    long account(long agent, long bank, const QString& no)
    {
        BANK_ACCOUNTS a;
        a.BankID = bank;
        a.AccountNo = no;
        EXPECT_TRUE(a.Insert(agent)) << no.toStdString();
        return a.ID;
    }
};
ZDB_BOTH_ENGINES(BanksTest);

TEST_P(BanksTest, ABankRoundTripsAndIsFoundByCodeNameAndGuid)
{
    // The correspondent is itself a bank and has to exist first, because its id goes into
    // CorrBankID below.
    const long corr = bank(QStringLiteral("300001"), QStringLiteral("Корр-банк"));
    BANK_INFO b;
    b.Code = QStringLiteral("322001");
    b.Name = QStringLiteral("АО «Универсал Банк»");
    b.City = QStringLiteral("Киев");
    b.Country = QStringLiteral("Украина");
    b.Memo = QStringLiteral("основной");
    b.CorrAccount = QStringLiteral("32000000000");
    b.CorrBankID = corr;
    ASSERT_EQ(CoCreateGuid(&b.GUID), S_OK);
    ASSERT_TRUE(b.DB_Create());
    ASSERT_NE(b.ID, 0);
    // DB_Create has filled in the ID by now, so the look-up by GUID can be compared with it.
    EXPECT_EQ(BANK_INFO::DB_GetGUID(b.GUID), b.ID);

    // Only the ID is set before loading, so every value compared below comes from the database and
    // not from b.
    BANK_INFO loaded;
    loaded.ID = b.ID;
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(loaded.Code.toQString(), b.Code.toQString());
    EXPECT_EQ(loaded.Name.toQString(), b.Name.toQString());
    EXPECT_EQ(loaded.City.toQString(), b.City.toQString());
    EXPECT_EQ(loaded.Country.toQString(), b.Country.toQString());
    EXPECT_EQ(loaded.Memo.toQString(), b.Memo.toQString());
    EXPECT_EQ(loaded.CorrAccount.toQString(), b.CorrAccount.toQString());
    EXPECT_EQ(loaded.CorrBankID, corr);
    EXPECT_EQ(GuidToString(loaded.GUID), GuidToString(b.GUID));

    // Empty texts, no correspondent and a zero GUID go as NULL; the bank keeps its GUID. Empty
    // code and name go as empty texts.
    BANK_INFO plain = loaded;
    // plain is a copy of the loaded bank and still carries its ID, so DB_Save rewrites the same
    // row instead of adding one.
    plain.City = QString();
    plain.Memo = QString();
    plain.Country = QString();
    plain.CorrAccount = QString();
    plain.CorrBankID = 0;
    plain.GUID = GUID_NULL;
    plain.Code = QString();
    plain.Name = QString();
    ASSERT_TRUE(plain.DB_Save());
    // One query tests all the columns of this bank together: a single column with the wrong kind
    // of empty value turns the 1 into 0.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM banks WHERE bank_city IS NULL AND bank_memo IS NULL AND "
                                   "bank_country IS NULL AND bank_corracc IS NULL AND bank_corr IS NULL AND "
                                   "bank_code = '' AND bank_name = '' AND bank_id = %1")
                        .arg(b.ID)),
              1);
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(GuidToString(loaded.GUID), GuidToString(b.GUID));
    // b still holds the original texts. Saving it puts back the code and the name that were just
    // emptied; without this the look-ups by 322001 and by name below would find nothing.
    ASSERT_TRUE(b.DB_Save());

    // A bank made without a GUID gets one of its own.
    BANK_INFO madeGuid;
    // The correspondent was made by the helper, which sets no GUID, so it serves as the example
    // here.
    madeGuid.ID = corr;
    ASSERT_EQ(madeGuid.DB_Load(), LoadResultLoaded);
    EXPECT_NE(GuidToString(madeGuid.GUID), GuidToString(GUID_NULL));

    // A missing id still completes and leaves the record as it was.
    BANK_INFO none;
    // LoadResultLoaded does not prove that the bank exists. A caller who needs to know has to look
    // at whether the fields were filled.
    none.ID = 99999;
    none.Name = QStringLiteral("как было");
    EXPECT_EQ(none.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(none.Name.toQString(), QStringLiteral("как было"));

    // One look-up: the text goes into the name or into the code, and found is the expected ID,
    // with 0 for no match.
    struct Find {
        const char* what;
        bool byName;
        QString text;
        long found;
    };
    // Blanks around a code are ignored and so is the case of a name, but a name has to match as a
    // whole: «Универсал» is just a part of the stored name and gives 0.
    const Find finds[] = {
        {"code", false, QStringLiteral("322001"), b.ID},
        {"code with blanks", false, QStringLiteral(" 322001 "), b.ID},
        {"unknown code", false, QStringLiteral("999999"), 0},
        {"empty code", false, QString(), 0},
        {"name in another case", true, QStringLiteral("ао «универсал банк»"), b.ID},
        {"part of a name", true, QStringLiteral("Универсал"), 0},
    };
    for (const Find& f : finds) {
        BANK_INFO probe;
        // The ID starts at a value other than 0, so a look-up that fails has to clear it; leaving
        // it alone would show up as 12345.
        probe.ID = 12345;
        if (f.byName)
            probe.Name = f.text;
        else
            probe.Code = f.text;
        EXPECT_EQ(f.byName ? probe.FindName() : probe.FindMFO(), f.found != 0) << f.what;
        EXPECT_EQ(probe.ID, f.found) << f.what;
    }
    ::GUID unknown{};
    ASSERT_EQ(CoCreateGuid(&unknown), S_OK);
    EXPECT_EQ(BANK_INFO::DB_GetGUID(unknown), 0);

    BankRows rows;
    ASSERT_TRUE(rows.LoadAll());
    // The two banks are b and its correspondent. The correspondent was created first, so finding b
    // in front shows sorting by name and not by id.
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].Name.toQString(), b.Name.toQString()); // by name
    // No messages at all: the failed look-ups and the load of a missing id above are ordinary
    // answers and are not reported to the user.
    EXPECT_TRUE(messages_.empty());
}

TEST_P(BanksTest, RefusedBankSavesAndDeletesAreShownOnce)
{
    const long first = bank(QStringLiteral("1"), QStringLiteral("Первый"));
    const long second = bank(QStringLiteral("2"), QStringLiteral("Второй"));
    // Makes the first bank the correspondent of the second. The refusals of removal further down
    // depend on this link.
    BANK_INFO b;
    b.ID = second;
    ASSERT_EQ(b.DB_Load(), LoadResultLoaded);
    b.CorrBankID = first;
    ASSERT_TRUE(b.DB_Save());

    // Each of the four records breaks one rule: a bank that is its own correspondent (the copy
    // keeps the ID of the second bank), a correspondent that does not exist, a GUID that another
    // bank has, and an ID that does not exist.
    BANK_INFO self = b;
    self.CorrBankID = second;
    BANK_INFO missingCorr = b;
    missingCorr.CorrBankID = 99999;
    BANK_INFO sameGuid;
    sameGuid.Name = QStringLiteral("Третий");
    sameGuid.GUID = b.GUID;
    BANK_INFO missing;
    missing.ID = 99999;
    // The list holds pointers, so the loop works on the records themselves and would notice a
    // changed ID. Messages are cleared on each turn, so the one that is counted belongs to that
    // record.
    for (BANK_INFO* r : {&self, &missingCorr, &sameGuid, &missing}) {
        messages_.clear();
        const long before = r->ID;
        EXPECT_FALSE(r->DB_Create());
        EXPECT_EQ(r->ID, before);
        EXPECT_EQ(messages_.size(), 1u);
    }

    // The correspondent and the bank of an account are kept.
    messages_.clear();
    BANK_INFO firstBank;
    firstBank.ID = first;
    // Refused because the second bank names this one as its correspondent. Setting the ID is
    // enough to ask for a removal.
    EXPECT_FALSE(firstBank.DB_Remove());
    const long holder = agent(QStringLiteral("Клиент"));
    const long kept = account(holder, second, QStringLiteral("2600"));
    // Refused because the agent's account is kept in this bank.
    EXPECT_FALSE(b.DB_Remove());
    EXPECT_EQ(messages_.size(), 2u);

    // Once nothing keeps them, both go.
    messages_.clear();
    // The order matters: the account holds the second bank, and the second bank holds the first as
    // its correspondent. Removing the first bank before the second would be refused, as above.
    ASSERT_TRUE(BANK_ACCOUNTS::Delete(kept));
    EXPECT_TRUE(b.DB_Remove());
    EXPECT_TRUE(firstBank.DB_Remove());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM banks")), 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_P(BanksTest, AnAgentsAccountsKeepTheirOrderUntilSwapped)
{
    const long bankId = bank(QStringLiteral("322001"), QStringLiteral("Банк"));
    const long holder = agent(QStringLiteral("Клиент"));
    const long other = agent(QStringLiteral("Другой"));

    // This account fills the memo, the ledger account and the flags, which the helper leaves
    // empty. That makes it the one row of four that the NULL count below leaves out.
    BANK_ACCOUNTS first;
    first.BankID = bankId;
    first.AccountNo = QStringLiteral("2600-1");
    first.Memo = QStringLiteral("основной");
    first.Tag = QStringLiteral("осн");
    first.AccID = ledgerAccount(QStringLiteral("311"));
    first.Aux = 5;
    first.Flags = 1;
    ASSERT_TRUE(first.Insert(holder));
    ASSERT_NE(first.ID, 0);
    const long second = account(holder, bankId, QStringLiteral("2600-2"));
    const long third = account(holder, bankId, QStringLiteral("2600-3"));
    // Belongs to another agent but lies in the same bank, so the checks below turn on the owner
    // and not on the bank.
    const long foreign = account(other, bankId, QStringLiteral("2600-X"));
    // Flags 0, no ledger account and no currency go as NULL; bit 0 alone as 1.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM bank_accounts WHERE ba_flags IS NULL AND acc_id IS NULL "
                                   "AND cur_id IS NULL AND ba_memo IS NULL")),
              3);
    // count returns the single value of the query as a number, so here it reads the stored flags
    // and does not count rows.
    EXPECT_EQ(count(QStringLiteral("SELECT ba_flags FROM bank_accounts WHERE ba_id = %1").arg(first.ID)), 1);

    BANK_ACCOUNTS loaded;
    loaded.ID = first.ID;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.BankID, bankId);
    EXPECT_EQ(loaded.Aux, 5);
    EXPECT_EQ(loaded.AccID, first.AccID);
    EXPECT_EQ(loaded.Flags, 1);
    EXPECT_EQ(loaded.Memo.toQString(), QStringLiteral("основной"));
    EXPECT_EQ(loaded.Tag.toQString(), QStringLiteral("осн"));

    // Edit writes the account and keeps its id and owner.
    loaded.Flags = 0;
    loaded.AccountNo = QStringLiteral("2600-1A");
    ASSERT_TRUE(loaded.Edit());
    EXPECT_EQ(loaded.ID, first.ID);

    // Swapping the first and the third of three leaves the middle one in place: 1, 2, 3 becomes 3,
    // 2, 1. The edited number 2600-1A shows that the last row is the first account, and the other
    // agent's account does not appear.
    ASSERT_TRUE(BANK_ACCOUNTS::DB_Swap(first.ID, third));
    AccountRows rows;
    ASSERT_TRUE(rows.LoadForAgent(holder));
    EXPECT_EQ(numbers(rows), QStringList({"2600-3", "2600-2", "2600-1A"}));
    // The flags were stored as NULL by the edit and read back as 0.
    EXPECT_EQ(rows.rows[2].Flags, 0);
    EXPECT_TRUE(messages_.empty());

    // A missing account loads nothing and leaves the record as it was.
    BANK_ACCOUNTS none;
    none.ID = 99999;
    none.Tag = QStringLiteral("как было");
    EXPECT_TRUE(none.Load());
    EXPECT_EQ(none.Tag.toQString(), QStringLiteral("как было"));

    // Refusals: another agent's account swapped or written as one's own, an account without
    // agent or bank, or with a ledger account that does not exist.
    BANK_ACCOUNTS stolen;
    stolen.ID = foreign;
    ASSERT_TRUE(stolen.Load());
    BANK_ACCOUNTS orphan;
    orphan.BankID = bankId;
    BANK_ACCOUNTS noBank;
    BANK_ACCOUNTS noLedgerAccount;
    noLedgerAccount.BankID = bankId;
    noLedgerAccount.AccID = 99999;
    EXPECT_FALSE(BANK_ACCOUNTS::DB_Swap(second, foreign));
    EXPECT_FALSE(stolen.Insert(holder));
    EXPECT_FALSE(orphan.Edit());
    EXPECT_FALSE(noBank.Insert(holder));
    EXPECT_FALSE(noLedgerAccount.Insert(holder));
    // Five refusals, one message each. The count starts from the empty list checked above, so it
    // also shows that loading the missing account reported nothing.
    EXPECT_EQ(messages_.size(), 5u);
    EXPECT_EQ(stolen.ID, foreign);

    // An agent that holds accounts is kept until they are gone.
    messages_.clear();
    EXPECT_FALSE(SHORT_AGENT_INFO::DB_CanDelete(other, false));
    ASSERT_TRUE(BANK_ACCOUNTS::Delete(foreign));
    EXPECT_TRUE(SHORT_AGENT_INFO::DB_CanDelete(other, false));
    EXPECT_FALSE(BANK_ACCOUNTS::Delete(foreign));
    // Two of the calls above answer false, yet one message is expected in total, so just one of
    // these refusals is reported.
    EXPECT_EQ(messages_.size(), 1u);
}
