#pragma once
// The client's half of a record declared once (database/record.h): its row reader and the binder
// of its save's arguments, made from the record's column list.
//
//   DB_RECORD_READER(readUnit, UNIT_INFO, ZDB_UNIT_RECORD)  // void readUnit(rs, row)
//   DB_RECORD_BINDER(bindUnit, UNIT_INFO, ZDB_UNIT_RECORD)  // void bindUnit(cmd, first, row)
//
// The reader takes the row's columns 1, 2 ... in the list's order; the binder sets save argument
// n at ordinal first + n - 1 (first is 2 when the command's marker 1 is its return value) under
// the column's NULL rule. Both are straight-line code: no look-up happens per value.

#include "data/session/rowquery.h"
#include "database/record.h"
#include "platform/core/guid.h"
#include "platform/core/widefield.h"

#include <type_traits>

namespace dbrecord {

enum class Null { Never, WhenEmpty };

using Kind = zdb::RecordKind;

template <Kind K, class M>
void read(const oledb::Rowset& rs, int column, M& into)
{
    if constexpr (K == Kind::Int)
        into = rs.GetI4(column);
    else if constexpr (K == Kind::Short)
        into = rs.GetI2(column);
    else if constexpr (K == Kind::UInt)
        into = rs.GetUI4(column);
    else if constexpr (K == Kind::Real)
        into = rs.GetR8(column);
    else if constexpr (K == Kind::Text)
        rs.GetWStr(column, into);
    else if constexpr (K == Kind::Guid)
        into = rs.GetGuid(column);
    else if constexpr (std::is_same_v<M, COleVariant>)
        DB_ReadVariant(rs, column, into);
    else { // a typed member (a date or an amount) takes the VARIANT column as it converts
        COleVariant value;
        DB_ReadVariant(rs, column, value);
        into = value;
    }
}

// A date or amount member as the VARIANT its parameter takes: itself, or converted (an invalid
// date or amount becoming NULL).
template <class M>
decltype(auto) asVariant(const M& value)
{
    if constexpr (std::is_base_of_v<VARIANT, M>)
        return static_cast<const VARIANT&>(value);
    else
        return COleVariant(value);
}

template <Kind K, std::size_t Width, class M>
void bind(oledb::Command& cmd, int ordinal, const M& value, Null null)
{
    const bool nullWhenEmpty = null == Null::WhenEmpty;
    if constexpr (K == Kind::Int) {
        cmd.SetI4(ordinal, qint32(value), nullWhenEmpty);
    } else if constexpr (K == Kind::Short || K == Kind::UInt) {
        if (nullWhenEmpty && value == 0)
            cmd.SetNull(ordinal);
        else if constexpr (K == Kind::Short)
            cmd.SetI2(ordinal, value);
        else
            cmd.SetUI4(ordinal, value);
    } else if constexpr (K == Kind::Real) {
        cmd.SetR8(ordinal, value);
    } else if constexpr (K == Kind::Text) {
        static_assert(M::kBytes == Width, "the declared width is the member's field size");
        cmd.SetWStr(ordinal, value, Width, nullWhenEmpty);
    } else if constexpr (K == Kind::Guid) {
        cmd.SetGuid(ordinal, value, nullWhenEmpty);
    } else if constexpr (K == Kind::Date) {
        DB_SetDateParam(cmd, ordinal, asVariant(value)); // NULL for no valid date or the date 0, whatever the rule
    } else {
        DB_SetMoneyParam(cmd, ordinal, asVariant(value), nullWhenEmpty);
    }
}

} // namespace dbrecord

#define DB_RECORD_READ_(column, kind, member, width, null, arg, ...)                                                   \
    ::dbrecord::read<::dbrecord::Kind::kind>(rs, ++at, row.member);
#define DB_RECORD_BIND_(column, kind, member, width, null, arg, ...)                                                   \
    if constexpr ((arg) > 0)                                                                                           \
        ::dbrecord::bind<::dbrecord::Kind::kind, width>(cmd, first + (arg)-1, row.member, ::dbrecord::Null::null);

#define DB_RECORD_READER(name, Type, LIST)                                                                             \
    [[maybe_unused]] inline void name(const oledb::Rowset& rs, Type& row)                                              \
    {                                                                                                                  \
        int at = 0;                                                                                                    \
        LIST(DB_RECORD_READ_)                                                                                          \
    }
#define DB_RECORD_BINDER(name, Type, LIST)                                                                             \
    [[maybe_unused]] inline void name(oledb::Command& cmd, int first, const Type& row)                                 \
    {                                                                                                                  \
        LIST(DB_RECORD_BIND_)                                                                                          \
    }
