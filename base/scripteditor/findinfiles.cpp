/*
 * Scans one text for the pattern and stores the hits that pass the whole-word test. A hit's line
 * is the number of breaks before it and its column the distance to the last break, so both start
 * at 0. Results and counts add up over calls; nothing here resets them.
 */
#include "base/scripteditor/findinfiles.h"

namespace {

bool IsBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Line breaks before pos; CR LF and LF CR count once.
int LineOf(const QString& text, qsizetype pos)
{
    int line = 0;
    for (qsizetype i = 0; i < pos; ++i) {
        const QChar c = text.at(i);
        if (!IsBreak(c))
            continue;
        ++line;
        // Only two different break characters make a pair: CR LF CR LF counts as 2, and so does LF
        // LF.
        if (i + 1 < pos && IsBreak(text.at(i + 1)) && text.at(i + 1) != c)
            ++i;
    }
    return line;
}

} // namespace

bool FIND_IN_FILES::IsDelimiter(QChar c)
{
    // The underscore is not listed, so "n" is no whole word in "n_1".
    static const QString kDelimiters = QStringLiteral(" !@#$%^&*()[]{}|\\<>,./?`~\t\r\n");
    return kDelimiters.contains(c);
}

void FIND_IN_FILES::FindInString(const QString& text, FIND_IN_FILES_RESULT::FIFType type, int itemKind,
                                 const QString& name)
{
    if (pattern.isEmpty())
        return;
    // Case folding in the search itself keeps the positions those of the text.
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype len = pattern.size();
    bool occurred = false;
    // The search goes on behind the hit, so hits never overlap: "aa" in "aaaa" is found at 0 and
    // 2.
    for (qsizetype i = text.indexOf(pattern, 0, cs); i >= 0; i = text.indexOf(pattern, i + len, cs)) {
        occurred = true;
        if (wholeWord) {
            const bool before = i == 0 || IsDelimiter(text.at(i - 1));
            const bool after = i + len >= text.size() || IsDelimiter(text.at(i + len));
            if (!before || !after)
                continue;
        }
        qsizetype lineStart = i;
        while (lineStart > 0 && !IsBreak(text.at(lineStart - 1)))
            --lineStart;
        qsizetype lineEnd = i;
        while (lineEnd < text.size() && !IsBreak(text.at(lineEnd)))
            ++lineEnd;
        FIND_IN_FILES_RESULT r;
        r.type = type;
        r.itemKind = itemKind;
        r.name = name;
        r.lineText = text.mid(lineStart, lineEnd - lineStart).trimmed().replace(u'\t', u' ');
        r.line = LineOf(text, i);
        // Counted in the untrimmed line, so it can exceed the position in lineText.
        r.column = int(i - lineStart);
        r.length = int(pattern.size());
        results.push_back(r);
        OnMatch(results.back());
    }
    if (occurred)
        ++itemsWithHits;
}
