#include "platform/core/vartext.h"

#include "platform/core/datetime.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zem::vartext {

namespace {
// The non-breaking space counts as blank because some locales group digits with it, so pasted text
// can carry it at either end.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x00A0) || c == u'\r' || c == u'\n';
}

// ASCII digits only, unlike QChar::isDigit: callers take a digit's value as its code minus '0' and
// narrow it to char, which would go wrong for other scripts' digits.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString trimmed(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

HRESULT parseHexOct(const QString& body, int base, ParsedNumber* out)
{
    if (body.isEmpty())
        return DISP_E_TYPEMISMATCH;
    std::uint64_t value = 0;
    for (QChar c : body) {
        int d;
        if (isDigit(c))
            d = c.unicode() - '0';
        else if (base == 16 && c.toLower() >= u'a' && c.toLower() <= u'f')
            d = c.toLower().unicode() - 'a' + 10;
        else
            return DISP_E_TYPEMISMATCH;
        // Catches 8 and 9 in an octal literal, which pass the digit test above.
        if (d >= base)
            return DISP_E_TYPEMISMATCH;
        value = value * std::uint64_t(base) + std::uint64_t(d);
        // Tested after each digit, so the value entering the next multiplication is at most
        // 0xFFFFFFFF and the 64-bit product cannot wrap. Leading zeros do not count toward the
        // limit.
        if (value > 0xFFFFFFFFu)
            return DISP_E_OVERFLOW;
    }
    // As the language's literals: up to four hex digits are a 16-bit value, up to eight
    // a 32-bit one, both two's complement.
    std::int64_t signedValue = static_cast<std::int64_t>(value);
    // For hex the typed length sets the width, so &HFFFF is -1 while &H0FFFF, with five digits, is
    // 65535. Octal digits do not line up with 16 bits, so the value decides: &O177777 is -1 and
    // &O200000 is 65536.
    const int hexDigits = base == 16 ? int(body.size()) : (value <= 0xFFFF ? 4 : 8);
    if (hexDigits <= 4 && value > 0x7FFF && value <= 0xFFFF)
        signedValue = static_cast<std::int64_t>(value) - 0x10000;
    else if (value > 0x7FFFFFFF)
        signedValue = static_cast<std::int64_t>(value) - 0x100000000LL;
    out->negative = signedValue < 0;
    std::uint64_t magnitude = static_cast<std::uint64_t>(signedValue < 0 ? -signedValue : signedValue);
    out->digits = magnitude ? std::to_string(magnitude) : std::string();
    out->exponent = 0;
    return S_OK;
}
} // namespace

// Peels the text from the outside in: blanks, hex or octal prefix, parentheses, currency symbol,
// sign, symbol again, then digits and exponent. The order decides which spellings are accepted.
// The result is reset to the default before the first check, so a failed call leaves no earlier
// number in it.
HRESULT parseNumber(const QString& input, LCID lcid, ParsedNumber* out)
{
    const LocaleConventions& loc = GetLocaleConventions(lcid);
    QString text = trimmed(input);
    *out = ParsedNumber();
    if (text.isEmpty())
        return DISP_E_TYPEMISMATCH;
    // Tested before any sign or symbol is removed, so "-&H10" is a mismatch; a negative literal
    // comes only from its two's complement bits.
    if (text.size() > 2 && text[0] == u'&') {
        const QChar kind = text[1].toUpper();
        if (kind == u'H')
            return parseHexOct(text.mid(2), 16, out);
        if (kind == u'O')
            return parseHexOct(text.mid(2), 8, out);
    }
    bool negative = false;
    bool signSeen = false;
    // Accounting notation: "(5)" is -5. It counts as the sign, so "(-5)" is refused further down.
    if (text.startsWith(u'(') && text.endsWith(u')')) {
        negative = true;
        signSeen = true;
        text = trimmed(text.mid(1, text.size() - 2));
    }
    auto stripSymbol = [&] {
        if (!loc.currencySymbol.isEmpty()) {
            if (text.startsWith(loc.currencySymbol))
                text = trimmed(text.mid(loc.currencySymbol.size()));
            else if (text.endsWith(loc.currencySymbol))
                text = trimmed(text.left(text.size() - loc.currencySymbol.size()));
        }
    };
    // The symbol is stripped both before and after the sign so that "$-5" and "-$5" read alike
    // where the symbol is "$".
    stripSymbol();
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        if (signSeen)
            return DISP_E_TYPEMISMATCH;
        negative = text[0] == u'-';
        signSeen = true;
        text = trimmed(text.mid(1));
    } else if (!text.isEmpty() && (text.back() == u'-' || text.back() == u'+')) {
        if (signSeen)
            return DISP_E_TYPEMISMATCH;
        negative = text.back() == u'-';
        signSeen = true;
        text = trimmed(text.left(text.size() - 1));
    }
    stripSymbol();
    if (text.isEmpty())
        return DISP_E_TYPEMISMATCH;

    // A plain space stands for the locale's non-breaking group separator, as users type it.
    auto isGroup = [&](QChar c) {
        return c == loc.thousandSeparator || (loc.thousandSeparator == QChar(0x00A0) && c == u' ');
    };
    // Collects significant digits without the point and counts fraction places in the exponent:
    // "1,234.5" with comma grouping becomes digits "12345" and exponent -1. Kept as text, the
    // digits lose no precision however many there are.
    std::string digits;
    long long exponent = 0;
    bool anyDigit = false;
    bool inFraction = false;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            anyDigit = true;
            // Leading zeros are not stored, but in the fraction they still lower the exponent:
            // "0.05" gives "5" and -2. toCurrency relies on the first stored digit being non-zero.
            if (!(digits.empty() && c == u'0'))
                digits.push_back(char(c.unicode()));
            if (inFraction)
                --exponent;
        } else if (c == loc.decimalSeparator && !inFraction) {
            inFraction = true;
        } else if (isGroup(c) && !inFraction && anyDigit) {
            // Group separators are skipped without checking the group size, so with comma grouping
            // "1,2,3" reads as 123. One before the first digit or after the decimal separator ends
            // the loop instead and leads to a mismatch.
            continue;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return DISP_E_TYPEMISMATCH;
    // Whatever stopped the loop must be an exponent mark, 'e' or 'd' in either case, with at least
    // one digit after it.
    if (i < text.size()) {
        const QChar e = text[i].toLower();
        if (e != u'e' && e != u'd')
            return DISP_E_TYPEMISMATCH;
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
            expNegative = text[i] == u'-';
            ++i;
        }
        if (i >= text.size())
            return DISP_E_TYPEMISMATCH;
        long long value = 0;
        for (; i < text.size(); ++i) {
            if (!isDigit(text[i]))
                return DISP_E_TYPEMISMATCH;
            // Capped so that a very long exponent cannot overflow the integer; 100000 is already
            // far beyond what a double or a currency value can hold.
            value = std::min<long long>(value * 10 + (text[i].unicode() - '0'), 100000);
        }
        exponent += expNegative ? -value : value;
    }
    // Drop trailing zeros into the exponent so that the digit string stays short.
    while (!digits.empty() && digits.back() == '0') {
        // "1200" becomes "12" with exponent 2.
        digits.pop_back();
        ++exponent;
    }
    // All digits were zeros, so the exponent means nothing: "0.000" must not keep its -3.
    if (digits.empty())
        exponent = 0;
    // A value this small succeeds with the result still at its default, which reads as zero; a
    // value this large is an overflow. The test also keeps the exponent within int for the cast
    // below.
    if (exponent > 100000 || exponent < -100000)
        return digits.empty() ? S_OK : (exponent > 0 ? DISP_E_OVERFLOW : S_OK);
    // "-0" loses its sign, so no negative zero is passed on.
    out->negative = negative && !digits.empty();
    out->digits = digits;
    out->exponent = static_cast<int>(exponent);
    return S_OK;
}

// Rebuilds the number as digits, 'e' and exponent for std::from_chars, which ignores the C locale;
// "12345" with -1 is read from "12345e-1". The sign is applied last. The output is written only on
// success.
HRESULT toDouble(const ParsedNumber& number, double* out)
{
    if (number.digits.empty()) {
        *out = 0;
        return S_OK;
    }
    std::string text = number.digits + "e" + std::to_string(number.exponent);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large does not fit.
        const long long magnitude = static_cast<long long>(number.digits.size()) + number.exponent;
        if (magnitude < 0) {
            *out = 0;
            return S_OK;
        }
        return DISP_E_OVERFLOW;
    }
    if (result.ec != std::errc() || !std::isfinite(value))
        return DISP_E_OVERFLOW;
    *out = number.negative ? -value : value;
    return S_OK;
}

// Scales by ten thousand in decimal by moving the point, then rounds once. The output is written
// only on success.
HRESULT toCurrency(const ParsedNumber& number, LONGLONG* out)
{
    if (number.digits.empty()) {
        *out = 0;
        return S_OK;
    }
    // Shift to ten-thousandths: keep digits above the point, round the rest half to even.
    const long long shift = static_cast<long long>(number.exponent) + 4;
    const long long digitCount = static_cast<long long>(number.digits.size());
    // For "1.5" the digits "15" have exponent -1, so shift is 3 and keep is 5: both digits are
    // taken and three zeros added, giving 15000. A negative keep means the value lies below a
    // tenth of the smallest unit.
    const long long keep = digitCount + shift; // digits that stay in the integer count
    // The first digit is not zero, so 20 kept digits mean at least 10^19, above the 64-bit maximum
    // of about 9.22 * 10^18. The test also bounds the zero padding below and keeps the sum well
    // inside 128 bits.
    if (keep > 19)
        return DISP_E_OVERFLOW;
    unsigned __int128 value = 0;
    // roundDigit is the first digit dropped, and sticky tells whether anything non-zero follows
    // it; together they separate an exact half from more than a half.
    int roundDigit = 0;
    bool sticky = false;
    for (long long k = 0; k < digitCount; ++k) {
        const int d = number.digits[size_t(k)] - '0';
        if (k < keep)
            value = value * 10 + unsigned(d);
        else if (k == keep)
            roundDigit = d;
        else if (d != 0)
            sticky = true;
    }
    if (keep < 0) {
        roundDigit = 0; // every digit lies below the rounding position
    }
    for (long long k = digitCount; k < keep; ++k)
        value *= 10;
    // An exact half goes to the even neighbour: 0.00015 is 1.5 units and becomes 2, 0.00025 is 2.5
    // units and also becomes 2. With sticky set, 0.000251 is more than a half and becomes 3.
    if (roundDigit > 5 || (roundDigit == 5 && (sticky || (value & 1))))
        ++value;
    // The negative range reaches one unit further, so the magnitude 2^63 is accepted with a minus
    // sign only. It is tested after rounding, which can itself push a value over the limit.
    const unsigned __int128 limit = number.negative ? (unsigned __int128)(std::numeric_limits<LONGLONG>::max()) + 1
                                                    : (unsigned __int128)(std::numeric_limits<LONGLONG>::max());
    if (value > limit)
        return DISP_E_OVERFLOW;
    *out = number.negative ? static_cast<LONGLONG>(-static_cast<__int128>(value)) : static_cast<LONGLONG>(value);
    return S_OK;
}

// Writes at most significantDigits digits, choosing plain or scientific form as
// std::chars_format::general does and without padding zeros. Negative zero comes out as "0", since
// it compares equal to 0.
QString formatDouble(double value, int significantDigits, LCID lcid)
{
    if (value == 0 || !std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NaN")
                                 : (value == 0 ? QStringLiteral("0")
                                               : (value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity")));
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significantDigits);
    // Upper case turns the exponent mark into 'E', as in "1E+20".
    QString text = QString::fromLatin1(buffer, result.ptr - buffer).toUpper();
    const QChar sep = GetLocaleConventions(lcid).decimalSeparator;
    if (sep != u'.')
        text.replace(u'.', sep);
    return text;
}

// Writes a count of ten-thousandths exactly, with integer arithmetic, no grouping and no currency
// symbol: 15000 is "1.5" where the point is the decimal separator.
QString formatCurrency(LONGLONG count, LCID lcid)
{
    const bool negative = count < 0;
    // Negated as unsigned because the most negative count has no positive counterpart in LONGLONG.
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
    QString text = QString::number(magnitude / 10000);
    unsigned frac = static_cast<unsigned>(magnitude % 10000);
    if (frac) {
        // Padding to four places comes before trimming: 10050 leaves frac 50, which becomes "0050"
        // and then "005", for 1.005. Without it the value would read 1.5.
        QString digits = QString::number(frac).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += GetLocaleConventions(lcid).decimalSeparator;
        text += digits;
    }
    return negative ? u'-' + text : text;
}

// Without flags, leaves out the part that carries no information: a date at midnight shows no
// time, and day zero shows only its time. A value that DateToParts refuses gives a null string.
QString formatDate(DATE date, ULONG flags, LCID lcid)
{
    DateParts p;
    if (!DateToParts(date, &p))
        return QString();
    const LocaleConventions& loc = GetLocaleConventions(lcid);
    // 30 December 1899 is day zero of DATE, which stands for a time without a date. With dayZero
    // also setting showTime, the value 0 prints as midnight and not as empty text.
    const bool dayZero = p.year == 1899 && p.month == 12 && p.day == 30;
    const bool hasTime = p.hour || p.minute || p.second;
    bool showDate = !dayZero;
    bool showTime = hasTime || dayZero;
    // The flags override what the value suggests: day zero is then written as a date, or midnight
    // as a time.
    if (flags & VAR_DATEVALUEONLY) {
        showDate = true;
        showTime = false;
    } else if (flags & VAR_TIMEVALUEONLY) {
        showDate = false;
        showTime = true;
    }
    QString text;
    if (showDate) {
        const bool two = loc.dayMonthTwoDigits;
        const QString d = two ? QString::number(p.day).rightJustified(2, u'0') : QString::number(p.day);
        const QString m = two ? QString::number(p.month).rightJustified(2, u'0') : QString::number(p.month);
        const QString y = QString::number(p.year).rightJustified(4, u'0');
        const QChar s = loc.dateSeparator;
        switch (loc.dateOrder) {
        case DateOrder::MDY: text = m + s + d + s + y; break;
        case DateOrder::DMY: text = d + s + m + s + y; break;
        case DateOrder::YMD: text = y + s + m + s + d; break;
        }
    }
    if (showTime) {
        if (!text.isEmpty())
            text += u' ';
        const QString ms =
            QStringLiteral(":%1:%2").arg(p.minute, 2, 10, QLatin1Char('0')).arg(p.second, 2, 10, QLatin1Char('0'));
        if (loc.twelveHourClock) {
            // Hours 0 and 12 both show as 12, with the designator telling them apart; 13 shows as
            // 1.
            const int h = p.hour % 12 == 0 ? 12 : p.hour % 12;
            text += QString::number(h) + ms + u' ' + (p.hour < 12 ? loc.amDesignator : loc.pmDesignator);
        } else {
            text += QString::number(p.hour) + ms;
        }
    }
    return text;
}

namespace {

// A piece of date text. A Separator holds exactly one character, of whatever kind, so the parsers
// decide which ones they accept.
struct DateToken {
    enum Kind { Number, Word, Separator } kind;
    QString text;

    bool isSeparator(char16_t c) const { return kind == Separator && text == QChar(c); }
};
using DateTokens = QList<DateToken>;

bool isDateSeparator(QChar c, const LocaleConventions& loc)
{
    // Slash, dot and hyphen are taken in any locale, besides the locale's own separator.
    return c == u'/' || c == u'.' || c == u'-' || c == loc.dateSeparator;
}

int expandYear(const QString& digits)
{
    const int y = digits.toInt();
    // Goes by the number of digits typed and not by the value: "29" is 2029 and "30" is 1930, but
    // "029" stays the year 29.
    if (digits.size() <= 2)
        return y < 30 ? 2000 + y : 1900 + y; // the two-digit window 1930-2029
    return y;
}

// Digit runs, letter runs and single separators; blanks only divide. False for a digit run too
// long to be any field.
bool tokenizeDate(const QString& text, DateTokens& tokens)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        qsizetype j = i + 1;
        if (isBlank(c)) {
            i = j;
            continue;
        }
        if (isDigit(c)) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            // Nine digits always fit an int, so the toInt calls on number tokens cannot overflow.
            if (j - i > 9)
                return false;
            tokens.append({DateToken::Number, text.mid(i, j - i)});
        } else if (c.isLetter()) {
            while (j < text.size() && text[j].isLetter())
                ++j;
            tokens.append({DateToken::Word, text.mid(i, j - i)});
        } else {
            tokens.append({DateToken::Separator, QString(c)});
        }
        i = j;
    }
    return true;
}

// Where the time starts: at the first number followed by ':'; the end when there is none.
qsizetype timeStartOf(const DateTokens& tokens)
{
    // Only a colon marks a time. What follows this index goes to parseTime, so a date written
    // after the time is refused there.
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i].kind == DateToken::Number && tokens[i + 1].isSeparator(u':'))
            return i;
    return tokens.size();
}

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
};

// The time from `start` to the end: up to three numbers of at most two digits with ':' between
// them (one number only when an AM/PM word follows), then an AM/PM word in English or in the
// locale's designators.
bool parseTime(const DateTokens& tokens, qsizetype start, const LocaleConventions& loc, TimeOfDay& time)
{
    QList<int> fields;
    qsizetype i = start;
    while (i < tokens.size() && tokens[i].kind == DateToken::Number && fields.size() < 3) {
        // Longer runs are refused here, so "10:030" is no time although its value would fit.
        if (tokens[i].text.size() > 2)
            return false;
        fields.append(tokens[i].text.toInt());
        ++i;
        if (i < tokens.size() && tokens[i].isSeparator(u':'))
            ++i;
        else
            break;
    }
    if (fields.size() < 2 && !(fields.size() == 1 && i < tokens.size()))
        return false;
    // value() gives 0 for a field that was not typed, so "10:30" has second 0.
    time.hour = fields.value(0);
    time.minute = fields.value(1);
    time.second = fields.value(2);
    if (i < tokens.size() && tokens[i].kind == DateToken::Word) {
        const QString word = tokens[i].text.toUpper();
        const bool am =
            word == u"AM" || word == u"A" || (!loc.amDesignator.isEmpty() && word == loc.amDesignator.toUpper());
        const bool pm =
            word == u"PM" || word == u"P" || (!loc.pmDesignator.isEmpty() && word == loc.pmDesignator.toUpper());
        if (!am && !pm)
            return false;
        // With a designator the hour must be on the twelve-hour clock, so "13:00 PM" and "0:30 AM"
        // are refused.
        if (time.hour < 1 || time.hour > 12)
            return false;
        // Taking the remainder first makes 12 AM hour 0 and 12 PM hour 12; 5 PM becomes 17.
        time.hour = (time.hour % 12) + (pm ? 12 : 0);
        ++i;
    }
    // Reaching the last token is part of the test: anything after the seconds or the designator
    // makes the whole text invalid.
    return i == tokens.size() && time.hour <= 23 && time.minute <= 59 && time.second <= 59;
}

// The date's numbers among the tokens before `end`: numbers with a date separator between each
// two, and nothing else.
bool dateNumbers(const DateTokens& tokens, qsizetype end, const LocaleConventions& loc, QStringList& numbers)
{
    for (qsizetype i = 0; i < end; ++i) {
        const DateToken& t = tokens[i];
        const bool afterNumber = i > 0 && tokens[i - 1].kind == DateToken::Number;
        if (t.kind == DateToken::Number) {
            // Two numbers with only blanks between them, such as "5 3 2024", are refused.
            if (afterNumber)
                return false;
            numbers.append(t.text);
        } else if (!(t.kind == DateToken::Separator && isDateSeparator(t.text[0], loc) && afterNumber && i + 1 < end
                     && tokens[i + 1].kind == DateToken::Number)) {
            return false;
        }
    }
    // No numbers at all is accepted, because the text may be a time alone; parseDate refuses that
    // case when there is no time either. A single number is not a date.
    return numbers.size() != 1 && numbers.size() <= 3;
}

struct CalendarDay {
    int year = 1899, month = 12, day = 30; // day zero, for a time alone
};

// The day the numbers name: three in the locale's order (a year of three or more digits first
// wins over the order); two as month and year when the second has three or more digits, else as
// day and month (or month and day) of this year. No numbers leave day zero.
CalendarDay dayOf(const QStringList& numbers, const LocaleConventions& loc)
{
    CalendarDay d;
    if (numbers.size() == 3) {
        // "2024-3-5" is 5 March in any locale, while "3/5/2024" is March 5 in MDY order and 3 May
        // in DMY order.
        if (numbers[0].size() >= 3 || loc.dateOrder == DateOrder::YMD)
            d = {expandYear(numbers[0]), numbers[1].toInt(), numbers[2].toInt()};
        else if (loc.dateOrder == DateOrder::MDY)
            d = {expandYear(numbers[2]), numbers[0].toInt(), numbers[1].toInt()};
        else
            d = {expandYear(numbers[2]), numbers[1].toInt(), numbers[0].toInt()};
    } else if (numbers.size() == 2) {
        // "3/2024" is 1 March 2024. The digit count decides, so "3/24" is read as a day and a
        // month instead.
        if (numbers[1].size() >= 3)
            d = {expandYear(numbers[1]), numbers[0].toInt(), 1};
        else if (loc.dateOrder == DateOrder::DMY)
            d = {QDate::currentDate().year(), numbers[1].toInt(), numbers[0].toInt()};
        else
            d = {QDate::currentDate().year(), numbers[0].toInt(), numbers[1].toInt()};
    }
    return d;
}

// The month a word names, 1 to 12, or 0: English names always, and those of the locale's own
// language (Russian: "март" and "марта" alike). A word of three letters or more that begins a
// month's name names it ("Mar", "Sept", "фев"), as do the language's own short forms.
int monthOfWord(const QString& word, LCID lcid)
{
    // Shorter prefixes can fit several months, as "Ma" and "Ju" do in English.
    if (word.size() < 3)
        return 0;
    const LCID resolved = ResolveLCID(lcid);
    const QLocale::Language own = resolved == LCID_RUSSIAN     ? QLocale::Russian
                                  : resolved == LCID_UKRAINIAN ? QLocale::Ukrainian
                                                               : QLocale::English;
    // English comes first, so its names work in any locale and win if a word fits both languages.
    for (QLocale::Language language : {QLocale::English, own}) {
        const QLocale locale(language);
        for (int m = 1; m <= 12; ++m) {
            // The two forms differ where a language inflects the month's name next to a day
            // number.
            for (const QString& name : {locale.monthName(m), locale.standaloneMonthName(m)})
                if (name.startsWith(word, Qt::CaseInsensitive))
                    return m;
            for (QString name :
                 {locale.monthName(m, QLocale::ShortFormat), locale.standaloneMonthName(m, QLocale::ShortFormat)}) {
                // Short names may be stored with a final dot, but tokenizeDate splits dots off, so
                // a word never contains one.
                if (name.endsWith(u'.'))
                    name.chop(1);
                if (name.compare(word, Qt::CaseInsensitive) == 0)
                    return m;
            }
        }
    }
    return 0;
}

// A date with its month as a word among the tokens before `end`: "March 5, 2024", "5 Mar 2024",
// "5-мар-2024", "2024 March 5", "March 2024" (its first day), "March 5" (this year). Separators,
// commas among them, may stand between any two parts.
bool dayWithMonthName(const DateTokens& tokens, qsizetype end, LCID lcid, const LocaleConventions& loc, CalendarDay& d)
{
    QStringList numbers;
    int month = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const DateToken& t = tokens[i];
        if (t.kind == DateToken::Number) {
            numbers.append(t.text);
        } else if (t.kind == DateToken::Word) {
            // A second word is refused even if it names a month too.
            if (month)
                return false;
            month = monthOfWord(t.text, lcid);
            if (!month)
                return false;
        } else if (t.isSeparator(u',') || isDateSeparator(t.text[0], loc)) {
            // A separator may not come first, last or right after another one: "Mar. 5, 2024"
            // passes, "Mar., 2024" does not.
            if (i == 0 || i + 1 >= end || tokens[i - 1].kind == DateToken::Separator)
                return false;
        } else {
            return false;
        }
    }
    // A number that cannot be a day of a month is taken as a year, even with two digits: "45"
    // becomes 1945 through expandYear.
    auto isYear = [](const QString& n) { return n.size() >= 3 || n.toInt() > 31; };
    if (numbers.size() == 2) {
        // Of two numbers the second is the year unless the first can only be one: "5 Mar 24" is 5
        // March 2024 and "2024 March 5" is 5 March as well.
        const bool yearFirst = isYear(numbers[0]);
        d = {expandYear(numbers[yearFirst ? 0 : 1]), month, numbers[yearFirst ? 1 : 0].toInt()};
        return true;
    }
    if (numbers.size() == 1) {
        // "March 24" is day 24 of this year, while "March 45" is 1 March 1945.
        d = isYear(numbers[0]) ? CalendarDay{expandYear(numbers[0]), month, 1}
                               : CalendarDay{QDate::currentDate().year(), month, numbers[0].toInt()};
        return true;
    }
    return false;
}

} // namespace

// A date, a time, or a date and a time, read in the locale's conventions: tokens, then the time
// (from the first number followed by ':'), then the date's numbers before it (or its numbers and
// a month's name), then the day they name.
HRESULT parseDate(const QString& input, LCID lcid, ULONG flags, DATE* out)
{
    const LocaleConventions& loc = GetLocaleConventions(lcid);
    const QString text = trimmed(input);
    DateTokens tokens;
    if (text.isEmpty() || !tokenizeDate(text, tokens))
        return DISP_E_TYPEMISMATCH;

    const qsizetype timeStart = timeStartOf(tokens);
    const bool hasTime = timeStart < tokens.size();
    TimeOfDay time;
    if (hasTime && !parseTime(tokens, timeStart, loc, time))
        return DISP_E_TYPEMISMATCH;
    CalendarDay day;
    const auto isWord = [](const DateToken& t) { return t.kind == DateToken::Word; };
    // A word before the time can only be a month's name, since AM and PM belong to the part after
    // timeStart.
    if (std::any_of(tokens.cbegin(), tokens.cbegin() + timeStart, isWord)) {
        if (!dayWithMonthName(tokens, timeStart, lcid, loc, day))
            return DISP_E_TYPEMISMATCH;
    } else {
        QStringList numbers;
        if (!dateNumbers(tokens, timeStart, loc, numbers))
            return DISP_E_TYPEMISMATCH;
        if (numbers.isEmpty() && !hasTime)
            return DISP_E_TYPEMISMATCH;
        day = dayOf(numbers, loc);
    }
    // Applied after the whole text has been parsed but before the range check: malformed parts
    // still fail, yet an impossible day such as 31/2/2024 does not matter when only the time is
    // wanted.
    if (flags & VAR_TIMEVALUEONLY)
        day = CalendarDay();
    else if (flags & VAR_DATEVALUEONLY)
        time = TimeOfDay();
    DATE result;
    if (!PartsToDate(day.year, day.month, day.day, time.hour, time.minute, time.second, &result)) {
        // A well-formed day of a year the calendar does not reach is out of range, not text that
        // is no date (2000 has every day of every month).
        const bool yearOutside = day.year < 100 || day.year > 9999;
        // The same day and time are tried in the leap year 2000. So 29/2/20000 in DMY order is an
        // overflow, while 31/4/20000 names no day at all and stays a mismatch.
        if (yearOutside && PartsToDate(2000, day.month, day.day, time.hour, time.minute, time.second, nullptr))
            return DISP_E_OVERFLOW;
        return DISP_E_TYPEMISMATCH;
    }
    *out = result;
    return S_OK;
}

// Only Russian and Ukrainian have words of their own here; for other locales, or when localWords
// is false, the result is English.
QString boolText(bool value, LCID lcid, bool localWords)
{
    if (localWords) {
        switch (ResolveLCID(lcid)) {
        case LCID_RUSSIAN: return value ? QString::fromUtf16(u"Истина") : QString::fromUtf16(u"Ложь");
        case LCID_UKRAINIAN: return value ? QString::fromUtf16(u"Істина") : QString::fromUtf16(u"Хибність");
        default: break;
        }
    }
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Matches against the words boolText produces, so text written by it reads back in the same
// locale; the English words are accepted in any locale. Returns 1, 0, or -1 for no match. That -1
// must not be confused with VARIANT_TRUE, which has the same value.
int parseBoolWord(const QString& input, LCID lcid)
{
    const QString text = trimmed(input);
    for (bool local : {false, true})
        for (bool value : {true, false})
            if (text.compare(boolText(value, lcid, local), Qt::CaseInsensitive) == 0)
                return value ? 1 : 0;
    return -1;
}

} // namespace zem::vartext
