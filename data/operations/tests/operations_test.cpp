// The save and load of operations with their transactions and rows, on both engines.

#include "data/operations/operations.h"
#include "data/operations/store.h"
#include "data/operations/tests/opfixture.h"
#include "data/session/datasource.h"
#include "data/session/messages.h"
#include "data/session/psession.h"
#include "platform/oledb/provider.h"

#include <gtest/gtest.h>

namespace {

struct Loaded : DBC_OPERATION_QUERY {
    std::vector<SHORT_OPERATION_INFO> headers;
    std::vector<TRANSACTION_INFO> rows;
    void OnOperation(SHORT_OPERATION_INFO& row) override { headers.push_back(row); }
    void OnTransaction(TRANSACTION_INFO& row) override { rows.push_back(row); }
};

struct Currencies : DBC_TRANS_CY {
    std::vector<TRANSACTION_INFO::TRANS_CY_INFO> rows;
    void OnRow(TRANSACTION_INFO::TRANS_CY_INFO& row) override { rows.push_back(row); }
};

bool same(const COleVariant& a, const COleVariant& b)
{
    return VariantIdentical(a, b);
}

class OperationsTest : public OperationFixture {};

TEST_P(OperationsTest, NewOperationWithManyTransactionsAndTheirRowsRoundTrips)
{
    OPERATION_SAVE_INFO op = newOperation(60);
    op.Sum = money(123456789012345); // 12 345 678 901.2345
    op.Memo = QStringLiteral("Примечание «с кавычками»");
    op.DocNo = QStringLiteral("№ 17");
    op.XStatus = QStringLiteral("AB ");
    op.String2 = QStringLiteral("строка");
    op.Long3 = -7;
    op.Sum1 = money(-1);
    op.Date2 = day(1999, 12, 31);
    ::GUID guid{};
    ASSERT_TRUE(GuidFromString(QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"), &guid));
    op.GUID = guid;
    TRANSACTION_INFO& rich = op.Trans[1];
    rich.ListIndex = 2;
    rich.AgToID = kAgent;
    rich.AgFromID = kOtherAgent;
    rich.EntID = kEntity;
    rich.UnitID = kUnit;
    rich.SeriesID = kSeries;
    rich.AgToBankAccID = kBankAccount;
    rich.Qty = money(15000);
    rich.Price = money(33333);
    rich.Tag = QStringLiteral("метка");
    rich.Date = day(2026, 3, 16);
    rich.Misc.push_back({0, kMiscItem3, 3});
    rich.Curs.push_back({0, kCurrency, kRateKind, 1, money(5000), money(0), money(912345)});
    for (auto [param, value] :
         {std::pair{951L, COleVariant(QStringLiteral("текст"))}, {952L, COleVariant(LONG(42))}, {953L, day(2026, 1, 2)}})
        rich.Params.push_back({param, value, false});
    rich.Taxes.push_back({0, 77, -1, QStringLiteral("A1"), QString()});
    const long id = save(op);
    for (const TRANSACTION_INFO& t : op.Trans)
        EXPECT_EQ(t.OperationID, id);

    Loaded loaded;
    ASSERT_TRUE(loaded.LoadOne(id));
    ASSERT_EQ(loaded.headers.size(), 1u);
    const SHORT_OPERATION_INFO& h = loaded.headers[0];
    EXPECT_EQ(h.ID, id);
    EXPECT_EQ(h.DoneState, osDone);
    EXPECT_TRUE(same(h.Date, day(2026, 3, 15)));
    EXPECT_TRUE(same(h.Sum, money(123456789012345)));
    EXPECT_EQ(h.Memo.toQString(), op.Memo.toQString());
    EXPECT_EQ(h.DocNo.toQString(), QStringLiteral("№ 17"));
    EXPECT_EQ(h.XStatus.toQString(), QStringLiteral("AB "));
    EXPECT_EQ(h.String2.toQString(), QStringLiteral("строка"));
    EXPECT_EQ(h.Long3, -7);
    EXPECT_TRUE(same(h.Sum1, money(-1)));
    EXPECT_TRUE(same(h.Date2, day(1999, 12, 31)));
    EXPECT_EQ(h.GUID, guid);
    EXPECT_EQ(h.FolderID, kFolder);
    EXPECT_EQ(h.InBinder, 0);
    // Values never set come back empty, not as zeros.
    EXPECT_EQ(h.Sum2.vt, VT_EMPTY);
    EXPECT_EQ(h.Date1.vt, VT_EMPTY);
    EXPECT_TRUE(h.Tag.isEmpty());
    EXPECT_EQ(h.StateID, 0);

    ASSERT_EQ(loaded.rows.size(), 60u);
    // In list and row order: the transaction of list 2 comes last.
    const TRANSACTION_INFO& last = loaded.rows.back();
    EXPECT_EQ(last.ID, op.Trans[1].ID == 0 ? last.ID : op.Trans[1].ID);
    EXPECT_EQ(last.ListIndex, 2);
    EXPECT_EQ(last.OperationID, id);
    EXPECT_EQ(last.AgToID, kAgent);
    EXPECT_EQ(last.AgFromID, kOtherAgent);
    EXPECT_EQ(last.EntID, kEntity);
    EXPECT_EQ(last.UnitID, kUnit);
    EXPECT_EQ(last.SeriesID, kSeries);
    EXPECT_EQ(last.AgToBankAccID, kBankAccount);
    EXPECT_TRUE(same(last.Qty, money(15000)));
    EXPECT_TRUE(same(last.Price, money(33333)));
    EXPECT_TRUE(same(last.Date, day(2026, 3, 16)));
    EXPECT_EQ(last.Tag.toQString(), QStringLiteral("метка"));
    EXPECT_TRUE(last.HasCurrency);
    for (size_t i = 0; i + 1 < loaded.rows.size(); ++i) {
        const TRANSACTION_INFO& t = loaded.rows[i];
        const int row = i == 0 ? 0 : int(i) + 1; // row 1 moved to list 2
        EXPECT_EQ(t.RowIndex, row);
        EXPECT_TRUE(same(t.Sum, money(10000 * (row + 1) + row))) << row;
        EXPECT_EQ(t.Price.vt, VT_EMPTY); // a zero price is stored as none
        EXPECT_TRUE(same(t.Date, day(2026, 3, 15))); // a transaction without a date takes the operation's
        EXPECT_FALSE(t.HasCurrency);
    }

    Currencies cy;
    ASSERT_TRUE(cy.QueryTrans(last.ID));
    ASSERT_EQ(cy.rows.size(), 1u);
    EXPECT_EQ(cy.rows[0].CurID, kCurrency);
    EXPECT_EQ(cy.rows[0].RateKindID, kRateKind);
    EXPECT_EQ(cy.rows[0].No, 1);
    EXPECT_TRUE(same(cy.rows[0].Sum, money(5000)));
    EXPECT_EQ(cy.rows[0].Price.vt, VT_EMPTY);
    EXPECT_TRUE(same(cy.rows[0].Rate, money(912345)));

    const QString tr = QString::number(last.ID);
    EXPECT_EQ(scalar("SELECT msc_id * 10 + tm_no FROM trans_misc WHERE tr_id = " + tr).toInt(), kMiscItem3 * 10 + 3);
    EXPECT_EQ(scalar("SELECT v_text FROM trans_params WHERE vn_id = 951 AND tr_id = " + tr).toString(), "текст");
    EXPECT_EQ(scalar("SELECT v_int FROM trans_params WHERE vn_id = 952 AND tr_id = " + tr).toInt(), 42);
    EXPECT_EQ(scalar("SELECT tt_sign FROM trans_taxes WHERE tax_id = 77 AND tr_id = " + tr).toInt(), -1);
    EXPECT_TRUE(scalar("SELECT tt_addr2 FROM trans_taxes WHERE tr_id = " + tr).isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transactions WHERE tr_done <> 2").toInt(), 0);
}

TEST_P(OperationsTest, StoredOperationChangesDeletesAndAddsTransactions)
{
    OPERATION_SAVE_INFO op = newOperation(12);
    op.DoneState = osNotDone;
    op.Trans[0].Misc.push_back({0, kMiscItem, 1});
    op.Trans[0].Params.push_back({952, COleVariant(LONG(5)), false});
    const long id = save(op);
    Loaded first;
    ASSERT_TRUE(first.LoadOne(id));
    ASSERT_EQ(first.rows.size(), 12u);

    OPERATION_SAVE_INFO change;
    static_cast<SHORT_OPERATION_INFO&>(change) = first.headers[0];
    change.DoneState = osDone;
    change.Name = QStringLiteral("Исправлено");
    change.Date = day(2026, 3, 20);
    change.ChangeFlags = ocName | ocDate;
    for (int i = 3; i < 12; ++i) // nine ids: two groups of seven
        change.DeletedTrans.push_back(first.rows[size_t(i)].ID);
    TRANSACTION_INFO kept = first.rows[0];
    kept.Sum = money(0); // a zero sum of a transaction stays a zero
    kept.AccCrID = kBank;
    kept.ChangeFlags = tcSum | tcAccCr;
    kept.Misc.push_back({0, 0, 1}); // the analytic cleared
    kept.Params.push_back({952, COleVariant(QString()), false}); // the value removed
    change.Trans.push_back(kept);
    TRANSACTION_INFO added = transaction(5, 77);
    change.Trans.push_back(added);
    ASSERT_EQ(save(change), id);

    Loaded second;
    ASSERT_TRUE(second.LoadOne(id));
    EXPECT_EQ(second.headers[0].Name.toQString(), QStringLiteral("Исправлено"));
    EXPECT_EQ(second.headers[0].DoneState, osDone);
    ASSERT_EQ(second.rows.size(), 4u);
    EXPECT_EQ(second.rows[0].ID, kept.ID);
    EXPECT_TRUE(same(second.rows[0].Sum, money(0)));
    EXPECT_EQ(second.rows[0].AccCrID, kBank);
    EXPECT_EQ(second.rows[3].RowIndex, 5);
    EXPECT_EQ(count("trans_misc"), 0);
    EXPECT_EQ(count("trans_params"), 0);
    // The transactions not sent again took the operation's new state too.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transactions WHERE tr_done = 2").toInt(), 4);
}

// Every state a live document may have comes back as it was saved, its transactions with it; an
// incomplete document (a transaction without its credit account) stays incomplete.
TEST_P(OperationsTest, EveryDoneStateRoundTrips)
{
    OPERATION_SAVE_INFO op = newOperation(2);
    op.Trans[1].AccCrID = 0;
    op.DoneState = osIncomplete;
    const long id = save(op);
    for (short state : {osIncomplete, osNotDone, osDone, osIncomplete}) {
        Loaded loaded;
        ASSERT_TRUE(loaded.LoadOne(id));
        OPERATION_SAVE_INFO change;
        static_cast<SHORT_OPERATION_INFO&>(change) = loaded.headers[0];
        change.DoneState = state;
        ASSERT_EQ(save(change), id) << state;
        Loaded back;
        ASSERT_TRUE(back.LoadOne(id));
        EXPECT_EQ(back.headers[0].DoneState, state);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transactions WHERE tr_done = " + QString::number(state)).toInt(), 2)
            << state;
    }
    OPERATION_SAVE_INFO wrong = newOperation(1);
    wrong.DoneState = 3;
    EXPECT_FALSE(DB_Operation_Save(wrong));
    EXPECT_EQ(count("operations"), 1);
}

TEST_P(OperationsTest, LoadSevenDeliversEveryHeaderBeforeTheTransactions)
{
    std::vector<long> ids;
    for (int n : {2, 0, 3}) {
        OPERATION_SAVE_INFO op = newOperation(n);
        ids.push_back(save(op));
    }
    const long seven[7] = {ids[2], 0, ids[0], 999999, ids[1], 0, 0};
    Loaded loaded;
    ASSERT_TRUE(loaded.LoadSeven(seven));
    ASSERT_EQ(loaded.headers.size(), 3u);
    ASSERT_EQ(loaded.rows.size(), 5u);
    for (const TRANSACTION_INFO& t : loaded.rows)
        EXPECT_TRUE(t.OperationID == ids[0] || t.OperationID == ids[2]);

    Loaded none;
    ASSERT_TRUE(none.LoadOne(999999));
    EXPECT_TRUE(none.headers.empty());
    EXPECT_TRUE(none.rows.empty());
}

// A failure in a later step leaves nothing in the book and puts back what the save had written
// into the caller's record.
TEST_P(OperationsTest, FailureInALaterStepRollsBackAndRestoresTheRecord)
{
    OPERATION_SAVE_INFO op = newOperation(3);
    op.Trans[0].OperationID = 0;
    op.Trans[1].OperationID = 0;
    op.Trans[2].AccDbID = 4242; // no such account
    EXPECT_FALSE(DB_Operation_Save(op));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].text.contains(QStringLiteral("4242"))) << messages_[0].text.toStdString();
    EXPECT_EQ(op.ID, 0);
    for (const TRANSACTION_INFO& t : op.Trans)
        EXPECT_EQ(t.OperationID, 0);
    EXPECT_EQ(count("operations"), 0);
    EXPECT_EQ(count("transactions"), 0);

    // Saved again once mended, it is one new operation with the ids of its own rows.
    messages_.clear();
    op.Trans[2].AccDbID = kCash;
    const long id = save(op);
    EXPECT_EQ(count("operations"), 1);
    for (const TRANSACTION_INFO& t : op.Trans)
        EXPECT_EQ(t.OperationID, id);
}

// An import saves many operations in one transaction of its own: a save that fails inside it
// takes back only its own work, all of it (the operation, its transactions with every kind of
// row, its line of the change log) wherever it fails, and leaves the import going.
TEST_P(OperationsTest, SavesJoinTheCallersTransaction)
{
    if (throughServer())
        GTEST_SKIP() << "reads and changes the book with SQL inside the caller's transaction";
    exec("UPDATE sys_params SET text_value = 'ON' WHERE name = 'LOGDOC'");
    // Three transactions with a row of every kind; the last one fails where the case says.
    auto rich = [] {
        OPERATION_SAVE_INFO op = newOperation(3);
        for (TRANSACTION_INFO& t : op.Trans) {
            t.Misc.push_back({0, kMiscItem, 1});
            t.Curs.push_back({0, kCurrency, kRateKind, 1, money(5000), money(0), money(912345)});
            t.Params.push_back({952, COleVariant(LONG(42)), false});
            t.Taxes.push_back({0, 77, -1, QStringLiteral("A1"), QString()});
        }
        return op;
    };
    OPERATION_SAVE_INFO stored = rich();
    const long storedId = save(stored);
    const char* const tables[] = {"operations",   "transactions", "trans_misc", "trans_curs",
                                  "trans_params", "trans_taxes",  "change_log"};
    // Counted inside the import's transaction, on its own connection.
    CPSession ps;
    zdb::Connection& conn = ps.GetSession().connection();
    auto counts = [&] {
        std::vector<qint64> n;
        for (const char* table : tables) {
            zdb::Statement q = conn.scriptStatement(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
            q.run({});
            n.push_back(q.next() ? q.integer(0) : -1);
        }
        return n;
    };

    struct Case {
        const char* name;
        std::function<void(OPERATION_SAVE_INFO&)> change;
    };
    const Case cases[] = {
        {"header", [](OPERATION_SAVE_INFO& op) { op.NewFolderID = 4040; }},
        {"transaction", [](OPERATION_SAVE_INFO& op) { op.Trans[2].EntID = 9999; }},
        {"analytics row", [](OPERATION_SAVE_INFO& op) { op.Trans[2].Misc[0].ID = 123456; }},
        {"currency row", [](OPERATION_SAVE_INFO& op) { op.Trans[2].Curs[0].CurID = 5555; }},
        {"parameter row", [](OPERATION_SAVE_INFO& op) { op.Trans[2].Params[0].ParamID = 4444; }},
        {"tax row", [](OPERATION_SAVE_INFO& op) { op.Trans[2].Taxes[0].TaxID = 0; }},
        {"stored operation",
         [&](OPERATION_SAVE_INFO& op) {
             op = stored;
             op.Name = QStringLiteral("Изменено");
             op.Trans[1].Sum = money(1);
             op.Trans.push_back(transaction(3, 5));
             op.Trans.back().AccDbID = 4242;
         }},
    };
    CIDataSource* ds = extGetIDataSource();
    ASSERT_TRUE(ds->BeginTransaction());
    OPERATION_SAVE_INFO first = rich();
    save(first);
    for (const Case& c : cases) {
        const std::vector<qint64> before = counts();
        OPERATION_SAVE_INFO bad = rich();
        c.change(bad);
        messages_.clear();
        EXPECT_FALSE(DB_Operation_Save(bad)) << c.name;
        EXPECT_EQ(messages_.size(), 1u) << c.name;
        EXPECT_EQ(counts(), before) << c.name;
        messages_.clear();
        OPERATION_SAVE_INFO after = rich();
        save(after);
    }
    ASSERT_TRUE(ds->CommitTransaction());
    EXPECT_EQ(count("operations"), 2 + long(std::size(cases)));
    EXPECT_EQ(count("transactions"), 3 * (2 + long(std::size(cases))));
    EXPECT_EQ(count("change_log"), 2 + long(std::size(cases)));
    EXPECT_EQ(scalar("SELECT op_name FROM operations WHERE op_id = " + QString::number(storedId)).toString(),
              QStringLiteral("Продажа"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transactions WHERE tr_sum = 10000").toInt(), 2 + int(std::size(cases)));

    ASSERT_TRUE(ds->BeginTransaction());
    OPERATION_SAVE_INFO dropped = newOperation(1);
    save(dropped);
    ASSERT_TRUE(ds->Rollback());
    EXPECT_EQ(count("operations"), 2 + long(std::size(cases)));
}

// An import looks up the open period and the elements it refers to once, not for every document:
// a change made inside its transaction, or work taken back by a savepoint, is still seen by the
// very next save.
TEST_P(OperationsTest, AnImportSeesWhatChangesInsideIt)
{
    if (throughServer())
        GTEST_SKIP() << "reads and changes the book with SQL inside the caller's transaction";
    CIDataSource* ds = extGetIDataSource();
    ASSERT_TRUE(ds->BeginTransaction());
    CPSession ps;
    zdb::Connection& conn = ps.GetSession().connection();
    auto withUnit = [](long unit) {
        OPERATION_SAVE_INFO op = newOperation(2); // dated 15.03.2026
        op.Trans[1].UnitID = unit;
        return op;
    };
    struct Case {
        const char* name;
        const char* change; // made after a save that looked everything up
        long unit; // of the next save
        const char* needle; // of its refusal
        const char* undo;
    };
    const Case cases[] = {
        {"period closed", "INSERT INTO sys_params (name, date_value) VALUES ('START_DATE', 46204)", kUnit, "01.07.2026",
         "DELETE FROM sys_params WHERE name = 'START_DATE'"},
        {"unit deleted", "DELETE FROM units WHERE unit_id = 711", kUnit, "unit 711",
         "INSERT INTO units (unit_id, unit_short, unit_guid) VALUES (711, 'шт', '{00000000-0000-0000-0000-000000000711}')"},
        {"unit added and taken back",
         "SAVEPOINT outer_work; INSERT INTO units (unit_id, unit_short, unit_guid) VALUES (712, 'кг', '{U712}')", 712,
         "unit 712", "RELEASE SAVEPOINT outer_work"},
    };
    for (const Case& c : cases) {
        OPERATION_SAVE_INFO before = withUnit(c.unit);
        if (c.unit == 712) {
            conn.execDirect(QString::fromUtf8(c.change));
            save(before);
            conn.execDirect(QStringLiteral("ROLLBACK TO SAVEPOINT outer_work"));
        } else {
            save(before);
            conn.execDirect(QString::fromUtf8(c.change));
        }
        messages_.clear();
        OPERATION_SAVE_INFO after = withUnit(c.unit);
        EXPECT_FALSE(DB_Operation_Save(after)) << c.name;
        ASSERT_EQ(messages_.size(), 1u) << c.name;
        EXPECT_TRUE(messages_[0].text.contains(QLatin1String(c.needle)))
            << c.name << ": " << messages_[0].text.toStdString();
        messages_.clear();
        conn.execDirect(QString::fromUtf8(c.undo));
        OPERATION_SAVE_INFO again = withUnit(kUnit);
        save(again);
    }
    ASSERT_TRUE(ds->CommitTransaction());
    EXPECT_EQ(count("operations"), 5);
}

// Another user saves the operation between this program's load and its save: the save is
// refused with the message that says so, on the book's one session and on pooled sessions alike,
// nothing of it is written, and the record keeps what the user entered; loaded afresh, it saves.
TEST_P(OperationsTest, ASaveOfAnOperationAnotherUserSavedMeanwhileIsRefused)
{
    for (const bool pooled : {false, true}) {
        SCOPED_TRACE(pooled ? "pooled sessions" : "one session");
        if (pooled)
            extGetIDataSource()->SetConnectionPool();
        OPERATION_SAVE_INFO stored = newOperation(2);
        const long id = save(stored);
        Loaded mine;
        ASSERT_TRUE(mine.LoadOne(id));

        // The other user loads the operation on a connection of its own and saves a new name.
        auto other = db_->connect();
        const auto nameOf = [&] {
            zdb::Statement q = other->statement("SELECT op_name FROM operations WHERE op_id = ?");
            q.run({int(id)});
            return q.next() ? q.text(0) : QString();
        };
        zdbtest::callProcedure(*other, "bp_operation_load", {int(id)});
        QVariantList header(30);
        header[0] = int(id);
        header[1] = 46096.0; // the fixture's day
        header[3] = QStringLiteral("Чужое");
        header[6] = 2;
        zdbtest::callProcedure(*other, "bp_operation_update", header);

        OPERATION_SAVE_INFO change;
        static_cast<SHORT_OPERATION_INFO&>(change) = mine.headers[0];
        change.Name = QStringLiteral("Моё");
        change.ChangeFlags = ocName;
        messages_.clear();
        EXPECT_FALSE(DB_Operation_Save(change));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, DbLoadString(IDS_DB_CHANGED_BY_ANOTHER));
        EXPECT_TRUE(messages_[0].text.contains(QStringLiteral("изменён другим пользователем")));
        EXPECT_EQ(change.ID, id);
        EXPECT_EQ(change.Name.toQString(), QStringLiteral("Моё"));
        EXPECT_EQ(nameOf(), QStringLiteral("Чужое"));
        messages_.clear(); // seen

        Loaded again;
        ASSERT_TRUE(again.LoadOne(id));
        EXPECT_TRUE(DB_Operation_Save(change));
        EXPECT_EQ(nameOf(), QStringLiteral("Моё"));
    }
}

// Another user changes a loaded document without saving it whole: renames it from the document
// list, saves its properties or status, links it, gives it an owner or an extended text, moves it,
// or writes one of its rows. This program's copy is stale: its save is refused with the message two
// editors get, and the other's change stands. The program's own change of the document (its status
// set from the list) leaves its copy current.
TEST_P(OperationsTest, AnyChangeOfADocumentMakesAnotherUsersLoadedCopyStale)
{
    OPERATION_SAVE_INFO first = newOperation(1);
    const long linked = save(first);
    struct Case {
        const char* procedure;
        std::function<QVariantList(int id, int row)> args;
        const char* readBack; // what the change wrote, by the document's id
        const char* written;
    };
    const Case cases[] = {
        {"bp_document_rename",
         [](int id, int) {
             return QVariantList{id, "Борис"};
         },
         "SELECT op_name FROM operations WHERE op_id = ?", "Борис"},
        {"bp_opprop_save",
         [](int id, int) {
             return QVariantList{id, "Имя", "Метка", "Заметка Бориса", 0x4};
         },
         "SELECT op_memo FROM operations WHERE op_id = ?", "Заметка Бориса"},
        {"bp_operation_setxstatus",
         [](int id, int) {
             return QVariantList{id, "Опл"};
         },
         "SELECT op_xstatus FROM operations WHERE op_id = ?", "Опл"},
        {"bp_operation_link",
         [&](int id, int) {
             return QVariantList{id, int(linked)};
         },
         "SELECT op_link FROM operations WHERE op_id = ?", nullptr},
        {"bp_operation_setowner",
         [](int id, int) {
             return QVariantList{id, int(kAgent)};
         },
         "SELECT op_company FROM operations WHERE op_id = ?", "601"},
        {"bp_operation_saveextext",
         [](int id, int) {
             return QVariantList{id, "Текст Бориса"};
         },
         "SELECT ext_text FROM op_extexts WHERE op_id = ?", "Текст Бориса"},
        {"bp_operation_move",
         [](int id, int) {
             return QVariantList{id, int(kOtherFolder)};
         },
         "SELECT op_folder FROM operations WHERE op_id = ?", "1002"},
        {"bp_trans_misc",
         [](int, int row) {
             return QVariantList{0, row, int(kMiscItem3), 3};
         },
         "SELECT count(*) FROM trans_misc m JOIN transactions t ON t.tr_id = m.tr_id WHERE t.op_id = ? AND tm_no = 3",
         "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        OPERATION_SAVE_INFO stored = newOperation(2);
        const long id = save(stored);
        Loaded mine;
        ASSERT_TRUE(mine.LoadOne(id));

        auto other = db_->connect();
        zdbtest::callProcedure(*other, c.procedure, c.args(int(id), int(mine.rows.at(0).ID)));
        zdb::Statement q = other->scriptStatement(QString::fromUtf8(c.readBack));
        q.run({int(id)});
        ASSERT_TRUE(q.next());
        const QString written = c.written ? QString::fromUtf8(c.written) : QString::number(linked);

        OPERATION_SAVE_INFO change;
        static_cast<SHORT_OPERATION_INFO&>(change) = mine.headers[0];
        change.Name = QStringLiteral("Анна");
        change.ChangeFlags = ocName;
        messages_.clear();
        EXPECT_FALSE(DB_Operation_Save(change));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, DbLoadString(IDS_DB_CHANGED_BY_ANOTHER));
        zdb::Statement after = other->scriptStatement(QString::fromUtf8(c.readBack));
        after.run({int(id)});
        ASSERT_TRUE(after.next());
        EXPECT_EQ(after.text(0), written);
        messages_.clear();

        // The program's own change from the list does not make its loaded copy stale.
        Loaded again;
        ASSERT_TRUE(again.LoadOne(id));
        EXPECT_TRUE(SHORT_OPERATION_INFO::DB_SetXStatus(id, QStringLiteral("Нов")));
        EXPECT_TRUE(DB_Operation_Save(change));
        EXPECT_TRUE(messages_.empty());
    }
}

TEST_P(OperationsTest, RefusedSavesSayWhyAndWriteNothing)
{
    OPERATION_SAVE_INFO stored = newOperation(2);
    const long id = save(stored);
    const long rows = count("transactions");

    struct Case {
        const char* name;
        std::function<void(OPERATION_SAVE_INFO&)> change;
        const char* needle;
    };
    const Case cases[] = {
        {"unknown credit account", [](OPERATION_SAVE_INFO& op) { op.Trans[0].AccCrID = 31337; }, "31337"},
        {"chart as an account", [](OPERATION_SAVE_INFO& op) { op.Trans[0].AccDbID = kChart; }, "509"},
        {"unknown agent", [](OPERATION_SAVE_INFO& op) { op.Trans[0].AgToID = 777; }, "777"},
        {"no date", [](OPERATION_SAVE_INFO& op) { op.Date = COleVariant(); }, "date"},
        {"unknown folder", [](OPERATION_SAVE_INFO& op) { op.NewFolderID = 4040; }, "4040"},
        {"closed period", [](OPERATION_SAVE_INFO& op) { op.Date = day(2025, 12, 31); }, "01.01.2026"},
        {"transaction in a closed period", [](OPERATION_SAVE_INFO& op) { op.Trans[1].Date = day(2027, 1, 1); },
         "31.12.2026"},
        {"unknown currency",
         [](OPERATION_SAVE_INFO& op) {
             op.Trans[1].Curs.push_back({0, 5555, 0, 1, money(1), {}, {}});
         },
         "5555"},
        {"stored operation removed by another user", [&](OPERATION_SAVE_INFO& op) { op.ID = id + 100; }, "another user"},
        {"stored transaction of another operation",
         [&](OPERATION_SAVE_INFO& op) {
             op.ID = id;
             op.Trans[0].ID = 987654;
         },
         "987654"},
    };
    exec("INSERT INTO sys_params (name, date_value) VALUES ('START_DATE', 46023), ('END_DATE', 46387)"); // 2026
    for (const Case& c : cases) {
        messages_.clear();
        OPERATION_SAVE_INFO op = newOperation(2);
        c.change(op);
        const long given = op.ID;
        EXPECT_FALSE(DB_Operation_Save(op)) << c.name;
        ASSERT_EQ(messages_.size(), 1u) << c.name;
        EXPECT_TRUE(messages_[0].text.contains(QLatin1String(c.needle)))
            << c.name << ": " << messages_[0].text.toStdString();
        EXPECT_EQ(op.ID, given) << c.name;
        EXPECT_EQ(count("operations"), 1) << c.name;
        EXPECT_EQ(count("transactions"), rows) << c.name;
    }
}

ZDB_BOTH_ENGINES(OperationsTest);

} // namespace
