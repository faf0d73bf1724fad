#pragma once
// The data set of the report wizard: the transactions the user's choice selects, with the
// analytics and documents a wizard report groups by. The report library sets the request
// members and overrides Next. With MergeSubs the sub-accounts of AccountID arrive as AccountID
// itself in Account1 and Account2.

#include "data/session/conventions.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"

#include <QString>

struct NREPWIZ_ITEM {
    long Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0, Long5 = 0, Long6 = 0, Long7 = 0, Long8 = 0;
    COleDateTime Date;
    QString Text1, Text2, Text3, Text4;
    COleCurrency Sum1, Sum2, Sum3, Sum4;
    long Account1 = 0;
    long Account2 = 0;
};

class CNRepWizardQuery {
public:
    long Long1 = 0; // an agent, 0 any
    bool Flag1 = false; // drafts too
    bool MergeSubs = false;
    bool Flag2 = false;
    COleDateTime DateFrom;
    COleDateTime DateTo;
    long Long2 = 0; // a corresponding account, 0 any
    long AccountID = 0; // the account (0: every transaction of the company)
    long Long3 = 0; // a currency whose amount the rows carry, 0 none
    long Long4 = 0; // a misc item, 0 any
    long Long5 = -1; // an entity, -1 any, 0 none
    long Long6 = 0; // a folder, 0 any
    long CompanyID;
    long Long7 = 0;
    bool SubsLoaded = false;
    CSet<long> Subs;

    CNRepWizardQuery();
    virtual ~CNRepWizardQuery() = default;
    // Does nothing: an object that does not override it fetches and discards the rows.
    virtual void Next(NREPWIZ_ITEM& item);
    bool QueryAll();

private:
    void mergeSubs(NREPWIZ_ITEM& item);
    long subsOf_ = 0; // the account whose sub-accounts Subs holds
};
