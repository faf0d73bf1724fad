#pragma once
// Statistics of the database, the size and clearing of the change log, and the update parameters
// (names and versions of the configurations installed in the database).

#include "platform/core/widefield.h"

#include <QString>

class CDBStatistic {
public:
    CDBStatistic();
    QString GetCounter1() const { return GetFormatted(Counter1); }
    QString GetCounter2() const { return GetFormatted(Counter2); }
    QString GetCounter3() const { return GetFormatted(Counter3); }
    QString GetCounter4() const { return GetFormatted(Counter4); }
    QString GetCounter5() const { return GetFormatted(Counter5); }

    long Counter1 = 0; // accounts
    long Counter2 = 0; // agents
    long Counter3 = 0; // operations
    long Counter4 = 0; // transactions
    long Counter5 = 0; // documents

private:
    QString GetFormatted(long value) const;
};

long DB_ProtocolSize();
bool DB_ClearProtocolNow();

struct UPDATES_PRM_INFO {
    WStrField<512> Name;
    WStrField<512> Text;
    long Index = 0;
    long Number = 0;
};

// Records the installed version of a configuration slot ("CONFIG_VERSION" and the slot digit);
// false after a reported failure.
bool DB_SetUpdateVersion(const QString& name, long version);

class DBC_UPDATES_QUERY {
public:
    virtual ~DBC_UPDATES_QUERY() = default;
    virtual void OnRow(UPDATES_PRM_INFO* row) = 0;
    bool QueryAll();
};
