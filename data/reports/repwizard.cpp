/*
 * Fetches the wizard's transactions through one procedure call and passes each row to the virtual
 * Next. When MergeSubs is set, a row first goes through mergeSubs, which replaces sub-accounts by
 * AccountID using a set loaded on the first such row and kept in the object for later queries.
 */
#include "data/reports/repwizard.h"

#include "data/reference/accounts.h"
#include "data/reports/repquery.h"

using namespace repquery;

// The company is taken once, at construction; a caller may put another id in CompanyID before
// QueryAll.
CNRepWizardQuery::CNRepWizardQuery() : DateFrom(0.0), DateTo(0.0), CompanyID(myCompany()) {}

void CNRepWizardQuery::Next(NREPWIZ_ITEM&) {}

void CNRepWizardQuery::mergeSubs(NREPWIZ_ITEM& item)
{
    // The set follows the account: it is loaded again when AccountID has changed since, and
    // after a load that failed, so that the merge never works from another account's set or
    // stays off for good because of one failure.
    if (!SubsLoaded || subsOf_ != AccountID) {
        // Emptied first, so that the former account's members do not mix with the new ones.
        Subs.RemoveAll();
        SubsLoaded = SHORT_ACCOUNT_INFO::DB_LoadSub(AccountID, Subs);
        subsOf_ = AccountID;
    }
    if (Subs.GetCount() <= 1)
        return;
    // The two sides are tested separately: with AccountID 160 and 161 and 162 in the set, a
    // transfer between 161 and 162 becomes 160 on both sides.
    if (Subs.Lookup(item.Account1))
        item.Account1 = AccountID;
    if (Subs.Lookup(item.Account2))
        item.Account2 = AccountID;
}

bool CNRepWizardQuery::QueryAll()
{
    NREPWIZ_ITEM item;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_rep_wiz3} ?,?,?,?,?,?,?,?,?,?,?,?,?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(Long1));
            cmd.SetI4(2, qint32(Long5));
            cmd.SetI4(3, qint32(Long4));
            cmd.SetI4(4, qint32(AccountID));
            cmd.SetI4(5, qint32(Long2));
            setDate(cmd, 6, DateFrom);
            setDate(cmd, 7, DateTo);
            cmd.SetI2(8, Flag1 ? 1 : 0);
            cmd.SetI2(9, MergeSubs ? 1 : 0);
            cmd.SetI2(10, Flag2 ? 1 : 0);
            cmd.SetI4(11, qint32(Long3));
            cmd.SetI4(12, qint32(Long6));
            cmd.SetI4(13, qint32(CompanyID));
            cmd.SetI4(14, qint32(Long7));
        },
        [&](const oledb::Rowset& rs) {
            // dateOf would mark a NULL date invalid; here it becomes a valid date of 0 instead.
            item.Date = rs.GetStatus(1) == oledb::DBSTATUS_S_OK ? dateOf(rs, 1) : COleDateTime(0.0);
            long* longs[] = {&item.Long1, &item.Long2, &item.Long3, &item.Long4,
                             &item.Long5, &item.Long6, &item.Long7, &item.Long8};
            for (int i = 0; i < 8; ++i)
                *longs[i] = rs.GetI4(2 + i);
            item.Text1 = rs.GetWStr(10, 512);
            item.Text2 = rs.GetWStr(11, 512);
            item.Text3 = rs.GetWStr(12, 512);
            item.Text4 = rs.GetWStr(13, 512);
            item.Account1 = rs.GetI4(14);
            item.Account2 = rs.GetI4(15);
            item.Sum1 = moneyOrZero(rs, 16);
            // Columns 17 and 18 go to Sum3 and Sum2, not in the order of the member numbers.
            item.Sum3 = moneyOrZero(rs, 17);
            item.Sum2 = moneyOrZero(rs, 18);
            item.Sum4 = moneyOrZero(rs, 19);
            if (MergeSubs)
                mergeSubs(item);
            Next(item);
        });
}
