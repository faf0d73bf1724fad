/*
 * Fills a fresh test database with the small book by plain inserts, then builds the totals from
 * it. Accounts and their tree come first, then agents, currencies and folders, then operations
 * with their transactions, and last the currency amounts and tax links that refer to those
 * transactions. Expected figures in the report tests are worked out from these rows, so changing
 * one affects several tests.
 */
#include "data/reports/tests/reportbook.h"

#include "database/totals.h"

void ReportBookTest::SetUp()
{
    DbFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be checked again
    // here.
    if (IsSkipped())
        return;
    ASSERT_TRUE(opened());
    exec("INSERT INTO accounts (acc_id, acc_type, acc_name, acc_code, acc_guid) VALUES "
         "(100, -1, 'План счетов', '', '{A}'), (150, 0, 'Касса', '50', '{B}'), "
         "(151, 0, 'Расчётный счёт', '51', '{C}'), (160, 2, 'Поставщики', '60', '{D}'), "
         "(161, 1, 'Авансы', '60.1', '{E}'), (162, 1, 'Расчёты', '60.2', '{F}'), "
         "(190, 2, 'Продажи', '90', '{G}')");
    // a1 holds the parent and the next columns the higher ancestors, padded with zeros: 161 has
    // 160, then 100.
    exec("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) VALUES "
         "(1, 100, 0,0,0,0,0,0,0,0), (1, 150, 100,0,0,0,0,0,0,0), (1, 151, 100,0,0,0,0,0,0,0), "
         "(1, 160, 100,0,0,0,0,0,0,0), (1, 161, 160,100,0,0,0,0,0,0), (1, 162, 160,100,0,0,0,0,0,0), "
         "(1, 190, 100,0,0,0,0,0,0,0)");
    exec("INSERT INTO agents (ag_id, ag_name, ag_guid) VALUES (10, 'ООО Ромашка', '{1}'), (11, 'ИП Лютик', '{2}')");
    exec("INSERT INTO currencies (cur_id, cur_short) VALUES (5, 'USD')");
    exec("INSERT INTO folders (fld_id, fld_name) VALUES (30, 'Банк')");
    exec("INSERT INTO operations (op_id, op_date, op_done, op_name, op_folder) VALUES "
         "(1, 46011, 2, 'Операция 1', NULL), (2, 46027, 2, 'Операция 2', 30), (3, 46032, 2, 'Операция 3', 30), "
         "(4, 46053, 2, 'Операция 4', 30), (5, 46054, 2, 'Операция 5', NULL), (6, 46037, 1, 'Операция 6', NULL), "
         "(7, 46022, 2, 'Операция 7', NULL)");
    // Sums are in ten-thousandths of a rouble (10000000 is 1000). T4 at 46053.9 lies late on 31
    // January, so a period ending on 46053 must take in that whole day to include it.
    exec("INSERT INTO transactions (tr_id, op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum, "
         "ag_to, ag_from) VALUES "
         "(1, 1, 0, 1, 46011, 2, 151, 190, 10000000, NULL, NULL), "
         "(7, 7, 0, 1, 46022, 2, 162, 151, 400000, 11, NULL), "
         "(2, 2, 0, 1, 46027, 2, 150, 151, 3000000, NULL, NULL), "
         "(3, 3, 0, 1, 46032.75, 2, 161, 151, 2000000, 10, NULL), "
         "(6, 6, 0, 1, 46037, 1, 150, 190, 9990000, NULL, NULL), "
         "(4, 4, 0, 1, 46053.9, 2, 151, 162, 500000, NULL, 11), "
         "(5, 5, 0, 1, 46054, 2, 150, 151, 700000, NULL, NULL)");
    exec("INSERT INTO trans_curs (tr_id, cur_id, tc_no, tc_sum) VALUES (1, 5, 1, 100000), (2, 5, 1, 30000)");
    exec("INSERT INTO tax_reports (tr_id, tr_name) VALUES (1, 'НДС'), (2, 'НДС к вычету'), (3, 'Налог на прибыль')");
    // T3 has a NULL sign and T4 an empty second address beside the NULL ones, so both sorts of
    // blank occur.
    exec("INSERT INTO trans_taxes (tr_id, tax_id, tt_sign, tt_addr1, tt_addr2) VALUES "
         "(1, 1, 1, 'A1', NULL), (2, 1, 1, 'A1', 'B2'), (2, 2, 1, 'C3', NULL), (3, 2, NULL, 'C3', NULL), "
         "(4, 1, -1, 'B2', ''), (6, 1, 1, 'A1', NULL), (7, 3, 1, 'A1', NULL)");
    // Written past the procedures: the totals are built as an upgrade builds them.
    zdb::totals::rebuild(*conn_);
}
