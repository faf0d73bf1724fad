#pragma once
// The GUID of an element as the reference tables store it: braced upper-case text.

#include <QString>
#include <QUuid>
#include <QVariant>

namespace zdb {

// The stored form of a GUID argument; empty when it is not a GUID.
inline QString storedGuid(const QVariant& v)
{
    const QUuid u(v.toString());
    return u.isNull() ? QString() : u.toString(QUuid::WithBraces).toUpper();
}

inline QString newStoredGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

} // namespace zdb
