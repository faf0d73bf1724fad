/*
 * Checks the spelling of amounts and numbers in words in Russian, Ukrainian and English. A money
 * text joins the spelled whole part, a noun in the form that number calls for, and the fraction
 * with its own noun; the nouns come from a tab-separated description passed by the caller. English
 * has separate functions, a smaller range and its own wording for the fraction. The last test
 * looks at the word tables themselves, apart from any spelling.
 */
#include "base/foundation/spellnumber.h"
#include "base/foundation/spellwords.h"

#include <QRegularExpression>
#include "base/foundation/tests/qstringprint.h"

#include <gtest/gtest.h>

namespace {

// A description holds, for the unit and then for its fraction, a gender and three noun forms:
// after 0 or 5 and more, after 1, after 2 to 4. Gender 1 is masculine ("один рубль") and 0
// feminine ("одна гривня").
const QString R = QStringLiteral("1\tрублей\tрубль\tрубля\t0\tкопеек\tкопейка\tкопейки");
const QString U = QStringLiteral("0\tгривень\tгривня\tгривні\t0\tкопійок\tкопійка\tкопійки");
// The English description has just a singular and a plural. A whole part of 0 or 1 takes the
// singular, as in "Only 21/100 dollar".
const QString E = QStringLiteral("0\tdollar\tdollars");

// Gives ten-thousandths: Money(1234, 56) is 12340000 + 5600 = 12345600. A negative amount needs
// the minus on both parts, since Money(-1234, 56) would be -1233.44.
COleCurrency Money(qint64 units, qint64 fraction = 0)
{
    return COleCurrency::FromInt64(units * 10000 + fraction * 100);
}

struct MoneyCase {
    COleCurrency amount;
    const char* russian;
    const char* ukrainian;
    const char* english;
};

TEST(SpellMoney, AmountsInThreeLanguages)
{
    // The noun follows the last two digits, not just the last one: 21 takes "рубль" but 11 takes
    // "рублей". After a round thousand or million the noun has the form for zero, as in "Одна
    // тысяча рублей". The gender of the currency touches only the last group; "тысяча" is feminine
    // by itself, so 2000 is "Две тысячи" in roubles as well. English stops below a thousand
    // million, while the other two languages go on to trillions.
    const MoneyCase cases[] = {
        {Money(0), "Нуль рублей нуль копеек", "Нуль гривень нуль копійок", "Only 0/100 dollar"},
        {Money(1), "Один рубль нуль копеек", "Одна гривня нуль копійок", "One only dollar"},
        {Money(2), "Два рубля нуль копеек", "Дві гривні нуль копійок", "Two only dollars"},
        {Money(5), "Пять рублей нуль копеек", "П’ять гривень нуль копійок", "Five only dollars"},
        {Money(11), "Одиннадцать рублей нуль копеек", "Одинадцять гривень нуль копійок", "Eleven only dollars"},
        {Money(12), "Двенадцать рублей нуль копеек", "Дванадцять гривень нуль копійок", "Twelve only dollars"},
        {Money(21), "Двадцать один рубль нуль копеек", "Двадцять одна гривня нуль копійок", "Twenty-one only dollars"},
        {Money(101), "Сто один рубль нуль копеек", "Сто одна гривня нуль копійок", "One hundred one only dollars"},
        {Money(1000), "Одна тысяча рублей нуль копеек", "Одна тисяча гривень нуль копійок", "One thousand only dollars"},
        {Money(2000), "Две тысячи рублей нуль копеек", "Дві тисячі гривень нуль копійок", "Two thousand only dollars"},
        {Money(1000000), "Один миллион рублей нуль копеек", "Один мільйон гривень нуль копійок",
         "One million only dollars"},
        {Money(2100000), "Два миллиона сто тысяч рублей нуль копеек", "Два мільйони сто тисяч гривень нуль копійок",
         "Two million one hundred thousand only dollars"},
        {Money(1000000000), "Один миллиард рублей нуль копеек", "Один мільярд гривень нуль копійок",
         "Too large currency dollars"},
        {Money(5000000000), "Пять миллиардов рублей нуль копеек", "П’ять мільярдів гривень нуль копійок",
         "Too large currency dollars"},
        {Money(3000000000000), "Три триллиона рублей нуль копеек", "Три трильйони гривень нуль копійок",
         "Too large currency dollars"},
        {Money(1234, 56), "Одна тысяча двести тридцать четыре рубля пятьдесят шесть копеек",
         "Одна тисяча двісті тридцять чотири гривні п’ятдесят шість копійок",
         "One thousand two hundred thirty-four and 56/100 dollars"},
        {Money(200, 2), "Двести рублей две копейки", "Двісті гривень дві копійки", "Two hundred and 2/100 dollars"},
        {Money(0, 21), "Нуль рублей двадцать одна копейка", "Нуль гривень двадцять одна копійка", "Only 21/100 dollar"},
        {Money(-1234, -56), "Минус одна тысяча двести тридцать четыре рубля пятьдесят шесть копеек",
         "Мінус одна тисяча двісті тридцять чотири гривні п’ятдесят шість копійок",
         "Minus one thousand two hundred thirty-four and 56/100 dollars"},
        {Money(-5), "Минус пять рублей нуль копеек", "Мінус п’ять гривень нуль копійок", "Minus five only dollars"},
        // Amounts are rounded to kopecks halves away from zero.
        {COleCurrency::FromInt64(19950), "Два рубля нуль копеек", "Дві гривні нуль копійок", "Two only dollars"},
        // Less than half a kopeck below zero rounds to zero, which has no sign.
        {COleCurrency::FromInt64(-49), "Нуль рублей нуль копеек", "Нуль гривень нуль копійок", "Only 0/100 dollar"},
        {COleCurrency::FromInt64(-50), "Минус нуль рублей одна копейка", "Мінус нуль гривень одна копійка",
         "Minus only 1/100 dollar"},
    };
    for (const MoneyCase& c : cases) {
        SCOPED_TRACE(c.russian);
        // The third argument is the language, 0 Russian and 1 Ukrainian; the last one writes the
        // fraction in words when 0 and in digits when 1. It must agree with the description
        // passed, as the nouns come from there and the numerals from the language.
        EXPECT_EQ(extSpellMoney(c.amount, R, 0, 0), QString::fromUtf8(c.russian));
        EXPECT_EQ(extSpellMoney(c.amount, U, 1, 0), QString::fromUtf8(c.ukrainian));
        EXPECT_EQ(extSpellMoneyEn(c.amount, E), QString::fromUtf8(c.english));
    }
}

TEST(SpellMoney, FractionInDigitsTakesTheNounFormOfTheNumber)
{
    // The digits are padded to two places, so one kopeck is "01", yet the noun still follows the
    // value: 01 takes "копейка", 22 "копійки" and 11 "копійок".
    EXPECT_EQ(extSpellMoney(Money(1234, 56), R, 0, 1), "Одна тысяча двести тридцать четыре рубля 56 копеек");
    EXPECT_EQ(extSpellMoney(Money(1, 1), R, 0, 1), "Один рубль 01 копейка");
    EXPECT_EQ(extSpellMoney(Money(2, 22), U, 1, 1), "Дві гривні 22 копійки");
    EXPECT_EQ(extSpellMoney(Money(5, 11), U, 1, 1), "П’ять гривень 11 копійок");
}

TEST(SpellMoney, InvalidAmountsAndDescriptions)
{
    COleCurrency bad;
    // The status alone makes the amount invalid. The English money text still adds the singular
    // noun after the error, so a caller cannot compare it with the bare error text.
    bad.SetStatus(COleCurrency::invalid);
    EXPECT_EQ(extSpellMoney(bad, R, 0, 0), "Ошибка. Неправильное число");
    EXPECT_EQ(extSpellNumberEn(bad, true), "Invalid currency");
    EXPECT_EQ(extSpellMoneyEn(bad, E), "Invalid currency dollar");
    // No description: both nouns feminine and nameless.
    EXPECT_EQ(extSpellMoney(Money(1, 2), QString(), 0, 0), "Одна  две ");
    // An unreadable gender is masculine, and nothing after it is read.
    EXPECT_EQ(extSpellMoney(Money(1, 2), "x\tрублей", 0, 0), "Один  два ");
}

TEST(SpellNumber, DigitsGenderAndNounForm)
{
    // The form is the index of the noun form in the order used by the descriptions: 0 for many, 1
    // for one, 2 for few. Here 1 means feminine, the reverse of the gender field in a description.
    // The words end in a space so that a noun can follow directly. Leading zeros are skipped, and
    // fifteen digits, five groups of three, are the limit; a longer, empty or non-digit text gives
    // an empty result and form 0.
    struct Case {
        const char* digits;
        int feminine;
        int language;
        const char* text;
        int form;
    } cases[] = {
        {"0", 0, 0, "нуль ", 0},
        {"00", 0, 1, "нуль ", 0},
        {"12", 0, 1, "дванадцять ", 0},
        {"21", 1, 1, "двадцять одна ", 1},
        {"22", 1, 0, "двадцать две ", 2},
        {"114", 0, 0, "сто четырнадцать ", 0},
        {"1000", 0, 0, "одна тысяча ", 0},
        {"2001", 0, 1, "дві тисячі один ", 1},
        {"000123", 0, 0, "сто двадцать три ", 2},
        {"999999999999999", 0, 0,
         "девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов "
         "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
         "девятьсот девяносто девять ",
         0},
        {"1000000000000000", 0, 0, "", 0},
        {"12a", 0, 0, "", 0},
        {"", 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        // Starting from -1, which is no valid form, shows that the function sets the form even
        // when it refuses the digits.
        int form = -1;
        EXPECT_EQ(extSpellNumber(QString::fromUtf8(c.digits), c.feminine, c.language, form), QString::fromUtf8(c.text));
        EXPECT_EQ(form, c.form);
    }
}

TEST(SpellNumberEn, IntegerPartAndCents)
{
    // Without a noun the text stays in lower case; the capital first letter appears only in the
    // money texts.
    EXPECT_EQ(extSpellNumberEn(Money(1234, 56), true), "one thousand two hundred thirty-four and 56/100");
    EXPECT_EQ(extSpellNumberEn(Money(1), true), "one only");
    EXPECT_EQ(extSpellNumberEn(Money(0, 50), true), "only 50/100");
    EXPECT_EQ(extSpellNumberEn(Money(0), false), "");
    EXPECT_EQ(extSpellNumberEn(Money(-1234, -56), true), "minus one thousand two hundred thirty-four and 56/100");
    // This is the largest amount spelled in English. The limit is tested after rounding to cents:
    // 999999999.995 becomes 1000000000.00 and is refused below.
    EXPECT_EQ(extSpellNumberEn(Money(999999999, 99), true),
              "nine hundred ninety-nine million nine hundred ninety-nine thousand nine hundred "
              "ninety-nine and 99/100");
    EXPECT_EQ(extSpellNumberEn(Money(1000000000), true), "Too large currency");
    // Rounds up past the nine digits.
    EXPECT_EQ(extSpellNumberEn(COleCurrency::FromInt64(9999999999950LL), true), "Too large currency");
}

// Every Russian and Ukrainian word is Cyrillic throughout: a Latin look-alike letter would
// break searching and sorting of the texts that carry it.
TEST(SpellWords, NoLatinLetterInAnyWord)
{
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const spellwords::LanguageWords* w : {&spellwords::russian(), &spellwords::ukrainian()}) {
        // The tables are gathered into one list so that the same two checks reach the feminine
        // units and the noun forms of the groups as well as the plain numerals.
        std::vector<const char16_t*> all;
        for (auto p : w->hundreds)
            all.push_back(p);
        for (auto p : w->tens)
            all.push_back(p);
        for (auto p : w->units)
            all.push_back(p);
        for (auto p : w->feminineUnits)
            all.push_back(p);
        for (const auto& g : w->groups)
            for (auto p : g)
                all.push_back(p);
        all.push_back(w->zero);
        all.push_back(w->minus);
        // EXPECT rather than ASSERT lets the loop go on, so one run names all the bad words. A
        // null entry would read as an empty string and fail the second check.
        for (const char16_t* word : all) {
            const QString s = QString::fromUtf16(word);
            EXPECT_FALSE(s.contains(latin)) << s.toStdString();
            EXPECT_FALSE(s.isEmpty());
        }
    }
}

} // namespace
