#pragma once
// The account code cache: every account's code and chart, read in one query on first use and
// kept until something changes the set of codes (an account made, deleted or given a new code, a
// chart made, accounts imported) or the book closes. Codes typed by the user or given by a script
// or an import become account ids here, with a lookup instead of a query.

#include <QString>

#include <vector>

class CAccountHash {
public:
    // The account that bears the code (exact text) in the chart; plan 0 means the book's default
    // chart. A code of one account only is found whatever chart is asked, unless `strict`. Among
    // several, the first (in chart and code order) of the chart in use; none of it: 0 when
    // `strict` and a chart is in use, else the first. 0 for a code no account bears.
    static long FindByCode(const QString& code, long plan = 0, bool strict = false);
    // The type of the account of the book's default chart that bears the code, else of the
    // first that does; 0 for an unknown code.
    static short GetTypeByCode(const QString& code);
    // An account's code and chart; empty and 0 for an id the cache does not hold.
    static QString GetCode(long id);
    static long GetPlanID(long id);
    // Forgets the codes (the next lookup reads them again); the charts of ids stay known.
    static void Invalidate();
    static bool IsLoaded();
};

// An account list in its two forms, which the main window converts and edits for other libraries
// (message WM_ZEM_ACCOUNTLIST): codes separated by "," (ids separated by ";" before conversion), and ids; the
// chart the codes belong to (0: none given).
struct ACCOUNT_LIST {
    long PlanID = 0;
    QString Text;
    std::vector<long> IDs;
};
