#pragma once
// The totals that HTML pages built by scripts read and write through an operations collection:
// sums of transactions against the account whose code is "00", keyed by the operations' tags.

#include "platform/core/olevariant.h"

#include <QHash>
#include <QString>

#include <vector>

class CHtmlValues {
public:
    // Reads the collection's operations (seven per query) and maps each tag to its operation;
    // once per collection: later changes of tags are not seen.
    void Prepare(const std::vector<long>& ids);
    COleVariant Get(const std::vector<long>& ids, const QString& kind, const QString& args);
    void Set(const QString& kind, const QString& args, const COleVariant& value);

private:
    QHash<QString, long> m_byTag;
    bool m_prepared = false;
};
