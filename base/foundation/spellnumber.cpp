/*
 * Turns whole numbers and money amounts into Russian, Ukrainian or English words. Money is first
 * reduced from ten-thousandths to whole cents, so both the units and the fraction come from one
 * rounded value. For Russian and Ukrainian each part goes as a digit string through
 * extSpellNumber, which cuts it into groups of three, has SpellGroup word them, and hands back the
 * noun form that selects the currency name. English takes its own path through extSpellNumberEn
 * and SpellGroupEn, and extSpellMoneyEn adds the name.
 */
#include "base/foundation/spellnumber.h"

#include "base/foundation/spellwords.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

using namespace spellwords;

// Form of the counted noun after a number whose last two digits are `lastTwo`.
int NounForm(int lastTwo)
{
    const int units = lastTwo % 10;
    // The teens take the form for many whatever their last digit: 11 gives 0, while 21 gives 1 and
    // 22 gives 2.
    if (lastTwo >= 10 && lastTwo <= 19)
        return 0;
    if (units == 1)
        return 1;
    if (units >= 2 && units <= 4)
        return 2;
    return 0;
}

QString Word(const char16_t* w)
{
    // The trailing space lets callers append the next word or the currency name with no separator
    // of their own.
    return QString::fromUtf16(w) + QLatin1Char(' ');
}

QString CapitaliseFirst(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Whole cents of |count| (ten-thousandths), halves rounded away from zero.
quint64 AbsoluteCents(qint64 count)
{
    // Negated as unsigned, because the lowest qint64 has no positive counterpart in the signed
    // type.
    const quint64 magnitude = count < 0 ? 0 - static_cast<quint64>(count) : static_cast<quint64>(count);
    // A count of 12350 (1.2350) gives 124 cents, 12349 gives 123.
    return (magnitude + 50) / 100;
}

// The defaults stand for a blank description: both units feminine and all names empty, so the
// amount is spelled without nouns.
struct CurrencyNames {
    bool feminine = true;
    QString names[3];
    bool fractionFeminine = true;
    QString fractionNames[3];
};

// The description is read as a scanf of "%d\t%s\t%s\t%s\t%d\t%s\t%s\t%s" would read it: fields
// are words between white space, and reading stops at the first number that is not a number.
CurrencyNames ReadDescription(const QString& description)
{
    CurrencyNames c;
    if (description.trimmed().isEmpty())
        return c;
    const QStringList f = description.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // A field past the end reads as empty text, which as a gender fails to convert and as a name
    // adds nothing.
    auto field = [&](int i) { return i < f.size() ? f[i].left(254) : QString(); };
    bool ok = false;
    const int gender = field(0).toInt(&ok);
    // Gender 0 is feminine, any other number masculine.
    c.feminine = ok && gender == 0;
    if (!ok) {
        c.fractionFeminine = false; // an unreadable gender is masculine
        return c;
    }
    for (int i = 0; i < 3; ++i)
        c.names[i] = field(1 + i);
    const int fractionGender = field(4).toInt(&ok);
    c.fractionFeminine = ok && fractionGender == 0;
    // The currency names read so far are kept; just the fraction names stay empty.
    if (!ok)
        return c;
    for (int i = 0; i < 3; ++i)
        c.fractionNames[i] = field(5 + i);
    return c;
}

// One group of three digits in Russian or Ukrainian words.
QString SpellGroup(int value, int group, bool feminine, const LanguageWords& w)
{
    // Expects 1 to 999, as the caller skips zero groups. 121 in group 1 takes the first hundred,
    // the first ten (twenty), the feminine one, and the thousands noun in its form for one.
    QString out;
    const int hundreds = value / 100;
    int rest = value % 100;
    if (hundreds > 0)
        out += Word(w.hundreds[hundreds - 1]);
    // The tens table starts at 20, hence the 2 taken off; 1 to 19 are single words in the units
    // table.
    if (rest >= 20) {
        out += Word(w.tens[rest / 10 - 2]);
        rest %= 10;
    }
    if (rest > 0) {
        // Thousands are feminine whatever the currency, higher groups are not, and the caller's
        // gender counts in the units group alone.
        const bool femaleNoun = group == 1 || (group == 0 && feminine);
        if (femaleNoun && (rest == 1 || rest == 2))
            out += Word(w.feminineUnits[rest - 1]);
        else
            out += Word(w.units[rest - 1]);
    }
    if (group > 0) {
        // NounForm's numbering differs from the column order of the word table (one, few, many),
        // so 5 thousand, form 0, reads column 2.
        static constexpr int kColumnOfForm[3] = {2, 0, 1}; // many, one, few
        out += Word(w.groups[group - 1][kColumnOfForm[NounForm(value % 100)]]);
    }
    return out;
}

const char* const kEnUnits[] = {"zero",     "one",     "two",     "three",     "four",     "five",     "six",
                                "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
                                "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
const char* const kEnTens[] = {"ten", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// Appends nothing for 0, so a zero units group leaves no word. 345 adds "three hundred" and
// "forty-five" as two entries.
void SpellGroupEn(int value, QStringList& words)
{
    if (value / 100 > 0)
        words << QString::fromLatin1(kEnUnits[value / 100]) + QStringLiteral(" hundred");
    const int rest = value % 100;
    if (rest == 0)
        return;
    if (rest < 21) {
        words << QString::fromLatin1(kEnUnits[rest]);
        return;
    }
    QString word = QString::fromLatin1(kEnTens[rest / 10 - 1]);
    if (rest % 10 > 0)
        word += QLatin1Char('-') + QString::fromLatin1(kEnUnits[rest % 10]);
    words << word;
}

// Also keeps the millions within three digits, which is what SpellGroupEn can word.
constexpr quint64 kEnglishLimitCents = 99999999999ULL; // 999 999 999.99

} // namespace

QString extSpellNumber(const QString& digits, int feminine, int language, int& form)
{
    // Set before the early returns, so that rejected text and zero both report the form for many.
    form = 0;
    static const QRegularExpression allDigits(QStringLiteral("^[0-9]+$"));
    if (!allDigits.match(digits).hasMatch())
        return QString();
    const LanguageWords& w = language == 0 ? russian() : ukrainian();
    QString significant = digits;
    // The last digit stays, so "000" becomes "0" and is spelled as zero.
    while (significant.size() > 1 && significant.startsWith(QLatin1Char('0')))
        significant.remove(0, 1);
    if (significant.size() > 3 * kGroupCount)
        return QString();
    if (significant == QLatin1String("0"))
        return Word(w.zero);

    // Pad to whole groups of three, highest group first.
    const int groups = (significant.size() + 2) / 3;
    // "1234567" becomes "001234567", read as 1 million, 234 thousand and 567.
    const QString padded = significant.rightJustified(groups * 3, QLatin1Char('0'));
    QString out;
    int unitsGroup = 0;
    for (int i = 0; i < groups; ++i) {
        const int value = padded.mid(i * 3, 3).toInt();
        const int group = groups - 1 - i;
        if (group == 0)
            unitsGroup = value;
        // An empty group is skipped with its noun: 1000000 has no word for thousands.
        if (value != 0)
            out += SpellGroup(value, group, feminine != 0, w);
    }
    // The lowest group alone decides the form: 1021 gives 1, 1000 gives 0.
    form = NounForm(unitsGroup % 100);
    return out;
}

QString extSpellMoney(const COleCurrency& amount, const QString& description, int language, int fractionInDigits)
{
    if (amount.GetStatus() != COleCurrency::valid)
        return QStringLiteral("Ошибка. Неправильное число");
    const qint64 count = amount.m_cur.int64;
    const quint64 cents = AbsoluteCents(count);
    const CurrencyNames names = ReadDescription(description);
    const int lang = language == 0 ? 0 : 1;

    int form = 0;
    // The largest 64-bit count has 15 digits of whole units, just what extSpellNumber accepts.
    QString out = extSpellNumber(QString::number(cents / 100), names.feminine, lang, form);
    out += names.names[form];

    const int fraction = static_cast<int>(cents % 100);
    const QString fractionDigits = QString::number(fraction).rightJustified(2, QLatin1Char('0'));
    if (fractionInDigits == 1) {
        out += QLatin1Char(' ') + fractionDigits + QLatin1Char(' ');
        // The digits are not spelled here, so the form is taken from NounForm directly: 23 gives
        // 2, the form for few.
        out += names.fractionNames[NounForm(fraction)];
    } else {
        out += QLatin1Char(' ');
        out += extSpellNumber(fractionDigits, names.fractionFeminine, lang, form);
        out += names.fractionNames[form];
    }
    // The sign goes with the rounded amount: minus zero kopecks is not an amount.
    if (count < 0 && cents > 0)
        out = Word(lang == 0 ? russian().minus : ukrainian().minus) + out;
    // Capitalised last, so that a leading minus word gets the capital.
    return CapitaliseFirst(out);
}

QString extSpellNumberEn(const COleCurrency& amount, bool withCents)
{
    if (amount.GetStatus() != COleCurrency::valid)
        return QStringLiteral("Invalid currency");
    const qint64 count = amount.m_cur.int64;
    // Rounding to cents comes before the split even when cents are not shown: 1.9999 becomes 200
    // cents and reads "two".
    const quint64 cents = AbsoluteCents(count);
    if (cents > kEnglishLimitCents)
        return QStringLiteral("Too large currency");

    QStringList words;
    const quint64 whole = cents / 100;
    const int millions = static_cast<int>(whole / 1000000);
    const int thousands = static_cast<int>(whole / 1000 % 1000);
    const int units = static_cast<int>(whole % 1000);
    if (millions > 0) {
        SpellGroupEn(millions, words);
        words << QStringLiteral("million");
    }
    if (thousands > 0) {
        SpellGroupEn(thousands, words);
        words << QStringLiteral("thousand");
    }
    SpellGroupEn(units, words);
    // Stays empty when the whole part is 0.
    QString out = words.join(QLatin1Char(' '));

    // 0.05 gives "only 5/100", 3.05 "three and 5/100" and 3.00 "three only".
    if (withCents) {
        const int c = static_cast<int>(cents % 100);
        if (out.isEmpty())
            out = QStringLiteral("only %1/100").arg(c);
        else if (c != 0)
            out += QStringLiteral(" and %1/100").arg(c);
        else
            out += QStringLiteral(" only");
    }
    // Without cents -0.50 has no words, and the check for empty text avoids a lone "minus".
    if (count < 0 && cents > 0 && !out.isEmpty())
        out = QStringLiteral("minus ") + out;
    return out;
}

QString extSpellMoneyEn(const COleCurrency& amount, const QString& description, int)
{
    // Split at each tab with empty fields kept, so the positions hold even if a name is blank or
    // contains spaces.
    const QStringList f = description.split(QLatin1Char('\t'));
    // More than one unit takes the plural, whatever the sign.
    const bool plural = amount.GetStatus() == COleCurrency::valid && AbsoluteCents(amount.m_cur.int64) > 100;
    // 1.00 and 0.50 take field 1, 1.01 takes field 2; field 0 is the gender, not used in English.
    const int field = plural ? 2 : 1;
    const QString name = field < f.size() ? f[field] : QString();
    return CapitaliseFirst(extSpellNumberEn(amount, true) + QLatin1Char(' ') + name);
}
