/*
 * Turns OLE dates into text and typed text into dates, working on calendar parts rather than on
 * the day number. Both formatters give up with an empty text on a date that is not valid, is zero
 * or cannot be split, and the one with a format falls back to the plain one when its format is
 * empty. Parsing goes left to right with one shared position, each part taking its digits and the
 * character after them, and the missing parts are filled from a base date. A parsed result must
 * have its status checked, even after a true answer.
 */
#include "base/foundation/datetext.h"

namespace {

// The values are the row numbers of kMonths, so the two must keep the same order.
enum Language { Russian = 0, Ukrainian = 1, English = 2 };

// The nominative stands for a month by itself, the genitive for one after a day number; English
// has one form and repeats it.
struct MonthNames {
    const char16_t* shortName;
    const char16_t* nominative;
    const char16_t* genitive;
};

// The Ukrainian names are written with the Cyrillic "і" (U+0456).
const MonthNames kMonths[3][12] = {
    {{u"Янв", u"Январь", u"января"},
     {u"Фев", u"Февраль", u"февраля"},
     {u"Мар", u"Март", u"марта"},
     {u"Апр", u"Апрель", u"апреля"},
     {u"Май", u"Май", u"мая"},
     {u"Июн", u"Июнь", u"июня"},
     {u"Июл", u"Июль", u"июля"},
     {u"Авг", u"Август", u"августа"},
     {u"Сен", u"Сентябрь", u"сентября"},
     {u"Окт", u"Октябрь", u"октября"},
     {u"Ноя", u"Ноябрь", u"ноября"},
     {u"Дек", u"Декабрь", u"декабря"}},
    {{u"Січ", u"Січень", u"січня"},
     {u"Лют", u"Лютий", u"лютого"},
     {u"Бер", u"Березень", u"березня"},
     {u"Кві", u"Квітень", u"квітня"},
     {u"Тра", u"Травень", u"травня"},
     {u"Чер", u"Червень", u"червня"},
     {u"Лип", u"Липень", u"липня"},
     {u"Сер", u"Серпень", u"серпня"},
     {u"Вер", u"Вересень", u"вересня"},
     {u"Жов", u"Жовтень", u"жовтня"},
     {u"Лис", u"Листопад", u"листопада"},
     {u"Гру", u"Грудень", u"грудня"}},
    {{u"Jan", u"January", u"January"},
     {u"Feb", u"February", u"February"},
     {u"Mar", u"March", u"March"},
     {u"Apr", u"April", u"April"},
     {u"May", u"May", u"May"},
     {u"Jun", u"June", u"June"},
     {u"Jul", u"July", u"July"},
     {u"Aug", u"August", u"August"},
     {u"Sep", u"September", u"September"},
     {u"Oct", u"October", u"October"},
     {u"Nov", u"November", u"November"},
     {u"Dec", u"December", u"December"}},
};

// Pads only: a number of three or more digits comes out whole.
QString Two(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

// A format's letters are judged by the low eight bits of the character as a Latin-1 code, so
// that a format written in one code page reads the same in another: a Cyrillic "с" (low byte 'A')
// joins the token before it, a Cyrillic "ж" (low byte '6') is copied as it stands.
bool IsTokenLetter(QChar c)
{
    return QChar(char16_t(c.unicode() & 0xFF)).isLetter();
}

bool IsDateSeparator(QChar c)
{
    return QStringLiteral("/\\.,:;-=|").contains(c);
}

// One part of a typed date: the digits at `pos` and the one character after them.
struct Part {
    // Stops growing once it has six significant digits, so it cannot overflow.
    qint64 value = 0;
    // Tells a part without digits from a typed 0, since both leave the value at 0.
    int digits = 0;
    QChar end; // the character after the digits, if any
};

// Moves `pos` past the digits and past the one character that ends them, so the next call starts
// at the next part. For "5/12" the first call gives 5 with "/" and leaves `pos` at 2.
Part ReadPart(const QString& text, int& pos)
{
    Part p;
    // isDigit also accepts the digits of other scripts; the bound of 128 keeps to 0-9, for which
    // subtracting '0' is right.
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        // Further digits are passed over but not added: "1234567" gives 123456, still far outside
        // every range the caller accepts.
        if (p.value < 100000)
            p.value = p.value * 10 + (text[pos].unicode() - '0');
        ++p.digits;
        ++pos;
    }
    if (pos < text.size())
        p.end = text[pos++];
    return p;
}

} // namespace

void CSimpleDate::Back(int n)
{
    // Steps month by month so that the year follows each wrap: 2/2024 taken 3 back goes through
    // 1/2024 and 12/2023 to 11/2023.
    for (int i = 0; i < n; ++i) {
        if (--Month <= 0) {
            Month = 12;
            --Year;
        }
    }
}

QString extFormatDateTime(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid || date.m_dt == 0)
        return QString();
    DateParts p{};
    if (!DateToParts(date.m_dt, &p))
        return QString();
    const QString time = Two(p.hour) + QLatin1Char(':') + Two(p.minute) + QLatin1Char(':') + Two(p.second);
    // Below 1 there is no day of the calendar to show: a time of day only.
    if (date.m_dt < 1)
        return time;
    QString text = Two(p.day) + QLatin1Char('/') + Two(p.month) + QLatin1Char('/')
                   + QString::number(p.year).rightJustified(4, QLatin1Char('0'));
    // A date at exactly midnight is shown without a time.
    if (p.hour || p.minute || p.second)
        text += QLatin1Char(' ') + time;
    return text;
}

QString extFormatDateTimeFormat(const QString& format, const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid || date.m_dt == 0)
        return QString();
    if (format.isEmpty())
        return extFormatDateTime(date);
    DateParts p{};
    if (!DateToParts(date.m_dt, &p))
        return QString();

    Language language = Russian;
    int pos = 0;
    // The language code is read in either case. The prefix is left out of the result only when ")"
    // closes it; an unknown code such as "(xx)" keeps the Russian names and is copied as text.
    if (format.size() >= 3 && format[0] == QLatin1Char('(')) {
        const QString code = format.mid(1, 2).toLower();
        bool known = true;
        if (code == QLatin1String("ua"))
            language = Ukrainian;
        else if (code == QLatin1String("en"))
            language = English;
        else if (code != QLatin1String("ru"))
            known = false;
        if (known && format.size() > 3 && format[3] == QLatin1Char(')'))
            pos = 4;
    }

    const MonthNames& month = kMonths[language][p.month - 1];
    QString out;
    bool dayShown = false;
    // A whole run of letters is one token and must match exactly, in lower case: "dd.mm" gives day
    // and month, but "ddmm" and "DD" are copied unchanged.
    while (pos < format.size()) {
        if (!IsTokenLetter(format[pos])) {
            out += format[pos++];
            continue;
        }
        const int start = pos;
        while (pos < format.size() && IsTokenLetter(format[pos]) && pos - start < 255)
            ++pos;
        const QString token = format.mid(start, pos - start);
        if (token == QLatin1String("dd")) {
            out += Two(p.day);
            // Only a day that stands earlier in the format changes the case of the month name: in
            // Russian "dd mmmm" gives "05 марта", while "mmmm dd" gives "Март 05".
            dayShown = true;
        } else if (token == QLatin1String("mm")) {
            out += Two(p.month);
        } else if (token == QLatin1String("yy")) {
            // 2005 gives "05" and 1998 gives "98".
            out += Two(p.year > 1999 ? p.year - 2000 : p.year - 1900);
        } else if (token == QLatin1String("yyyy")) {
            out += QString::number(p.year).rightJustified(4, QLatin1Char('0'));
        } else if (token == QLatin1String("hh")) {
            out += Two(p.hour);
        } else if (token == QLatin1String("nn")) {
            out += Two(p.minute);
        } else if (token == QLatin1String("ss")) {
            out += Two(p.second);
        } else if (token == QLatin1String("mmm")) {
            out += QString::fromUtf16(month.shortName);
        } else if (token == QLatin1String("mmmm")) {
            out += QString::fromUtf16(dayShown ? month.genitive : month.nominative);
        } else {
            out += token;
        }
    }
    return out;
}

// The result is assigned only after the last use of the base, so both may be the same object.
bool analizeDate(const QString& text, COleDateTime& result, const COleDateTime& base)
{
    if (text.isEmpty()) {
        result = COleDateTime();
        return true;
    }
    if (!text[0].isDigit() || text[0].unicode() >= 128)
        return false;

    int pos = 0;
    const Part day = ReadPart(text, pos);
    // Only the widest range is checked here; the length of the particular month is left to
    // SetDateTime.
    if (day.value < 1 || day.value > 31)
        return false;
    int year = base.GetYear();
    int month = base.GetMonth();
    // Text remains only if something follows the separator, so "5/" reads like "5" and takes its
    // month and year from the base.
    if (pos < text.size()) {
        if (!IsDateSeparator(day.end))
            return false;
        const Part m = ReadPart(text, pos);
        if (m.value < 1 || m.value > 12)
            return false;
        month = static_cast<int>(m.value);
        if (pos < text.size()) {
            if (!IsDateSeparator(m.end))
                return false;
            const Part y = ReadPart(text, pos);
            // A year part without digits would silently become 2000.
            if (y.digits == 0)
                return false;
            qint64 value = y.value;
            // 49 becomes 2049, 50 becomes 1950 and 99 becomes 1999; 100 stays as typed and fails
            // the range check below.
            if (value < 50)
                value += 2000;
            else if (value < 100)
                value += 1900;
            if (value < 1900 || value > 2099)
                return false;
            year = static_cast<int>(value);
        }
    }
    COleDateTime date;
    // A nonzero answer means that the parts form no date, as with 31/02/2024. The status carries
    // that to the caller, because the function still returns true.
    if (date.SetDateTime(year, month, static_cast<int>(day.value), base.GetHour(), base.GetMinute(), base.GetSecond())
        != 0)
        date.SetStatus(COleDateTime::invalid);
    result = date;
    return true;
}

void extTrimTime(COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return;
    // Builds the day anew from its year, month and day instead of cutting the fraction off the
    // stored value; if that fails, the date becomes invalid.
    COleDateTime midnight;
    if (midnight.SetDate(date.GetYear(), date.GetMonth(), date.GetDay()) != 0)
        midnight.SetStatus(COleDateTime::invalid);
    date = midnight;
}
