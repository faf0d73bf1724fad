/*
 * Fills a freshly opened test book with a small linked set of reference rows and builds sale
 * operations that point at them. SetUp runs before each test and inserts the rows under fixed ids,
 * which the enum in the header repeats, so an id changed here must change there too. A test then
 * takes an operation from newOperation, stores it through save and checks the tables with count.
 */
#include "data/operations/tests/opfixture.h"

#include "data/operations/operations.h"

void OperationFixture::SetUp()
{
    DbFixture::SetUp();
    // A skip in the base SetUp ends only that function, so without this return the inserts would
    // run with no book behind them.
    if (IsSkipped())
        return;
    exec("INSERT INTO accounts (acc_id, acc_type, acc_name, acc_code, acc_guid) VALUES "
         "(509, -1, 'План', '', '{00000000-0000-0000-0000-000000000509}'), "
         "(501, 1, 'Касса', '50', '{00000000-0000-0000-0000-000000000501}'), "
         "(502, 1, 'Банк', '51', '{00000000-0000-0000-0000-000000000502}'), "
         "(503, 1, 'Продажи', '90', '{00000000-0000-0000-0000-000000000503}')");
    exec("INSERT INTO agents (ag_id, ag_type, ag_name, ag_guid) VALUES "
         "(601, 1, 'Покупатель', '{00000000-0000-0000-0000-000000000601}'), "
         "(602, 1, 'Поставщик', '{00000000-0000-0000-0000-000000000602}')");
    exec("INSERT INTO units (unit_id, unit_short, unit_guid) VALUES (711, 'шт', '{00000000-0000-0000-0000-000000000711}')");
    // Rows go in after those they refer to: unit 711 before entity 701, that before series 721,
    // and agent 601 and bank 1 before bank account 731.
    exec("INSERT INTO entities (ent_id, ent_type, ent_name, ent_unit, ent_guid) VALUES "
         "(701, 2, 'Товар', 711, '{00000000-0000-0000-0000-000000000701}')");
    exec("INSERT INTO series (ser_id, ent_id, ser_name) VALUES (721, 701, 'Партия')");
    exec("INSERT INTO banks (bank_id, bank_code, bank_name) VALUES (1, '044525', 'Банк')");
    exec("INSERT INTO bank_accounts (ba_id, ag_id, bank_id, ba_no, ba_order) VALUES (731, 601, 1, '40702', 1)");
    exec("INSERT INTO currencies (cur_id, cur_short) VALUES (801, 'USD')");
    exec("INSERT INTO rate_kinds (rk_id, rk_name) VALUES (811, 'ЦБ')");
    exec("INSERT INTO misc_items (msc_id, msc_type, msc_no, msc_name, msc_guid) VALUES "
         "(901, 1, 1, 'Статья', '{00000000-0000-0000-0000-000000000901}'), "
         "(902, 1, 3, 'Проект', '{00000000-0000-0000-0000-000000000902}'), "
         "(911, -1, 1, 'Статьи', '{00000000-0000-0000-0000-000000000911}'), "
         "(913, -1, 3, 'Проекты', '{00000000-0000-0000-0000-000000000913}')");
    exec("INSERT INTO value_names (vn_id, vn_class, vn_kind, vn_subtype, vn_name, vn_type) VALUES "
         "(951, 2, 9, 0, 'Параметр', 8), (952, 2, 9, 0, 'Число', 3), (953, 2, 9, 0, 'Дата', 7)");
    exec("INSERT INTO folders (fld_id, fld_name) VALUES (1001, 'Документы'), (1002, 'Архив')");
    exec("INSERT INTO tax_reports (tr_id, tr_name) VALUES (77, 'НДС')");
    // A fatal failure in SetUp keeps gtest from running the test body.
    ASSERT_TRUE(opened());
}

OPERATION_SAVE_INFO OperationFixture::newOperation(int count, const COleVariant& date)
{
    OPERATION_SAVE_INFO op;
    op.Date = date;
    op.DoneState = osDone;
    op.Name = QStringLiteral("Продажа");
    op.NewFolderID = kFolder;
    // Each sum differs in both its whole and its last decimal part: rows 0, 1 and 2 get 1.0000,
    // 2.0001 and 3.0002. A count of 0 gives an operation without transactions.
    for (int i = 0; i < count; ++i)
        op.Trans.push_back(transaction(i, 10000 * (i + 1) + i));
    return op;
}

TRANSACTION_INFO OperationFixture::transaction(int row, qint64 sum)
{
    TRANSACTION_INFO t;
    t.RowIndex = short(row);
    t.AccDbID = kCash;
    t.AccCrID = kSales;
    t.Sum = money(sum);
    t.Qty = money(0);
    t.FQty = money(0);
    return t;
}

long OperationFixture::save(OPERATION_SAVE_INFO& op)
{
    // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(DB_Operation_Save(op));
    // Messages left from an earlier step fail the test here too, so a test that provokes some
    // clears them before its next save.
    for (const Message& m : messages_)
        ADD_FAILURE() << m.text.toStdString();
    EXPECT_NE(op.ID, 0);
    return op.ID;
}

long OperationFixture::count(const char* table)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
}
