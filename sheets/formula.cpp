/*
 * Turns a cell's formula into a script expression in one pass from left to right over the text.
 * TranslateFormula cuts it into quoted strings, numbers, words and single characters;
 * parseReference decides whether a word names a cell, and such words and SUM ranges become calls
 * with 0-based indexes. Blanks outside quotes are dropped, and a SUM without a readable range
 * gives no output for the part already read. No state is kept between calls, and nothing is
 * evaluated here.
 */
#include "sheets/formula.h"

#include <optional>

namespace {

// Only ASCII letters and digits count: other characters are copied like punctuation.
bool isLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool isAlnum(QChar c)
{
    return isLetter(c) || isDigit(c);
}

struct Reference {
    QString sheet; // empty: the active page
    int column = 0; // 0-based
    int row = 0;
};

// A reference: an optional "Sheet!" part, then one or two letters and at least one digit (what
// follows the digits is ignored); columns A..IV, rows up to 65536.
std::optional<Reference> parseReference(const QString& word)
{
    Reference ref;
    QString rest = word;
    const qsizetype bang = word.indexOf(u'!');
    if (bang >= 0) {
        ref.sheet = word.left(bang);
        rest = word.mid(bang + 1);
    }
    if (rest.size() > 18)
        return std::nullopt;
    qsizetype i = 0;
    int column = 0;
    while (i < rest.size() && i < 2 && isLetter(rest.at(i))) {
        // Letters count in base 26 with A as 1, so there is no zero digit: IV is 9 * 26 + 22 =
        // 256, which becomes index 255, the last one accepted below.
        column = column * 26 + (rest.at(i).toUpper().unicode() - u'A' + 1);
        ++i;
    }
    if (i == 0 || i >= rest.size() || !isDigit(rest.at(i)))
        return std::nullopt;
    qint64 row = 0;
    for (; i < rest.size() && isDigit(rest.at(i)); ++i) {
        row = row * 10 + rest.at(i).digitValue();
        // Checked at each digit, so a long run of digits stops here before the number can
        // overflow.
        if (row > 65536)
            return std::nullopt;
    }
    ref.column = column - 1;
    ref.row = static_cast<int>(row) - 1;
    if (ref.column >= 256 || ref.row > 65535)
        return std::nullopt;
    return ref;
}

QString quoted(const QString& sheet)
{
    return u'"' + sheet + u'"';
}

} // namespace

QString TranslateFormula(const QString& text)
{
    if (!text.startsWith(u'='))
        return text;
    QString out;
    const qsizetype n = text.size();
    qsizetype i = 1;
    // Each branch moves i forward by at least one character, also before a continue, so the loop
    // ends for any text.
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u' ' || c == u'\t') {
            ++i;
        } else if (c == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            // Without a closing quote the rest of the text is copied as it is. What looks like a
            // reference inside quotes is not rewritten.
            const qsizetype end = close < 0 ? n : close + 1;
            out += text.mid(i, end - i);
            i = end;
        } else if (isDigit(c)) {
            const qsizetype start = i;
            while (i < n && isDigit(text.at(i)))
                ++i;
            // One point or comma directly after the digits belongs to the number, with or without
            // digits after it: 1.5 and 1,5 are each copied in one piece.
            if (i < n && (text.at(i) == u'.' || text.at(i) == u',')) {
                ++i;
                while (i < n && isDigit(text.at(i)))
                    ++i;
            }
            out += text.mid(start, i - start);
        } else if (isLetter(c) || c == u'_') {
            const qsizetype start = i;
            while (i < n && (isAlnum(text.at(i)) || text.at(i) == u'_' || text.at(i) == u'!'))
                ++i;
            const QString word = text.mid(start, i - start);
            if (word.size() >= 50) {
                out += word;
            } else if (word.compare(u"SUM", Qt::CaseInsensitive) == 0) {
                if (i >= n || text.at(i) != u'(')
                    continue;
                ++i; // "("
                const qsizetype firstStart = i;
                if (i < n)
                    ++i; // the first character, whatever it is
                while (i < n && (isAlnum(text.at(i)) || text.at(i) == u'!'))
                    ++i;
                const QString first = text.mid(firstStart, i - firstStart);
                if (i >= n || text.at(i) != u':')
                    continue;
                ++i;
                const qsizetype secondStart = i;
                if (i < n)
                    ++i;
                while (i < n && isAlnum(text.at(i)))
                    ++i;
                const QString second = text.mid(secondStart, i - secondStart);
                const auto a = parseReference(first);
                const auto b = parseReference(second);
                if (!a || !b || !b->sheet.isEmpty())
                    continue; // what was read gives nothing; a ")" after it stays
                if (i < n && text.at(i) == u')')
                    ++i;
                // The range goes column first: SUM(A1:B3) gives F_SUM_(0,0,1,2).
                if (a->sheet.isEmpty())
                    out += QStringLiteral("F_SUM_(%1,%2,%3,%4)").arg(a->column).arg(a->row).arg(b->column).arg(b->row);
                else
                    out += QStringLiteral("F_SUM_S_(%1,%2,%3,%4,%5)")
                               .arg(quoted(a->sheet))
                               .arg(a->column)
                               .arg(a->row)
                               .arg(b->column)
                               .arg(b->row);
            } else if (const auto ref = parseReference(word)) {
                // Here the row goes first, the other way round from F_SUM_: C5 gives C_V_(4,2),
                // and Sheet2!C5 gives C_V_S_("Sheet2",4,2).
                if (ref->sheet.isEmpty())
                    out += QStringLiteral("C_V_(%1,%2)").arg(ref->row).arg(ref->column);
                else
                    out += QStringLiteral("C_V_S_(%1,%2,%3)").arg(quoted(ref->sheet)).arg(ref->row).arg(ref->column);
            } else {
                out += word;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
