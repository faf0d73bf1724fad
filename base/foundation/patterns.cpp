/*
 * Packs number, money and date formats into single code words and formats values by them. The
 * Format methods for numbers and money unpack the word into a NumberTextFormat, make an exact
 * digit string of the value and pass both to FormatDecimalText; dates go through a format text
 * instead. CNumPattern is read from a text form, which may refer to the application's patterns.
 * Those come from the source registered with extSetAppPatternSource, so it has to be registered
 * before such a form is read.
 */
#include "base/foundation/patterns.h"

#include "base/foundation/datetext.h"
#include "base/foundation/numbertext.h"
#include "platform/core/context.h"

namespace {

// The code words hold an index into this table, so reordering it would change the meaning of
// existing codes.
const QChar kDelimiters[4] = {QLatin1Char('.'), QLatin1Char(','), QLatin1Char('-'), QLatin1Char('=')};

// Only the pointer is kept and nothing here deletes it: the source must stay alive while
// registered, or be replaced by null.
struct PatternSourceSlot {
    const CAppPatternSource* source = nullptr;
};

// The digit string without its leading zeros (one "0" stays before the point), signed.
QString WithoutLeadingZeros(const QString& digits)
{
    // The sign is set aside so that the zeros behind it are found: "-000.50" becomes "-0.50", and
    // "000" becomes "0".
    const bool negative = digits.startsWith(QLatin1Char('-'));
    int i = negative ? 1 : 0;
    while (i < digits.size() && digits[i] == QLatin1Char('0'))
        ++i;
    QString rest = digits.mid(i);
    if (rest.startsWith(QLatin1Char('.')) || rest.isEmpty())
        rest.prepend(QLatin1Char('0'));
    return negative ? QLatin1Char('-') + rest : rest;
}

} // namespace

// The code starts at 0 because SetPrecision keeps the other bits and the delimiter is merely OR-ed
// in. A delimiter out of range becomes 0 here, whereas SetDelimiter takes the nearest end: 9 gives
// 0 here and 3 there.
CCrcPattern::CCrcPattern(int precision, int delimiter, bool grouping) : m_code(0)
{
    SetPrecision(precision);
    m_code |= static_cast<DWORD>(delimiter < 0 || delimiter > 3 ? 0 : delimiter) << DelimiterShift;
    SetGrouping(grouping);
}

void CCrcPattern::SetPrecision(int precision)
{
    // A precision out of range falls back to two decimals, not to the nearest limit: 8 gives 2,
    // not 7.
    if (precision < 0 || precision > 7)
        precision = 2;
    m_code = (m_code & ~PrecisionMask) | static_cast<DWORD>(precision);
}

void CCrcPattern::SetDelimiter(int delimiter)
{
    delimiter = qBound(0, delimiter, 3);
    m_code = (m_code & ~DelimiterMask) | (static_cast<DWORD>(delimiter) << DelimiterShift);
}

QChar CCrcPattern::GetDivider() const
{
    return kDelimiters[GetDelimiter()];
}

void CCrcPattern::SetGrouping(bool on)
{
    m_code = on ? (m_code | Grouping) : (m_code & ~Grouping);
}

void CCrcPattern::SetZeroEmpty(bool on)
{
    m_code = on ? (m_code | ZeroEmpty) : (m_code & ~ZeroEmpty);
}

QString CCrcPattern::Format(const COleCurrency& amount) const
{
    if (amount.GetStatus() != COleCurrency::valid)
        return QString();
    // The exact count is tested, not the rounded text: 0.0040 at two decimals still shows as
    // "0.00".
    if (IsZeroEmpty() && amount.m_cur.int64 == 0)
        return QString();
    NumberTextFormat f;
    f.decimals = GetPrecision();
    f.grouping = IsGrouping();
    f.decimalSeparator = GetDivider();
    return FormatDecimalText(CurrencyDigitString(amount.m_cur.int64), f);
}

// Nothing is rounded, so the text keeps the full amount for editing: 12.5000 gives "12.50",
// 12.3450 gives "12.345" and 12.3405 stays whole.
QString CCrcPattern::FormatForEditor(const COleCurrency& amount)
{
    if (amount.GetStatus() != COleCurrency::valid)
        return QString();
    QString digits = CurrencyDigitString(amount.m_cur.int64);
    // At least two decimals remain: the fourth goes when it is 0, then the third likewise.
    if (digits.endsWith(QLatin1Char('0'))) {
        digits.chop(1);
        if (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
    }
    return WithoutLeadingZeros(digits);
}

COleCurrency CCrcPattern::ParseCurrency(const QString& text)
{
    QString t = text;
    // Both marks become a point and blanks go, so "1 234,50" is parsed as "1234.50". The fixed US
    // English locale below then reads the point as the decimal mark whatever the user's settings
    // are.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    t.remove(QLatin1Char(' '));
    COleCurrency result;
    // A blank text is no error: it gives a default-constructed amount, unlike a text that fails to
    // parse.
    if (t.isEmpty())
        return result;
    if (!result.ParseCurrency(t, 0, LCID_ENGLISH_US)) {
        result.m_cur.int64 = 0;
        result.SetStatus(COleCurrency::invalid);
    }
    return result;
}

QString extFormatCurrencyPlain(const COleCurrency& amount)
{
    if (amount.GetStatus() != COleCurrency::valid)
        return QString();
    if (amount.m_cur.int64 == 0)
        return QStringLiteral("0");
    QString digits = CurrencyDigitString(amount.m_cur.int64);
    // The loop stops at the point at the latest, so zeros of the whole part stay: 100.0000 ends as
    // "100".
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    return WithoutLeadingZeros(digits);
}

void extSetAppPatternSource(const CAppPatternSource* source)
{
    zemState<PatternSourceSlot>().source = source;
}

CCrcPattern extGetAppPattern(AppPatternKind kind)
{
    const CAppPatternSource* source = zemState<PatternSourceSlot>().source;
    // Without a source the default pattern applies, so callers need no check of their own.
    return source ? source->GetAppPattern(kind) : CCrcPattern();
}

// ---- CNumPattern ----

CNumPattern::CNumPattern(const QString& form) : m_code(DefaultCode)
{
    if (form.isEmpty())
        return;
    // Flags are gathered apart from m_code and stored only when the whole form has been read; an
    // error leaves Invalid alone. A form with flags but no "#" has no decimals.
    DWORD code = 0;
    const int n = form.size();
    int i = 0;
    while (i < n) {
        const QChar c = form[i];
        if (c == QLatin1Char('(')) {
            const int close = form.indexOf(QLatin1Char(')'), i);
            if (close < 0) {
                m_code = Invalid;
                return;
            }
            const QString item = form.mid(i + 1, close - i - 1);
            i = close + 1;
            if (item == QLatin1String("~0")) {
                code |= ZeroEmpty;
            } else if (item == QLatin1String("-r") || item == QLatin1String("-R")) {
                code |= NegativeRed;
            } else if (item == QLatin1String("g")) {
                code |= Grouping;
            } else if (item == QLatin1String("a")) {
                code |= Absolute;
            } else if (item == QLatin1String("&s") || item == QLatin1String("&q") || item == QLatin1String("&p")) {
                const AppPatternKind kind = item == QLatin1String("&s")   ? AppPatternKind::Sum
                                            : item == QLatin1String("&q") ? AppPatternKind::Quantity
                                                                          : AppPatternKind::Price;
                // The application's pattern is copied into the code now, so a later change of it
                // does not reach this object.
                const CCrcPattern app = extGetAppPattern(kind);
                DWORD converted = static_cast<DWORD>(app.GetPrecision())
                                  | (static_cast<DWORD>(app.GetDivider().unicode()) << SeparatorShift);
                if (app.IsGrouping())
                    converted |= Grouping;
                if (app.IsZeroEmpty())
                    converted |= ZeroEmpty;
                // Of the flags read so far only these two survive; grouping and empty zeros come
                // from the application's pattern. "(g)(a)(&s)" is therefore absolute, but grouped
                // only if the application's sums are.
                m_code = converted | (code & (Absolute | NegativeRed));
                return; // the rest of the text is not read
            } else {
                m_code = Invalid;
                return;
            }
        } else if (c == QLatin1Char('#')) {
            ++i;
            if (i >= n)
                break; // "#" at the end: no separator
            // The character after "#" is the separator and the zeros behind it count the decimals:
            // "#,00" means a comma and two decimals.
            const ushort separator = form[i].unicode();
            if (separator == 0 || separator > 127) {
                m_code = Invalid;
                return;
            }
            ++i;
            int zeros = 0;
            while (i < n && form[i] == QLatin1Char('0')) {
                ++zeros;
                ++i;
            }
            if (zeros > 255) {
                m_code = Invalid;
                return;
            }
            code |= (static_cast<DWORD>(separator) << SeparatorShift) | static_cast<DWORD>(zeros);
        } else {
            m_code = Invalid;
            return;
        }
    }
    m_code = code;
}

QString CNumPattern::FormatDigits(const QString& digits) const
{
    NumberTextFormat f;
    f.decimals = static_cast<int>(m_code & DecimalsMask);
    f.grouping = (m_code & Grouping) != 0;
    const ushort separator = static_cast<ushort>((m_code & SeparatorMask) >> SeparatorShift);
    // A code without a separator gives an empty text here, not a zero character inside the result.
    f.decimalSeparator = separator ? QString(QChar(separator)) : QString();
    return FormatDecimalText(digits, f);
}

QString CNumPattern::Format(double value) const
{
    // The sign goes before formatting, so an absolute pattern never shows a minus.
    if ((m_code & Absolute) && value < 0)
        value = -value;
    if (m_code & Invalid)
        return QStringLiteral("?????");
    if (value == 0 && (m_code & ZeroEmpty))
        return QString();
    return FormatDigits(DoubleDecimalString(value));
}

QString CNumPattern::Format(const COleCurrency& amount) const
{
    if (m_code & Invalid)
        return QStringLiteral("?????");
    if (amount.GetStatus() != COleCurrency::valid)
        return QString();
    if (amount.m_cur.int64 == 0 && (m_code & ZeroEmpty))
        return QString();
    QString digits = CurrencyDigitString(amount.m_cur.int64);
    // The sign is removed from the text because negating the count would overflow for the smallest
    // qint64.
    if ((m_code & Absolute) && digits.startsWith(QLatin1Char('-')))
        digits.remove(0, 1);
    return FormatDigits(digits);
}

// ---- CPattern ----

void CPattern::SetPrecision(int precision)
{
    // Everything above 7 is stored as 8 and negative values as 0, so 12 gives 8.
    precision = precision > 7 ? 8 : (precision < 0 ? 0 : precision);
    m_code = (m_code & ~PrecisionMask) | (static_cast<DWORD>(precision) << PrecisionShift);
}

void CPattern::IncPrecision()
{
    // A pattern that is not a number is replaced by the new-number pattern first, which discards
    // its date settings; the step then counts from that pattern's precision.
    if (!IsNumber())
        m_code = NewNumberPattern;
    SetPrecision(qMin(GetPrecision() + 1, 8));
}

void CPattern::DecPrecision()
{
    if (!IsNumber())
        m_code = NewNumberPattern;
    SetPrecision(qMax(GetPrecision() - 1, 0));
}

void CPattern::SetDateFormat(int format)
{
    // The range is wider than the list of existing formats; DateFormatText deals with the numbers
    // beyond it.
    format = qBound(0, format, 31);
    m_code = (m_code & ~DateFormatMask) | static_cast<DWORD>(format);
}

int CPattern::GetDateFormatW() const
{
    // For a pattern that is not a date the low bits are not read as a format; 2 stands for
    // "dd/mm/yyyy".
    return IsDate() ? static_cast<int>(m_code & DateFormatMask) : 2;
}

void CPattern::SetDateLanguage(int language)
{
    if (language < 0 || language > 2)
        language = 0;
    m_code = (m_code & ~DateLanguageMask) | (static_cast<DWORD>(language) << DateLanguageShift);
}

int CPattern::GetDateLanguage() const
{
    if (!IsDate())
        return 0;
    // Two bits hold four values but only three languages exist; a stored word with the
    // fourth reads as Russian, as SetDateLanguage would have made it.
    const int language = static_cast<int>((m_code & DateLanguageMask) >> DateLanguageShift);
    return language <= 2 ? language : 0;
}

QChar CPattern::Separator() const
{
    const int index = static_cast<int>((m_code & DelimiterMask) >> DelimiterShift);
    // An index past the table reads as a point, which keeps the lookup within bounds for any code
    // word.
    return index < 4 ? kDelimiters[index] : QLatin1Char('.');
}

QString CPattern::Format(const COleCurrency& amount) const
{
    if (amount.GetStatus() != COleCurrency::valid)
        return QString();
    NumberTextFormat f;
    f.decimals = GetPrecision();
    f.grouping = (m_code & Grouping) != 0;
    f.decimalSeparator = Separator();
    f.parentheses = (m_code & Parentheses) != 0;
    return FormatDecimalText(CurrencyDigitString(amount.m_cur.int64), f);
}

QString CPattern::Format(double value) const
{
    NumberTextFormat f;
    f.decimals = GetPrecision();
    f.grouping = (m_code & Grouping) != 0;
    f.decimalSeparator = Separator();
    const QString text = FormatDecimalText(DoubleDecimalString(value), f);
    // An empty text here means an infinity or NaN, which is made visible instead of leaving a
    // blank.
    return text.isEmpty() ? QStringLiteral("????") : text;
}

QString CPattern::DateFormatText() const
{
    // The position in this table is the number held in the code, so existing entries must keep
    // their places.
    static const char* const kFormats[DateFormatCount] = {"dd/mm",          "dd/mm/yy",         "dd/mm/yyyy",
                                                          "dd.mm.yyyy",     "dd/mm/yyyy hh:nn", "dd/mm/yyyy hh:nn:ss",
                                                          "dd mmm yy",      "dd mmm yyyy",      "dd mmmm yyyy &",
                                                          "mmmm, dd, yyyy."};
    static const char16_t* const kPrefix[3] = {u"", u"(ua)", u"(en)"};
    static const char16_t* const kSuffix[3] = {u"г.", u" р.", u" y."};
    // Only ten formats exist; a stored number beyond them shows as the standard date.
    int format = GetDateFormatW();
    if (format >= DateFormatCount)
        format = 2;
    const int language = GetDateLanguage();
    QString text = QString::fromUtf16(kPrefix[language]) + QString::fromLatin1(kFormats[format]);
    // Only format 8 contains the mark: in language 0 it becomes "dd mmmm yyyy г.", while format 1
    // in language 2 is simply "(en)dd/mm/yy".
    text.replace(QLatin1Char('&'), QString::fromUtf16(kSuffix[language]));
    return text;
}

QString CPattern::Format(const COleDateTime& date) const
{
    return extFormatDateTimeFormat(DateFormatText(), date);
}
