// The library's function and constant tables.
#include "platform/script/runtime.h"
#include "platform/script/library.h"

#include <QHash>
#include <vector>

namespace vbs {

namespace {

// Joins the library's four function tables into one list that is searched by name or addressed by
// position, and keeps the named constants beside it. The list is built on first use from tables
// defined in the other library sources; after that, findBuiltin turns a name into an entry and a
// position, and builtinAt turns the position back into the entry. The entry list and the group
// list run in parallel, so the same index must fit both. The rt helpers at the end check compare
// modes and convert between dates and their calendar parts for the function files.
struct Registry {
    std::vector<Builtin> all;
    std::vector<LibraryGroup> groups;
    QHash<QString, int> index;
    Registry()
    {
        // The position is taken before push_back, so it is the slot the entry is about to fill. A
        // name that occurs twice would resolve to the later entry, since QHash::insert replaces.
        auto add = [&](const Builtin* table, int n, LibraryGroup group) {
            for (int i = 0; i < n; ++i) {
                index.insert(QString::fromLatin1(table[i].name).toLower(), static_cast<int>(all.size()));
                all.push_back(table[i]);
                groups.push_back(group);
            }
        };
        // This order fixes the positions that findBuiltin hands out; moving a call shifts them.
        add(rt::kStringBuiltins, rt::kStringBuiltinCount, LibraryGroup::Text);
        add(rt::kConvBuiltins, rt::kConvBuiltinCount, LibraryGroup::Conversion);
        add(rt::kDateBuiltins, rt::kDateBuiltinCount, LibraryGroup::Date);
        add(rt::kMiscBuiltins, rt::kMiscBuiltinCount, LibraryGroup::Other);
    }
};

// The registry is not changed after construction, so pointers and references into it stay valid
// while the program runs.
const Registry& registry()
{
    static const Registry r;
    return r;
}

struct Constant {
    const char* name;
    // Kind 3 matters for small values: vbBlack is 0 and would otherwise come out as an Integer.
    int kind; // 0 Integer or Long by the value, 1 string, 3 Long whatever the value
    qint64 number;
    // For kind 1, a null pointer here stands for a string of one NUL character.
    const char16_t* text;
};

const Constant kConstants[] = {
    {"vbBlack", 3, 0x000000, nullptr},
    {"vbRed", 3, 0x0000FF, nullptr},
    {"vbGreen", 3, 0x00FF00, nullptr},
    {"vbYellow", 3, 0x00FFFF, nullptr},
    {"vbBlue", 3, 0xFF0000, nullptr},
    {"vbMagenta", 3, 0xFF00FF, nullptr},
    {"vbCyan", 3, 0xFFFF00, nullptr},
    {"vbWhite", 3, 0xFFFFFF, nullptr},
    {"vbBinaryCompare", 0, 0, nullptr},
    {"vbTextCompare", 0, 1, nullptr},
    {"vbDatabaseCompare", 0, 2, nullptr},
    {"vbGeneralDate", 0, 0, nullptr},
    {"vbLongDate", 0, 1, nullptr},
    {"vbShortDate", 0, 2, nullptr},
    {"vbLongTime", 0, 3, nullptr},
    {"vbShortTime", 0, 4, nullptr},
    {"vbUseSystemDayOfWeek", 0, 0, nullptr},
    {"vbSunday", 0, 1, nullptr},
    {"vbMonday", 0, 2, nullptr},
    {"vbTuesday", 0, 3, nullptr},
    {"vbWednesday", 0, 4, nullptr},
    {"vbThursday", 0, 5, nullptr},
    {"vbFriday", 0, 6, nullptr},
    {"vbSaturday", 0, 7, nullptr},
    {"vbUseSystem", 0, 0, nullptr},
    {"vbFirstJan1", 0, 1, nullptr},
    {"vbFirstFourDays", 0, 2, nullptr},
    {"vbFirstFullWeek", 0, 3, nullptr},
    {"vbObjectError", 0, -2147221504LL, nullptr},
    {"vbOKOnly", 0, 0, nullptr},
    {"vbOKCancel", 0, 1, nullptr},
    {"vbAbortRetryIgnore", 0, 2, nullptr},
    {"vbYesNoCancel", 0, 3, nullptr},
    {"vbYesNo", 0, 4, nullptr},
    {"vbRetryCancel", 0, 5, nullptr},
    {"vbCritical", 0, 16, nullptr},
    {"vbQuestion", 0, 32, nullptr},
    {"vbExclamation", 0, 48, nullptr},
    {"vbInformation", 0, 64, nullptr},
    {"vbDefaultButton1", 0, 0, nullptr},
    {"vbDefaultButton2", 0, 256, nullptr},
    {"vbDefaultButton3", 0, 512, nullptr},
    {"vbDefaultButton4", 0, 768, nullptr},
    {"vbApplicationModal", 0, 0, nullptr},
    {"vbSystemModal", 0, 4096, nullptr},
    {"vbMsgBoxHelpButton", 3, 16384, nullptr},
    {"vbMsgBoxSetForeground", 0, 65536, nullptr},
    {"vbMsgBoxRight", 0, 524288, nullptr},
    {"vbMsgBoxRtlReading", 0, 1048576, nullptr},
    {"vbOK", 0, 1, nullptr},
    {"vbCancel", 0, 2, nullptr},
    {"vbAbort", 0, 3, nullptr},
    {"vbRetry", 0, 4, nullptr},
    {"vbIgnore", 0, 5, nullptr},
    {"vbYes", 0, 6, nullptr},
    {"vbNo", 0, 7, nullptr},
    {"vbCr", 1, 0, u"\r"},
    {"vbCrLf", 1, 0, u"\r\n"},
    {"vbFormFeed", 1, 0, u"\f"},
    {"vbLf", 1, 0, u"\n"},
    {"vbNewLine", 1, 0, u"\r\n"},
    {"vbNullChar", 1, 0, nullptr},
    {"vbNullString", 1, 0, u""},
    {"vbTab", 1, 0, u"\t"},
    {"vbVerticalTab", 1, 0, u"\v"},
    {"vbEmpty", 0, 0, nullptr},
    {"vbNull", 0, 1, nullptr},
    {"vbInteger", 0, 2, nullptr},
    {"vbLong", 0, 3, nullptr},
    {"vbSingle", 0, 4, nullptr},
    {"vbDouble", 0, 5, nullptr},
    {"vbCurrency", 0, 6, nullptr},
    {"vbDate", 0, 7, nullptr},
    {"vbString", 0, 8, nullptr},
    {"vbObject", 0, 9, nullptr},
    {"vbError", 0, 10, nullptr},
    {"vbBoolean", 0, 11, nullptr},
    {"vbVariant", 0, 12, nullptr},
    {"vbDataObject", 0, 13, nullptr},
    {"vbDecimal", 0, 14, nullptr},
    {"vbByte", 0, 17, nullptr},
    {"vbArray", 0, 8192, nullptr},
    {"vbTrue", 0, -1, nullptr},
    {"vbFalse", 0, 0, nullptr},
    {"vbUseDefault", 0, -2, nullptr},
};

} // namespace

// Ignores case. When the name is unknown the result is null and *index is left as it was.
const Builtin* findBuiltin(const QString& name, int* index)
{
    const Registry& r = registry();
    auto it = r.index.constFind(name.toLower());
    if (it == r.index.constEnd())
        return nullptr;
    if (index)
        *index = it.value();
    return &r.all[it.value()];
}

// The index is not checked, so it must be one that findBuiltin gave.
const Builtin& builtinAt(int index)
{
    return registry().all[index];
}

std::vector<LibraryFunction> libraryFunctions()
{
    const Registry& r = registry();
    std::vector<LibraryFunction> list;
    for (size_t i = 0; i < r.all.size(); ++i) {
        const Builtin& b = r.all[i];
        // These entries are hidden from the list only; findBuiltin still finds them.
        if (b.name[0] == ']')
            continue; // the compiler's own entries
        list.push_back({QString::fromLatin1(b.name), r.groups[i], b.minArgs, b.maxArgs});
    }
    return list;
}

// An unknown name returns false and leaves value untouched.
bool findBuiltinConstant(const QString& name, VARIANT& value)
{
    // The hash keeps pointers into kConstants, which is static and so outlives it.
    static const QHash<QString, const Constant*> table = [] {
        QHash<QString, const Constant*> t;
        for (const Constant& c : kConstants)
            t.insert(QString::fromLatin1(c.name).toLower(), &c);
        return t;
    }();
    const Constant* c = table.value(name.toLower());
    if (!c)
        return false;
    if (c->kind == 1) {
        // Built from a QChar because fromUtf16 stops at the first NUL and would give an empty
        // string.
        if (!c->text)
            setStr(value, QString(QChar(0)));
        else
            setStr(value, QString::fromUtf16(c->text));
    } else if (c->kind == 0 && c->number >= -32768 && c->number <= 32767) {
        // 4096 becomes an Integer here, while 65536 does not fit 16 bits and takes the Long branch
        // below.
        setI2(value, static_cast<int>(c->number));
    } else {
        setI4(value, static_cast<LONG>(c->number));
    }
    return true;
}

namespace rt {

// A missing argument means binary. Mode 2 is accepted and reported as not text, like 0.
bool textCompareArg(VARIANT* args, int argc, int i)
{
    if (!given(args, argc, i))
        return false;
    LONG m = toLong(args[i]);
    if (m < 0 || m > 2)
        throwError(ErrInvalidCall);
    return m == 1;
}

Parts dateParts(const VARIANT& v)
{
    double d = toDate(v);
    DateParts p;
    if (!DateToParts(d, &p))
        throwError(ErrInvalidCall);
    return {p.year, p.month, p.day, p.hour, p.minute, p.second, p.dayOfWeek, p.dayOfYear};
}

// Takes the linear form, not a raw DATE. The lower limit is included, the upper one is not.
void checkDateRange(double linear)
{
    if (linear < MIN_DATE || linear >= kDateEnd)
        throwError(ErrInvalidCall);
}

double partsToDate(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second)
{
    // Months and days out of range roll over, as DateSerial does.
    if (year >= 0 && year < 30)
        year += 2000;
    else if (year >= 30 && year < 100)
        year += 1900;
    // Floor division, so that months before January borrow from the year: month 0 gives m0 = -1,
    // which takes one year off and becomes 11, December. Two-digit years were widened above, so
    // year 99 with month 13 is January 2000.
    qint64 m0 = month - 1;
    year += m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    if (year < 100 || year > 9999)
        throwError(ErrInvalidCall);
    DATE first;
    if (!PartsToDate(static_cast<int>(year), static_cast<int>(m0 + 1), 1, 0, 0, 0, &first))
        throwError(ErrInvalidCall);
    // Adding to the linear day number lets day 0 fall on the last day of the month before. The sum
    // is not done on the DATE itself, whose time fraction counts away from zero for days before 30
    // December 1899.
    double linear = DateToLinear(first) + static_cast<double>(day - 1);
    double secs = static_cast<double>(hour * 3600 + minute * 60 + second);
    linear += secs / 86400.0;
    // The year test above saw only the first of the month; days and seconds may since have moved
    // the result out of range.
    checkDateRange(linear);
    return LinearToDate(linear);
}

} // namespace rt
} // namespace vbs
