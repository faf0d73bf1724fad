/*
 * Turns a string expression into plain text with marked ranges, and such a text back into an
 * expression. Both directions run on CVScaner: Read walks the code's tokens, Write the text's.
 * Marks are positions in the text, so both first reduce each line break to a single CR.
 */
#include "base/scripteditor/stringcode.h"

#include "base/scripteditor/vscanner.h"

namespace {

QString NormaliseBreaks(QString s)
{
    // The pair goes first: replacing LF alone beforehand would turn one CR LF into two breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    s.replace(u'\n', u'\r');
    return s;
}

// The kinds that Write puts inside quotes; a term that follows one must close the literal first.
bool IsTextKind(int kind)
{
    return kind == CVScaner::Literal || kind == CVScaner::Other || kind == CVScaner::Blank;
}

} // namespace

CStringCode CStringCode::Read(const QString& code)
{
    CStringCode result;
    const QString normal = NormaliseBreaks(code);
    CVScaner scanner(normal);
    bool started = false;
    while (scanner.NextCode()) {
        const int kind = scanner.Kind();
        if (!started) {
            if (kind != CVScaner::Literal && kind != CVScaner::CStrTerm)
                continue;
            started = true;
            scanner.SetPrefix();
            result.prefix = scanner.Prefix();
        }
        if (kind == CVScaner::Literal || kind == CVScaner::CStrTerm || kind == CVScaner::Word) {
            // The range is taken before the text grows, so its start is the present length: after
            // "ab", the expression n becomes Range{2, 1}. A bare word is marked like a CStr term,
            // so Write gives it back inside CStr().
            if (kind != CVScaner::Literal)
                result.marked.append(Range{int(result.text.size()), int(scanner.Text().size())});
            result.text += scanner.Text();
        } else if (kind == CVScaner::LineBreak) {
            result.text += u'\r';
        }
    }
    if (!started)
        result.prefix = normal;
    result.lineFeed = scanner.LineFeedSeen();
    return result;
}

bool CStringCode::IsMarkedAt(int pos) const
{
    for (const Range& r : marked)
        if (pos >= r.start && pos < r.start + r.length)
            return true;
    return false;
}

QString CStringCode::Write() const
{
    QString body = NormaliseBreaks(text);
    // Noted before the trimming below, which removes the break too. The text ab plus CR is written
    // as "ab" plus CR; a space after that CR would lose the break. Cutting only at the end leaves
    // the marked positions valid.
    const bool trailingBreak = body.endsWith(u'\r');
    int end = int(body.size());
    while (end > 0 && body.at(end - 1).isSpace())
        --end;
    body.truncate(end);

    QString result;
    QString indent;
    if (!prefix.isEmpty()) {
        indent = QString(prefix.size(), u' ');
        // A prefix that ends in a line continuation needs a new line after it, otherwise a space
        // is enough.
        result = prefix.endsWith(u'_') ? prefix + u'\r' + indent : prefix + u' ';
    }

    CVScaner scanner(body);
    while (scanner.NextText()) {
        const QString& t = scanner.Text();
        // The position where a token starts decides for the whole token; a lone space or a break
        // is not stored as marked.
        const bool marked = !t.isEmpty() && t != u" " && !CVScaner::IsBreak(t.at(0)) && IsMarkedAt(scanner.TokenStart());
        scanner.StoreToken(marked);
    }
    const QList<CVScaner::CToken>& tokens = scanner.Tokens();
    if (tokens.isEmpty())
        return result + QStringLiteral("\"\"") + (trailingBreak ? QStringLiteral("\r") : QString());

    auto isExpr = [&](qsizetype i) { return tokens.at(i).kind == CVScaner::Marked; };
    if (!isExpr(0))
        result += u'"';
    // The quote is open on entering a step exactly when its token is not Marked. For ab, CR and a
    // marked n the loop gives "ab" & _ and, on the next line, CStr(n). Two breaks in a row give an
    // empty literal between them.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const CVScaner::CToken& tok = tokens.at(i);
        const bool hasPrev = i > 0;
        const bool hasNext = i + 1 < tokens.size();
        if (tok.kind == CVScaner::LineBreak) {
            if (!hasPrev || !isExpr(i - 1))
                result += u'"';
            if (lineFeed)
                result += QStringLiteral(" & vbLf");
            result += QStringLiteral(" & _\r") + indent;
            if (hasNext && !isExpr(i + 1))
                result += u'"';
        } else if (tok.kind == CVScaner::Marked) {
            // After another expression nothing is added here, since that one has already written
            // the " & ".
            if (hasPrev && IsTextKind(tokens.at(i - 1).kind))
                result += QStringLiteral("\" & ");
            result += QStringLiteral("CStr(") + tok.text + u')';
            if (hasNext && tokens.at(i + 1).kind != CVScaner::LineBreak) {
                result += QStringLiteral(" & ");
                if (!isExpr(i + 1))
                    result += u'"';
            }
        } else {
            // A quote inside a literal is written doubled, as the language reads it.
            QString piece = tok.text;
            piece.replace(u'"', QStringLiteral("\"\""));
            result += piece;
        }
    }
    if (!isExpr(tokens.size() - 1))
        result += u'"';
    if (trailingBreak)
        result += u'\r';
    return result;
}
