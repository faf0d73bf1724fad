// The payroll's report wizard query.

#include "data/payroll/repwizard.h"

#include "data/payroll/payrollframe.h"
#include "data/session/record.h"
#include "database/payroll/records.h"

namespace {

// The row as fetched: the names into fixed fields and the amount as a VARIANT, then converted.
struct WizardRow {
    // These members keep the names used by REPWIZ_ITEM, so the copy in Query1ID pairs equal names.
    long Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0, Long5 = 0, Long6 = 0, Long7 = 0, Long8 = 0;
    long Long15 = 0, Long16 = 0, Long17 = 0;
    WStrField<512> String1, String2;
    COleVariant Sum1;
};
DB_RECORD_READER(readWizardRow, WizardRow, ZDB_PREP_WIZARD_RECORD)

} // namespace

bool CPRepWizardQuery::Query1ID()
{
    WizardRow row;
    // One item serves all rows. The fields not assigned below, such as Long9, String3 and Sum2,
    // therefore keep their constructed values throughout.
    REPWIZ_ITEM item;
    // The braces follow the markers, not the numbering of the inputs: with Long1 10, Long5 12 and
    // Flag1 set, the call starts with 10, 12, 1, and Flag2 comes last.
    return PayrollRunReport(QStringLiteral(" {call pp_rep_wiz1} ?,?,?,?,?,?,?,?,?,?"),
                            {Long1, Long5, Flag1 ? 1L : 0L, Long2, Long3, Long4, Long6, Long7, Long8, Flag2 ? 1L : 0L},
                            row, readWizardRow, [&](WizardRow* r) {
                                item.Long1 = r->Long1, item.Long2 = r->Long2, item.Long3 = r->Long3;
                                item.Long4 = r->Long4, item.Long5 = r->Long5, item.Long6 = r->Long6;
                                item.Long15 = r->Long15, item.Long16 = r->Long16;
                                item.Sum1 = COleCurrency(r->Sum1); // NULL, cleared, is a valid zero
                                item.String1 = r->String1.toQString();
                                item.String2 = r->String2.toQString();
                                item.Long7 = r->Long7, item.Long8 = r->Long8, item.Long17 = r->Long17;
                                // The next row overwrites the item, so an override of Next must
                                // copy what it keeps.
                                Next(item);
                            });
}
