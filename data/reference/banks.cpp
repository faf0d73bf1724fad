/*
 * Runs the stored procedures for banks and for the accounts agents hold at them. Loads and row
 * sources read through readBank and readAccount, which clear the record before each row. Saves and
 * look-ups go through DB_RunSave, whose marker 1 is the procedure's return value, so the record's
 * own parameters start at marker 2. The helpers work on a local id where the caller's ID must not
 * change.
 */
#include "data/reference/banks.h"

#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "database/reference/records.h"

namespace {

DB_RECORD_READER(readBankRow, BANK_INFO, ZDB_BANK_RECORD)
DB_RECORD_BINDER(bindBank, BANK_INFO, ZDB_BANK_RECORD)
DB_RECORD_READER(readAccountRow, BANK_ACCOUNTS, ZDB_BANK_ACCOUNT_RECORD)
DB_RECORD_BINDER(bindAccount, BANK_ACCOUNTS, ZDB_BANK_ACCOUNT_RECORD)

// A row read into a cleared record.
void readBank(const oledb::Rowset& rs, BANK_INFO& row)
{
    // One buffer serves a whole query, so it is reset here; nothing from the previous row, or
    // changed in it by an OnRow handler, carries over.
    row = BANK_INFO();
    readBankRow(rs, row);
}

void readAccount(const oledb::Rowset& rs, BANK_ACCOUNTS& row)
{
    row = BANK_ACCOUNTS();
    readAccountRow(rs, row);
}

// Runs the one-id load and copies every row over `record`, so that it ends as the last one.
template <class Record, class Read>
bool loadLast(const QString& text, Record& record, Read read)
{
    Record row;
    return DB_RunRowQuery(
        text, [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(record.ID)); },
        [&](const oledb::Rowset& rs) {
            // Each row is copied as it arrives: with two rows the second one stays, and with none
            // the record is not touched. An error after the first row therefore leaves that row in
            // the record.
            read(rs, row);
            record = row;
        });
}

// Sends the bank through bp_bank_update with the wait cursor shown; the return value goes to
// `returned` when one is given.
bool updateBank(const BANK_INFO& bank, long* returned)
{
    CDbWaitCursor wait;
    // The answer lands in this copy, so the const record keeps its id and only a caller that
    // passes `returned` sees the new one.
    long id = bank.ID;
    const bool done = DB_RunSave(QStringLiteral("{? = call bp_bank_update} ?, ?, ?, ?, ?, ?, ?, ?, ?"), id,
                                 [&](oledb::Command& cmd) { bindBank(cmd, 2, bank); });
    if (done && returned)
        *returned = id;
    return done;
}

// Mode 0 by code, 1 by name: ID receives the bank found (0 for none, a NULL answer included).
bool findBank(BANK_INFO& bank, short mode, const QString& text)
{
    // Cleared before the call, so a failed call also ends with ID 0 and false; the id held before
    // the search is lost either way.
    bank.ID = 0;
    DB_RunSave(QStringLiteral("{? = call bp_bank_find} ?, ?"), bank.ID, [&](oledb::Command& cmd) {
        cmd.SetI2(2, mode);
        cmd.SetWStr(3, text, 512);
    });
    return bank.ID != 0;
}

} // namespace

// --- BANK_INFO ----------------------------------------------------------------------------------

LoadResult BANK_INFO::DB_Load()
{
    return loadLast(QStringLiteral("{call bp_bank_load} ?"), *this, readBank) ? LoadResultLoaded : LoadResultFailed;
}

bool BANK_INFO::DB_Create()
{
    // A completed call is not enough: an answer of 0 is stored in ID and still counts as failure.
    // When the call itself fails, ID keeps its old value.
    return updateBank(*this, &ID) && ID != 0;
}

bool BANK_INFO::DB_Save()
{
    return updateBank(*this, nullptr);
}

bool BANK_INFO::DB_Remove()
{
    return DB_ExecProcId(u"{call bp_bank_delete} ? ", ID);
}

bool BANK_INFO::FindMFO()
{
    return findBank(*this, 0, Code);
}

bool BANK_INFO::FindName()
{
    return findBank(*this, 1, Name);
}

long BANK_INFO::DB_GetGUID(const ::GUID& guid)
{
    return DB_ExecProcFindGuid(u"{? = call bp_bank_guid} ?", guid);
}

// --- BANK_ACCOUNTS ------------------------------------------------------------------------------

bool BANK_ACCOUNTS::Load()
{
    return loadLast(QStringLiteral(" {call bp_bankacc_load} ?"), *this, readAccount);
}

bool BANK_ACCOUNTS::save(long agent, bool storeId)
{
    // DB_RunSave writes the answer here, and it reaches ID only for a completed call with storeId
    // set.
    long id = ID;
    const bool done = DB_RunSave(QStringLiteral("{? = call bp_bankacc_save} ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"), id,
                                 [&](oledb::Command& cmd) {
                                     bindAccount(cmd, 2, *this);
                                     // The agent is no field of the record, so its marker, between
                                     // the account's id and the other fields, is set here.
                                     cmd.SetI4(3, qint32(agent));
                                 });
    if (done && storeId)
        ID = id;
    return done;
}

bool BANK_ACCOUNTS::Insert(long agent)
{
    return save(agent, true);
}

bool BANK_ACCOUNTS::Edit()
{
    // An edit passes agent 0 and ignores the returned id, so ID stays as it was.
    return save(0, false);
}

bool BANK_ACCOUNTS::Delete(long id)
{
    return DB_ExecProcId(u" {call bp_bankacc_delete} ?", id);
}

bool BANK_ACCOUNTS::DB_Swap(long first, long second)
{
    return DB_ExecProcId2(u"{call bp_bankacc_swap} ?,?", first, second);
}

// --- row sources --------------------------------------------------------------------------------

bool DBC_BANK_QUERY::LoadAll()
{
    BANK_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_bank_loadall}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            readBank(rs, row);
            OnRow(row);
        });
}

bool DBC_BANK_ACCOUNT_QUERY::LoadForAgent(long agent)
{
    BANK_ACCOUNTS row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_bankacc_agent} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(agent)); },
        [&](const oledb::Rowset& rs) {
            readAccount(rs, row);
            OnRow(row);
        });
}
