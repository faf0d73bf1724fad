#include "data/operations/operations.h"

#include "data/session/datasource.h"
#include "data/session/record.h"
#include "database/error.h"
#include "database/operations/records.h"
#include "database/operations/saveundo.h"
#include "database/unit.h"
#include "platform/oledb/error.h"

#include <optional>

namespace {

DB_RECORD_BINDER(bindOperation, SHORT_OPERATION_INFO, ZDB_OPERATION_RECORD)
DB_RECORD_READER(readOperation, SHORT_OPERATION_INFO, ZDB_OPERATION_RECORD)
DB_RECORD_BINDER(bindTransaction, TRANSACTION_INFO, ZDB_TRANSACTION_RECORD)
DB_RECORD_READER(readTransaction, TRANSACTION_INFO, ZDB_TRANSACTION_RECORD)

[[noreturn]] void refused(const QString& text)
{
    throw oledb::Exception(E_FAIL, oledb::IID_ITransaction, text);
}

// The commands of one save, each made (parsed and found) the first time it is needed and reused
// for every later row.
class SaveCommands {
public:
    explicit SaveCommands(oledb::Session& session) : session_(session) {}

    oledb::Command& misc() { return get(misc_, u"{call bp_trans_misc} ?,?,?,?"); }
    oledb::Command& curs() { return get(curs_, u"{call bp_trans_curs} ?,?,?,?,?,?,?,? "); }
    oledb::Command& params() { return get(params_, u"{call bp_trans_params} ?,?,?,?,?,?,?,?"); }
    oledb::Command& taxes() { return get(taxes_, u"{call bp_trans_tax} ?,?,?,?,?,?"); }
    oledb::Command& transaction()
    {
        return get(transaction_, u"{? = call bp_trans_update} ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?");
    }

private:
    oledb::Command& get(std::optional<oledb::Command>& slot, const char16_t* text)
    {
        if (!slot)
            slot.emplace(session_, QString::fromUtf16(text));
        return *slot;
    }

    oledb::Session& session_;
    std::optional<oledb::Command> transaction_, misc_, curs_, params_, taxes_;
};

void writeHeader(oledb::Session& session, OPERATION_SAVE_INFO& info, bool isNew)
{
    oledb::Command cmd(session, QStringLiteral("{? = call bp_operation_update} "
                                               "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?"));
    bindOperation(cmd, 2, info);
    cmd.SetI4(25, isNew ? qint32(info.NewFolderID) : 0);
    cmd.SetI4(26, (info.SaveFlags & 1) ? 1 : 0);
    cmd.SetI4(29, qint32(info.ChangeFlags));
    cmd.SetI4(30, qint32(extGetIDataSource()->SysParams.MyCompany));
    cmd.Execute();
    if (isNew)
        info.ID = cmd.GetOutputI4(1);
}

void deleteTransactions(oledb::Session& session, const std::vector<long>& ids)
{
    DB_ExecSevenAtATime(session, QStringLiteral("{call bp_trans_delete7} ?,?,?,?,?,?,?"), ids);
}

void writeMisc(SaveCommands& commands, long transaction, const TRANSACTION_INFO& t)
{
    for (const TRANSACTION_INFO::TRANS_MISC_INFO& m : t.Misc) {
        oledb::Command& cmd = commands.misc();
        cmd.SetI4(1, qint32(m.ID));
        cmd.SetI4(2, qint32(transaction));
        cmd.SetI4(3, qint32(m.MiscID));
        cmd.SetI4(4, qint32(m.MscNo));
        cmd.Execute();
    }
}

void writeCurrencies(SaveCommands& commands, long transaction, const TRANSACTION_INFO& t)
{
    for (const TRANSACTION_INFO::TRANS_CY_INFO& cy : t.Curs) {
        oledb::Command& cmd = commands.curs();
        cmd.SetI4(1, qint32(cy.ID));
        cmd.SetI4(2, qint32(transaction));
        cmd.SetI4(3, qint32(cy.CurID));
        cmd.SetI4(4, qint32(cy.RateKindID));
        cmd.SetI4(5, qint32(cy.No));
        DB_SetMoneyParam(cmd, 6, cy.Sum, false);
        DB_SetMoneyParam(cmd, 7, cy.Price, true);
        DB_SetMoneyParam(cmd, 8, cy.Rate, true);
        cmd.Execute();
    }
}

// The value goes to the one place of its type; the others, and all of them for a parameter
// without a value, are NULL.
void writeParams(SaveCommands& commands, long transaction, const TRANSACTION_INFO& t)
{
    for (const TRANSACTION_INFO::TRANS_PARAM_INFO& p : t.Params) {
        oledb::Command& cmd = commands.params();
        p.Bind(cmd, transaction);
        cmd.Execute();
    }
}

void writeTaxes(SaveCommands& commands, long transaction, const TRANSACTION_INFO& t)
{
    for (const JRN_TAX_INFO& tax : t.Taxes) {
        oledb::Command& cmd = commands.taxes();
        cmd.SetI4(1, qint32(tax.ID));
        cmd.SetI4(2, qint32(transaction));
        cmd.SetI4(3, qint32(tax.TaxID));
        cmd.SetWStr(4, tax.Addr1, 102, true);
        cmd.SetWStr(5, tax.Addr2, 102, true);
        cmd.SetI4(6, qint32(tax.Sign), true);
        cmd.Execute();
    }
}

void writeTransaction(SaveCommands& commands, const TRANSACTION_INFO& t, bool isNew, short doneState)
{
    oledb::Command& cmd = commands.transaction();
    cmd.SetI4(2, isNew ? 0 : qint32(t.ID));
    bindTransaction(cmd, 2, t);
    cmd.SetI4(21, qint32(t.ChangeFlags));
    cmd.SetI4(22, doneState);
    cmd.Execute();
    const long id = cmd.GetOutputI4(1);
    // A stored operation's rows go values first, currencies after; a new one's currencies first.
    writeMisc(commands, id, t);
    if (isNew) {
        writeCurrencies(commands, id, t);
        writeParams(commands, id, t);
    } else {
        writeParams(commands, id, t);
        writeCurrencies(commands, id, t);
    }
    writeTaxes(commands, id, t);
}

// The unit of one save: a transaction of its own, or, when the caller already holds one on the
// session (an import of many operations), a part of it that a failed save takes back, leaving
// the caller's work as it was: a savepoint, or for a new operation where the engine allows, the
// removal of the rows the save wrote (NewOperationUndo), which costs nothing until it is needed.
// The savepoint's statements are prepared once per connection, not parsed again for each of the
// import's documents. Since the unit undoes all of the save when any step fails, the steps'
// procedures run without savepoints of their own.
class SaveUnit {
public:
    SaveUnit(CPSession& ps, bool isNew) : ps_(ps), session_(ps.GetSession())
    {
        zdb::Connection& conn = session_.connection();
        if (session_.InTransaction()) {
            if (isNew)
                removal_ = zdb::ops::NewOperationUndo::mark(conn);
            if (!removal_) {
                conn.statement("SAVEPOINT zem_operation_save").run({});
                savepoint_ = true;
            }
        } else if (!ps_.BeginTransaction()) {
            refused(QStringLiteral("The transaction could not be started."));
        }
        open_ = true;
        unit_.emplace(conn);
    }
    ~SaveUnit()
    {
        if (!open_)
            return;
        zdb::Connection& conn = session_.connection();
        try {
            if (savepoint_) {
                conn.statement("ROLLBACK TO SAVEPOINT zem_operation_save").run({});
                conn.statement("RELEASE SAVEPOINT zem_operation_save").run({});
            } else if (removal_) {
                removal_->undo(conn);
            } else if (ps_.nesting() > 0) {
                ps_.Rollback();
            }
        } catch (...) {
            // The save's rows could not be taken back alone: nothing of the caller's transaction
            // may be committed with them, so all of it goes (its commit then fails).
            if (removal_)
                conn.rollback();
        }
    }
    oledb::Session& session() { return session_; }
    void commit()
    {
        if (savepoint_)
            session_.connection().statement("RELEASE SAVEPOINT zem_operation_save").run({});
        else if (!removal_ && !ps_.CommitTransaction())
            refused(QStringLiteral("The transaction could not be committed."));
        open_ = false;
    }

private:
    CPSession& ps_;
    oledb::Session& session_;
    bool savepoint_ = false;
    std::optional<zdb::ops::NewOperationUndo> removal_;
    bool open_ = false;
    std::optional<zdb::CallUnit> unit_;
};

} // namespace

bool DB_Operation_Save(OPERATION_SAVE_INFO& info, bool* stale)
{
    // What the save writes back into the caller's record, kept to be put back should it fail:
    // a record must never carry the id of a row that the rollback took away.
    const long givenId = info.ID;
    std::vector<long> givenOwners;
    givenOwners.reserve(info.Trans.size());
    for (const TRANSACTION_INFO& t : info.Trans)
        givenOwners.push_back(t.OperationID);

    CPSession ps;
    const bool ok = DbReported(false, [&] {
        try {
            const bool isNew = info.ID == 0;
            SaveUnit unit(ps, isNew);
            oledb::Session& session = unit.session();
            writeHeader(session, info, isNew);
            if (!isNew)
                deleteTransactions(session, info.DeletedTrans);
            SaveCommands commands(session);
            for (TRANSACTION_INFO& t : info.Trans) {
                t.OperationID = info.ID;
                writeTransaction(commands, t, isNew, info.DoneState);
            }
            oledb::Command close(session, QStringLiteral("{call bp_trans_setdone} ?"));
            close.SetI4(1, qint32(info.ID));
            close.Execute();
            unit.commit();
            return true;
        } catch (const zdb::Error& e) { // of the unit's own statements
            refused(e.text());
        } catch (const oledb::Exception& e) {
            if (stale && e.records() && !e.records()->empty()
                && e.records()->front().sqlState == QLatin1String(zdb::kStaleSqlState))
                *stale = true;
            throw; // reported below
        }
    });
    if (ok)
        return true;
    info.ID = givenId;
    for (size_t i = 0; i < info.Trans.size(); ++i)
        info.Trans[i].OperationID = givenOwners[i];
    return false;
}

// --- DBC_OPERATION_QUERY -------------------------------------------------------------------------

bool DBC_OPERATION_QUERY::LoadOne(long id)
{
    return load(QStringLiteral("{call bp_operation_load} ?"), &id, 1, true);
}

bool DBC_OPERATION_QUERY::LoadSeven(const long ids[7])
{
    return load(QStringLiteral("{call bp_operation_load7} ?,?,?,?,?,?,?"), ids, 7, false);
}

bool DBC_OPERATION_QUERY::load(const QString& text, const long* ids, int count, bool firstHeaderOnly)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), text);
        for (int i = 0; i < count; ++i)
            cmd.SetI4(i + 1, qint32(ids[i]));
        oledb::MultipleResults results = cmd.ExecuteMultiple();
        oledb::Rowset rs;
        if (results.GetResult(&rs) == S_OK) {
            SHORT_OPERATION_INFO header;
            while (rs.MoveNext() == S_OK) {
                header = SHORT_OPERATION_INFO();
                readOperation(rs, header);
                OnOperation(header);
                if (firstHeaderOnly)
                    break;
            }
        }
        if (results.GetResult(&rs) == S_OK) {
            TRANSACTION_INFO row;
            while (rs.MoveNext() == S_OK) {
                row = TRANSACTION_INFO();
                readTransaction(rs, row);
                OnTransaction(row);
            }
        }
        return true;
    });
}
