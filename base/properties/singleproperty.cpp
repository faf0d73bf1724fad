/*
 * Translates a property's variant value into the text, choices and button that a row shows, and
 * turns typed text or a picked choice back into a value. m_nKind selects the rule and m_varValue
 * holds the value, whose own type also matters for plain and Boolean properties. Kinds with fixed
 * choices share the tables below: text is looked up by value, while GetChoiceIndex and ApplyChoice
 * convert between value and list position by arithmetic. Those two methods and the order of the
 * tables must therefore change together.
 */
#include "base/properties/singleproperty.h"

#include "base/foundation/datetext.h"
#include "base/properties/dispproperty.h"
#include "platform/core/datetime.h"

namespace {

struct Choice {
    LONG value;
    const char* text;
};

// An entry's position is its index in the drop-down list, so inserting or reordering entries
// shifts what a picked index means.
const Choice kAlign[] = {{0, "0 - Left"}, {1, "1 - Right"}, {2, "2 - Center"}};
const Choice kListView[] = {{0, "0 - Icon"}, {1, "1 - Small Icon"}, {2, "2 - List"}, {3, "3 - Report"}};
const Choice kDataType[] = {{3, "3 - Long"}, {5, "5 - Double"}, {6, "6 - Currency"},
                            {7, "7 - Date"}, {8, "8 - String"}, {11, "11 - Boolean"}};
const Choice kOrientation[] = {{0, "0 - Default"}, {1, "1 - Portrait"}, {2, "2 - Landscape"}};
const Choice kLineStyle[] = {{0, "0 - zmLineNone"},      {1, "1 - zmLineNormal"},       {2, "2 - zmLineMiddle"},
                             {3, "3 - zmLineBold"},      {23, "23 - zmLineDash"},       {24, "24 - zmLineDot"},
                             {25, "25 - zmLineDashDot"}, {26, "26 - zmLineDashDotDot"}, {27, "27 - zmLineDouble"}};
const Choice kPagePrint[] = {{0, "0 - Nothing"}, {1, "1 - First page"}, {2, "2 - Each page"}, {3, "3 - Last page"}};

struct Table {
    const Choice* begin;
    const Choice* end;
    int choosable; // entries offered in the list (a data type of 11 is shown, never chosen)
};

// N is deduced from the array, so a longer table needs no count changed unless choosable is
// passed.
template <size_t N>
Table table(const Choice (&c)[N], int choosable = int(N))
{
    return {c, c + N, choosable};
}

bool tableOf(int kind, Table& t)
{
    switch (kind) {
    case pkAlign: t = table(kAlign); return true;
    case pkListViewStyle: t = table(kListView); return true;
    case pkDataType: t = table(kDataType, 5); return true;
    case pkOrientation: t = table(kOrientation); return true;
    case pkLineStyle: t = table(kLineStyle); return true;
    case pkPagePrint: t = table(kPagePrint); return true;
    default: return false;
    }
}

QString genericText(const COleVariant& v)
{
    switch (v.vt) {
    // A zero date stands for no date and shows as blank.
    case VT_DATE: return v.date == 0.0 ? QString() : extFormatDateTime(COleDateTime(v.date));
    case VT_EMPTY:
    case VT_NULL: return {};
    default:
        try {
            COleVariant s;
            // Converts into a separate variant, so showing a value leaves its type alone; a failed
            // conversion throws and ends in the error text.
            s.ChangeType(VT_BSTR, const_cast<COleVariant*>(&v));
            return BstrToQString(s.bstrVal);
        } catch (...) {
            return QStringLiteral("?Error?");
        }
    }
}

// The leading integer of a text (blanks and a sign allowed), 0 without digits.
LONG leadingLong(const QString& text)
{
    // Reading stops at the first character that is not a digit: "  -12abc" gives -12 and "abc"
    // gives 0.
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long n = 0;
    // The cap keeps a long run of digits from overflowing the sum.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        n = std::min<long long>(n * 10 + (text[i].unicode() - u'0'), 0xFFFFFFFFLL);
    return LONG(negative ? -n : n);
}

} // namespace

// Reads decimal, or hexadecimal after "&H", and ignores what follows the digits: "&HFF00&" gives
// 65280. Without a digit it returns false and leaves value untouched.
bool ParseColorText(const QString& text, LONG& value)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    int base = 10;
    if (i < text.size() && text[i] == u'&') {
        if (i + 1 >= text.size() || (text[i + 1] != u'H' && text[i + 1] != u'h'))
            return false;
        base = 16;
        i += 2;
    }
    unsigned long long n = 0;
    int digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        // digitValue also accepts digits of other scripts, hence the limit to codes below 128.
        const int d = QChar(text[i]).digitValue() >= 0 && text[i].unicode() < 128 ? text[i].digitValue()
                      : base == 16 && text[i].toLower() >= u'a' && text[i].toLower() <= u'f'
                          ? text[i].toLower().unicode() - u'a' + 10
                          : -1;
        if (d < 0 || d >= base)
            break;
        n = std::min<unsigned long long>(n * base + d, 0xFFFFFFFFULL);
    }
    if (!digits)
        return false;
    const DWORD colour = DWORD(n);
    // The top byte is dropped, so &H12345678 becomes &H345678; a full 0xFFFFFFFF is kept whole and
    // comes out as -1.
    value = LONG(colour == 0xFFFFFFFFu ? colour : colour & 0x00FFFFFFu);
    return true;
}

QString CSingleProperty::GetDisplayText() const
{
    // A text set on the property wins over anything derived from its value.
    if (!m_strDisplayText.isEmpty())
        return m_strDisplayText;
    const COleVariant& v = m_varValue;
    const LONG number = v.lVal;
    switch (m_nKind) {
    case pkPlain:
        if (v.vt == VT_I4)
            return QString::number(number);
        break;
    case pkColor:
        if (v.vt == VT_EMPTY)
            return {};
        // Eight digits, as in &H000000FF& for 255, a form ParseColorText reads back. The DWORD
        // cast shows -1 as &HFFFFFFFF&.
        return QStringLiteral("&H%1&").arg(DWORD(number), 8, 16, QLatin1Char('0')).toUpper();
    case pkFont:
        if (v.vt == VT_DISPATCH && v.pdispVal) {
            try {
                // Member 0 is the object's default property; the call can throw, which must not
                // reach the caller that only wants a text.
                return extGetDispPropertyString(v.pdispVal, 0);
            } catch (...) {
                return QStringLiteral("?Error?");
            }
        }
        return QStringLiteral("(Font)");
    case pkPicture: {
        // The number is the value's integer field; for an object that is its pointer.
        const bool some = v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN ? v.pdispVal != nullptr : number != 0;
        return some ? QStringLiteral("(Picture)") : QStringLiteral("(None)");
    }
    case pkBoolean:
        if (v.vt == VT_BOOL)
            return v.boolVal ? QStringLiteral("True") : QStringLiteral("False");
        break;
    default: {
        Table t;
        if (!tableOf(m_nKind, t))
            break;
        // Searches by value because values can have gaps: line style 23 is found at position 4,
        // while 10 has no entry and gives "Unknown value".
        for (const Choice* c = t.begin; c != t.end; ++c)
            if (c->value == number)
                return QString::fromLatin1(c->text);
        return QStringLiteral("Unknown value");
    }
    }
    return genericText(v);
}

// Plain integers keep their variant type and take the leading number of the text. Fonts, pictures
// and Booleans ignore typed text.
void CSingleProperty::SetFromText(const QString& text)
{
    switch (m_nKind) {
    case pkPlain:
        if (m_varValue.vt == VT_I2) {
            m_varValue.iVal = SHORT(leadingLong(text));
        } else if (m_varValue.vt == VT_I4) {
            m_varValue.lVal = leadingLong(text);
        } else if (m_varValue.vt == VT_DATE && text.isEmpty()) {
            // Clearing the text keeps the date type and stores the zero that genericText shows as
            // blank.
            m_varValue.date = 0.0;
        } else {
            m_varValue = text;
        }
        return;
    case pkColor: {
        LONG colour = 0;
        // Text that is no colour leaves the old value in place.
        if (ParseColorText(text, colour))
            m_varValue.lVal = colour;
        return;
    }
    case pkFont:
    case pkPicture:
    case pkBoolean: return;
    default: m_varValue = text; return;
    }
}

QStringList CSingleProperty::GetChoices() const
{
    QStringList out;
    Table t;
    if (tableOf(m_nKind, t)) {
        for (int i = 0; i < t.choosable; ++i)
            out << QString::fromLatin1(t.begin[i].text);
    } else if (m_varValue.vt == VT_BOOL) {
        // True comes first, matching index 0 in GetChoiceIndex and ApplyChoice. The test is on the
        // variant's type, so a plain property holding a Boolean gets these choices too.
        out << QStringLiteral("True") << QStringLiteral("False");
    }
    return out;
}

int CSingleProperty::GetChoiceIndex() const
{
    const LONG n = m_varValue.lVal;
    switch (m_nKind) {
    case pkAlign:
    case pkListViewStyle:
    case pkOrientation:
    // These tables count up from 0 without gaps, so the value is its own index.
    case pkPagePrint: return n;
    // Closes the gap after 3: values 3, 5, 6, 7, 8 become indexes 0 to 4.
    case pkDataType: return n == 3 ? 0 : n - 4;
    // Styles 23 to 27 follow the first four entries, so 23 becomes 4 and 27 becomes 8; a value
    // outside both ranges selects the first entry.
    case pkLineStyle: return n >= 0 && n <= 3 ? n : n >= 23 && n <= 27 ? n - 19 : 0;
    default: return m_varValue.vt == VT_BOOL && !m_varValue.boolVal ? 1 : 0;
    }
}

bool CSingleProperty::ApplyChoice(int index)
{
    // Tested before the kind, so a Boolean value stays Boolean whatever the kind is.
    if (m_varValue.vt == VT_BOOL) {
        m_varValue.boolVal = index == 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
    // The range test relies on the order of the kind constants. A colour passes too, and its index
    // is stored unchanged as the value.
    if (m_nKind != pkColor && (m_nKind < pkAlign || m_nKind > pkPagePrint))
        return false;
    LONG n = index;
    // The reverse of GetChoiceIndex: data type index 1 gives 5, and line style index 4 gives 23.
    if (m_nKind == pkDataType)
        n = index == 0 ? 3 : index + 4;
    else if (m_nKind == pkLineStyle)
        n = index <= 3 ? index : index + 19;
    m_varValue = n;
    return true;
}

int CSingleProperty::GetButtonKind() const
{
    // Both tests are ranges over the kind constants, so a new kind gets its button from where it
    // is placed among them.
    if (m_nKind >= pkColor && m_nKind <= pkCustom)
        return pbDots;
    if (m_nKind >= pkBoolean && m_nKind <= pkPagePrint)
        return pbDropDown;
    return pbNone;
}
