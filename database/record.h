#pragma once
// Records declared once. A record is a list of its columns in the order its rows carry them,
// written as an X-macro so that both sides of the call read the same list:
//
//   #define ZDB_UNIT_RECORD(X)  (each line but the last ends in a backslash)
//       /* column     kind   member     width  NULL rule  save arg */
//       X(unit_id,    Int,   ID,        0,     Never,     1)
//       X(unit_short, Text,  ShortName, 34,    Never,     2)
//       X(unit_name,  Text,  Name,      512,   WhenEmpty, 3)
//
// - column: the table's column, as the database side selects it; it may carry the query's table
//   alias (`e.ent_id`) or be an expression in parentheses (a count of the row's children): the
//   SQL list keeps it as written, and nothing else uses it; a seventh, optional argument gives
//   the SQL the database side selects in the column's place (`"COALESCE(as_code, '')"`);
// - kind: Int, Short (16 bits), UInt (an unsigned 32-bit word), Real, Text, Guid, Date or Money:
//   how the value travels (Date and Money are the client's VARIANT columns typed as a date or a
//   money value);
// - member: the client record's member; width: a text member's field size in bytes (0 for others,
//   checked against the member's type);
// - NULL rule: Never, or WhenEmpty (an empty text, a 0 id or number, an all-zero GUID, a 0 amount
//   travels as NULL) - how the client sends the value;
// - save arg: the value's position among the arguments of the record's save procedure (1-based),
//   0 when the save does not take it.
//
// From the list the database side takes the SELECT column list (zdbColumns) and the kinds of the
// result's columns (zdbColumnKinds); the client takes its row reader and its parameter binder
// (data/session/record.h). A new record is one list and a line for each of its uses.

#include "database/registry.h"

#include <cstddef>
#include <initializer_list>

namespace zdb {

enum class RecordKind { Int, Short, UInt, Real, Text, Guid, Date, Money };

constexpr ColumnKind resultKind(RecordKind kind)
{
    return kind == RecordKind::Date    ? ColumnKind::Date
           : kind == RecordKind::Money ? ColumnKind::Money
                                       : ColumnKind::Value;
}

// SQL text made at compile time, kept in static storage: usable wherever a Sql constant is.
template <std::size_t N>
struct SqlText {
    char text[N]{}; // pass `.text` where a Sql is taken
};

// The parts joined into one text: literals and the `.text` of other SqlTexts.
template <std::size_t... N>
consteval auto sqlJoin(const char (&... parts)[N])
{
    SqlText<(N + ...) - sizeof...(N) + 1> out;
    std::size_t at = 0;
    auto add = [&](const char* part) {
        for (std::size_t i = 0; part[i] != '\0'; ++i)
            out.text[at++] = part[i];
    };
    (add(parts), ...);
    return out;
}

// "a, b, c, " as the X-macro writes it, without the last separator.
template <std::size_t N>
consteval auto sqlList(const char (&names)[N])
{
    static_assert(N >= 3, "a record has at least one column");
    SqlText<N - 2> out;
    for (std::size_t i = 0; i + 3 < N; ++i)
        out.text[i] = names[i];
    return out;
}

// A text value of a record's save: its argument (1-based; 0 when the save does not take it) and
// the characters its field holds.
struct SavedText {
    int arg;
    int chars;
};

// Cuts each text argument of a record's save to what the record's field holds, as the client's
// record does: a name is kept at its field's length, never held whole however long it came.
inline void cutSavedTexts(Call& c, std::initializer_list<SavedText> texts)
{
    for (const SavedText& t : texts)
        if (t.arg > 0 && t.chars > 0 && t.arg <= c.argCount() && c.arg(t.arg - 1).typeId() == QMetaType::QString
            && c.arg(t.arg - 1).toString().size() > t.chars)
            c.args()[t.arg - 1] = c.arg(t.arg - 1).toString().left(t.chars);
}

} // namespace zdb

#define ZDB_RECORD_FIRST_(first, ...) first
#define ZDB_RECORD_NAME_(column, kind, member, width, null, arg, ...)                                                  \
    ZDB_RECORD_FIRST_(__VA_ARGS__ __VA_OPT__(, ) #column) ", "
#define ZDB_RECORD_KIND_(column, kind, member, width, null, arg, ...) ::zdb::resultKind(::zdb::RecordKind::kind),

#define ZDB_RECORD_TEXT_(column, kind, member, width, null, arg, ...)                                                  \
    ::zdb::SavedText{::zdb::RecordKind::kind == ::zdb::RecordKind::Text ? (arg) : 0, (width) / 2 - 1},

// The record's column list, "a, b, c", as an SqlText.
#define zdbColumns(LIST) ::zdb::sqlList(LIST(ZDB_RECORD_NAME_))
// Cuts the text arguments of the record's save procedure (`call`) to the record's widths.
#define zdbCutSavedTexts(call, LIST) ::zdb::cutSavedTexts(call, {LIST(ZDB_RECORD_TEXT_)})
// The kinds of the result's columns, for ResultSet.
#define zdbColumnKinds(LIST)                                                                                           \
    std::vector<::zdb::ColumnKind>                                                                                     \
    {                                                                                                                  \
        LIST(ZDB_RECORD_KIND_)                                                                                         \
    }
