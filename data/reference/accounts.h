#pragma once
// The chart of accounts: the charts at the top of one tree, groups and accounts below them. The
// row and card records with their database operations, the display text of an account, the
// loading of accounts by id and the row source of the tree, the code table and the search.

#include "data/reference/elementhead.h"
#include "data/session/conventions.h"
#include "platform/core/guid.h"
#include "platform/core/widefield.h"

#include <QString>

struct SHORT_ACCOUNT_INFO : ELEMENT_HEAD {
    WStrField<102> Code; // for a chart, the chart's code
    WStrField<102> PlanText; // the text of the account's chart, as the book gives it
    short SaldoType = 0; // balance kind
    long PlanID = 0; // the account's chart

    // The new account's id under the parent (a chart, group or account), with its chart's id and
    // text in the out arguments; 0 on a reported failure, the out arguments then untouched. An
    // all-zero GUID lets the book make one.
    static long DB_CreateNew(long parent, short type, const QString& code, const QString& name, long& planId,
                             QString& planText, ::GUID guid);
    // The new chart's id; 0 on a reported failure.
    static long DB_CreateNewPlan(const QString& code, const QString& name, ::GUID guid);
    static bool DB_Rename(long id, const QString& name);
    // True when nothing keeps the element; failures are always reported.
    static bool DB_CanDelete(long id);
    static bool DB_Delete(long id);
    // Adds the id itself and the id of every sub-account to the set (not emptied first).
    static bool DB_LoadSub(long id, CSet<long>& set);
    // 0 at once for id 0; else 1 with the parent stored, 3 without a row, 2 after a reported failure.
    static LoadResult DB_GetParent(long id, long& parent);
    // The element's chart; 0 when none or after a failure.
    static long DB_GetPlanID(long id);
    // Whether the user's access lists let the account be seen (its own entry, its parents', its
    // chart's rule). An account whose path cannot be read is judged by its own entry alone.
    static bool IsVisible(long id);
    // The id of the element with this GUID; 0 when none.
    static long DB_GetGUID(::GUID guid);
    static bool DB_HasSub(long id);

    // The pattern with "%id", "%name", "%code", "%plan" and "%tag" replaced, in this order, by
    // the record's values.
    QString GetDrawText(const QString& pattern) const;
};

struct FULL_ACCOUNT_INFO : SHORT_ACCOUNT_INFO {
    short Flag = 0; // the card's yes/no mark
    ::GUID GUID = GUID_NULL;

    // Loads the card whose id is in ID: 0 for ID 0 (nothing called), 1 loaded, 3 no such element
    // (the record unchanged), 2 after a reported failure.
    LoadResult DB_Load();
    // Writes the card; the argument has no effect.
    bool DB_Save(bool = false);
};

// Appends one record per account that the book has for the ids (seven per execution); the array
// is not emptied first. False after a reported failure, the rows read before it kept.
bool DB_Account_LoadArray(const std::vector<long>& ids, CGArray<SHORT_ACCOUNT_INFO>& accounts);

// The accounts' row source. The application derives a class per use; the record handed to OnRow
// is the query's row buffer, valid during the call only.
class DBC_ACCOUNT_QUERY {
public:
    virtual ~DBC_ACCOUNT_QUERY() = default;
    virtual void OnRow(SHORT_ACCOUNT_INFO& row) = 0;

    // One level of the tree, hiding what the access lists hide.
    bool Query(QUERY_TREE& query);
    // The charts of accounts: the top of the tree.
    bool QueryPlans();
    // The lookup table of codes (id, code, chart, kind); no filter.
    bool QueryHash(long chart);
    // The accounts found by a pattern; no filter.
    bool QueryLike(QUERY_LIKE& query);

protected:
    DBC_ACCOUNT_QUERY() = default;
};
