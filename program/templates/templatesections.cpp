/*
 * Reads a template script as text, without running it, and fills a CTOperation from the sections
 * between '{{BEGIN_x and '}}END_x, where x is APPLY, RECALC or EDIT. A tokenizer with one current
 * token (m_kind, m_token) feeds a descent from section to body to "op." statement to row
 * statement. Each reader expects its first token to be current already and leaves the token after
 * its own part current, so the order of reads is the grammar. Lines in a body that do not start
 * with "op" are skipped, so a statement within an If block is taken whatever the condition says.
 * Errors leave as a CTException that carries a line number.
 */
#include "program/templates/templatesections.h"

#include <limits>

namespace {

// The position of a character here is also its place in kSpacing and its token kind: '-' has index
// 1 and becomes tkOperator + 1. A new operator therefore needs the same place in both tables and
// among the token kinds, and the search count of 17 has to grow with it.
constexpr char16_t kOperators[] = u"+-*/(),.&=<>{}'[]";
// How each operator's token text is spaced: b blank on both sides, r blank after, n none.
constexpr char kSpacing[] = "bbbbnnrnbbbbnnnnn";

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'$' || c == u'_';
}
bool isIdentChar(QChar c)
{
    return isIdentStart(c) || c.isDigit();
}
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool is(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// Makes the next token current and returns false at the end of the text, for which a null
// character also counts. Operators get a spaced text in m_token; a character of no known class
// becomes tkOther with an empty text, so that foreign syntax can be read over.
bool CTScriptReader::NextTemplateToken()
{
    // Two starts are kept: m_scanStart lies before the blanks, so a section can include its
    // indentation, and m_tokenStart lies after them, where the text of an expression begins.
    m_scanStart = m_pos;
    const qsizetype len = m_text.size();
    while (m_pos < len && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t'))
        ++m_pos;
    m_kind = tkEnd;
    m_token.clear();
    m_tokenStart = m_pos;
    if (m_pos >= len || m_text[m_pos].isNull())
        return false;
    const qsizetype start = m_pos;
    const QChar c = m_text[m_pos++];
    // A number carries no sign, since a minus is a token of its own. The fraction may be empty:
    // "12." is one token.
    if (isAsciiDigit(c)) {
        while (m_pos < len && isAsciiDigit(m_text[m_pos]))
            ++m_pos;
        if (m_pos < len && m_text[m_pos] == u'.') {
            ++m_pos;
            while (m_pos < len && isAsciiDigit(m_text[m_pos]))
                ++m_pos;
        }
        m_kind = tkNumber;
        m_token = m_text.mid(start, m_pos - start);
    } else if (isIdentStart(c)) {
        while (m_pos < len && isIdentChar(m_text[m_pos]))
            ++m_pos;
        m_kind = tkIdent;
        m_token = m_text.mid(start, m_pos - start);
    } else if (c == u'"') {
        // m_token gets the content without its outer quotes, and a doubled quote stands for one:
        // "a""b" gives a"b.
        for (;;) {
            if (m_pos >= len || isLineBreak(m_text[m_pos]))
                fail(QStringLiteral("a string is not closed on its line"));
            const QChar s = m_text[m_pos++];
            if (s != u'"') {
                m_token += s;
                continue;
            }
            if (m_pos < len && m_text[m_pos] == u'"') {
                m_token += s;
                ++m_pos;
                continue;
            }
            break;
        }
        m_kind = tkString;
    } else if (const char16_t* op = std::char_traits<char16_t>::find(kOperators, 17, c.unicode())) {
        const int index = int(op - kOperators);
        m_kind = tkOperator + index;
        const QChar next = m_pos < len ? m_text[m_pos] : QChar();
        const auto two = [&](int kind, const char* text) {
            m_kind = kind;
            m_token = QLatin1String(text);
            ++m_pos;
        };
        // The pairs come before the single characters, otherwise ">=" would arrive as two tokens
        // and "{{" would never mark a section.
        if (c == u'>' && next == u'=')
            two(tkGreaterEq, " >= ");
        else if (c == u'<' && next == u'=')
            two(tkLessEq, " <= ");
        else if (c == u'<' && next == u'>')
            two(tkNotEqual, " <> ");
        else if (c == u'{' && next == u'{')
            two(tkOpenBraces, "{{");
        else if (c == u'}' && next == u'}')
            two(tkCloseBraces, "}}");
        else if (kSpacing[index] == 'b')
            m_token = QLatin1Char(' ') + c + QLatin1Char(' ');
        else if (kSpacing[index] == 'r')
            m_token = c + QLatin1Char(' ');
        else
            m_token = c;
    } else if (isLineBreak(c)) {
        // CR LF, and for texts saved on this system also a lone LF (or CR): a line end either
        // way, so that sections after such a line are still found.
        if (m_pos < len && isLineBreak(m_text[m_pos]) && m_text[m_pos] != c)
            ++m_pos;
        m_kind = tkLineEnd;
        m_token = QStringLiteral("<<cr>>");
    } else {
        m_kind = tkOther;
    }
    return m_kind != tkEnd;
}

// Counts from 1. A CR directly before an LF is not counted, so that CR LF makes one line while a
// lone CR or LF also makes one.
int CTScriptReader::lineOf(qsizetype offset) const
{
    int line = 1;
    for (qsizetype i = 0; i < offset && i < m_text.size(); ++i)
        if (m_text[i] == u'\n' || (m_text[i] == u'\r' && (i + 1 >= m_text.size() || m_text[i + 1] != u'\n')))
            ++line;
    return line;
}

// Throws and so never returns, which is why callers go on without a return after it.
void CTScriptReader::fail(const QString& what) const
{
    throw CTException(QStringLiteral("line %1: %2").arg(lineOf(m_pos)).arg(what));
}

// Checks the current token and then moves past it; on a mismatch the exception leaves the token
// where it was.
void CTScriptReader::expect(int kind, const char* what)
{
    if (m_kind != kind)
        fail(QStringLiteral("%1 expected").arg(QLatin1String(what)));
    NextTemplateToken();
}

// The end of the text does not count as a line end here, and neither does a comment after the
// statement: both raise the error.
void CTScriptReader::expectLineEnd()
{
    expect(tkLineEnd, "the end of the line");
}

// Returns the whole part of a number: "12.7" gives 12. The sign is applied after the range check,
// so values run from -2147483647 to 2147483647. With allowSign false a minus is an error.
long CTScriptReader::readNumber(bool allowSign)
{
    bool negative = false;
    if (allowSign && m_kind == tkMinus) {
        negative = true;
        NextTemplateToken();
    }
    if (m_kind != tkNumber)
        fail(QStringLiteral("a number expected"));
    const QString digits = m_token.section(QLatin1Char('.'), 0, 0);
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok || value > std::numeric_limits<qint32>::max())
        fail(QStringLiteral("the number %1 is too large").arg(digits));
    NextTemplateToken();
    return negative ? -long(value) : long(value);
}

bool CTScriptReader::readBool()
{
    if (m_kind != tkIdent)
        fail(QStringLiteral("True or False expected"));
    const bool value = is(m_token, "True");
    NextTemplateToken();
    return value;
}

// The text is copied before moving on, because the next token overwrites m_token.
QString CTScriptReader::readString()
{
    if (m_kind != tkString)
        fail(QStringLiteral("a string expected"));
    QString value = m_token;
    NextTemplateToken();
    return value;
}

// Skips token by token, so an unclosed string on the line still raises an error. Returns the
// offset of the line break, or of the end of the text, and leaves the first token of the next line
// current.
qsizetype CTScriptReader::readRestOfLine()
{
    while (m_kind != tkLineEnd && m_kind != tkEnd)
        NextTemplateToken();
    const qsizetype end = m_tokenStart;
    // The last line of a text may end without a line break.
    if (m_kind == tkLineEnd)
        NextTemplateToken();
    return end;
}

// An expression keeps the text the author wrote ("a Mod b", "x ^ 2"), blanks at its ends aside:
// a template opened and confirmed unchanged writes it back as it was.
QString CTScriptReader::readValue()
{
    // Taken before any token is read, since an expression may begin with a string. "Rent" alone on
    // the line gives Rent, whereas "Rent " & x gives ="Rent " & x with its quotes: the leading
    // equals sign tells an expression from a plain text.
    const qsizetype from = m_tokenStart;
    if (m_kind == tkString) {
        const QString text = m_token;
        NextTemplateToken();
        if (m_kind == tkLineEnd) {
            NextTemplateToken();
            return text;
        }
    }
    const qsizetype end = readRestOfLine();
    return QLatin1Char('=') + m_text.mid(from, end - from).trimmed();
}

// Fills m_op as it reads. When an error is thrown halfway, the fields set so far remain, but the
// section offsets in m_op stay 0, as they are copied only at the end. An empty text clears the
// offsets and leaves the rest of m_op alone.
void CTScriptReader::Parse()
{
    std::fill(std::begin(m_offsets), std::end(m_offsets), 0);
    m_op.ApplyBegin = m_op.ApplyEnd = m_op.RecalcBegin = m_op.RecalcEnd = m_op.EditBegin = m_op.EditEnd = 0;
    if (m_text.isEmpty())
        return;
    ResetTemplateLevels(m_op);
    NextTemplateToken();
    // Apostrophes inside strings never get here, because the tokenizer has consumed them as part
    // of the string.
    while (m_kind != tkEnd) {
        if (m_kind == tkApostrophe)
            parseSection(m_scanStart);
        else
            NextTemplateToken();
    }
    m_op.ApplyBegin = m_offsets[0];
    m_op.ApplyEnd = m_offsets[1];
    m_op.RecalcBegin = m_offsets[2];
    m_op.RecalcEnd = m_offsets[3];
    m_op.EditBegin = m_offsets[4];
    m_op.EditEnd = m_offsets[5];
}

// The current token is an apostrophe that began at `begin`: a marker line opens a section, any
// other comment is read over as raw text, whatever quotes it holds.
void CTScriptReader::parseSection(qsizetype begin)
{
    qsizetype p = m_pos;
    while (p < m_text.size() && (m_text[p] == u' ' || m_text[p] == u'\t'))
        ++p;
    // Looks at the raw text instead of asking for a token: in a comment such as ' say "hello the
    // tokenizer would fail on the open quote.
    if (!QStringView(m_text).mid(p).startsWith(u"{{")) {
        readRestOfLineRaw();
        return;
    }
    NextTemplateToken(); // "{{"
    NextTemplateToken();
    if (m_kind != tkIdent)
        return;
    static const char* const names[] = {"APPLY", "RECALC", "EDIT"};
    for (int k = 0; k < 3; ++k) {
        if (!is(m_token, (QByteArray("BEGIN_") + names[k]).constData()))
            continue;
        NextTemplateToken();
        if (m_kind != tkLineEnd)
            fail(QStringLiteral("the line of BEGIN_%1 goes on after its name").arg(QLatin1String(names[k])));
        NextTemplateToken();
        parseBody(QLatin1String(names[k]));
        // The pair of section k sits at 2k and 2k + 1, so RECALC uses 2 and 3. The range starts at
        // the blanks before the opening apostrophe and ends where the line after END_x starts,
        // hence it includes both marker lines. If a section occurs twice, the later offsets win
        // while the statements of both take effect.
        m_offsets[2 * k] = int(begin);
        m_offsets[2 * k + 1] = int(m_kind == tkEnd ? m_text.size() : m_scanStart);
        return;
    }
    readRestOfLineRaw();
}

// Skips characters from m_pos, without tokenizing. The current token must still be on the line to
// be skipped; called with a line end as the current token, it would swallow the following line.
void CTScriptReader::readRestOfLineRaw()
{
    while (m_pos < m_text.size() && !isLineBreak(m_text[m_pos]) && !m_text[m_pos].isNull())
        ++m_pos;
    NextTemplateToken(); // the line end, or the end of the text
    if (m_kind == tkLineEnd)
        NextTemplateToken();
}

// Starts at the first token of the line after the BEGIN marker. Every branch finishes its line, so
// "op" is recognized only as the first word of a line.
void CTScriptReader::parseBody(const QString& name)
{
    while (m_kind != tkEnd) {
        if (m_kind == tkApostrophe) {
            qsizetype p = m_pos;
            while (p < m_text.size() && (m_text[p] == u' ' || m_text[p] == u'\t'))
                ++p;
            // Only the braces are made current here; the checks after the loop then tell a proper
            // end from a text that ran out.
            if (QStringView(m_text).mid(p).startsWith(u"}}")) {
                NextTemplateToken();
                break;
            }
            readRestOfLineRaw();
        } else if (m_kind == tkIdent && is(m_token, "op")) {
            NextTemplateToken();
            if (m_kind != tkDot)
                fail(QStringLiteral("\"op\" is not followed by a full stop"));
            NextTemplateToken();
            if (m_kind != tkIdent)
                fail(QStringLiteral("\"op.\" is not followed by a member name"));
            // A copy is needed, because reading the arguments replaces m_token.
            const QString member = m_token;
            NextTemplateToken();
            parseStatement(member);
        } else {
            // Also handles blank lines: the line end is already current and is simply passed.
            readRestOfLine();
        }
    }
    if (m_kind != tkCloseBraces)
        fail(QStringLiteral("the section BEGIN_%1 is not closed").arg(name));
    NextTemplateToken();
    if (m_kind != tkIdent || m_token.compare(QStringLiteral("END_") + name, Qt::CaseInsensitive) != 0)
        fail(QStringLiteral("the section BEGIN_%1 is closed by another end line").arg(name));
    NextTemplateToken();
    if (m_kind != tkLineEnd && m_kind != tkEnd)
        fail(QStringLiteral("the line of END_%1 goes on after its name").arg(name));
    if (m_kind == tkLineEnd)
        NextTemplateToken();
}

// Handles one statement after "op." and its member name. Properties take an equals sign, methods
// take their arguments without parentheses. Rows are numbered from 1 in the script and from 0 in
// op.Rows.
void CTScriptReader::parseStatement(const QString& member)
{
    CTOperation& op = m_op;
    // Reads "destination, source" and returns the destination row with the copy text: CopyEntities
    // 3, 1 gives the row at index 2 and "=E1". The pointer is used at once, before another call
    // can add rows.
    const auto copyPair = [&](const char* code) {
        const long d = readNumber(false);
        readComma();
        const long s = readNumber(false);
        expectLineEnd();
        if (d <= 0 || s <= 0)
            fail(QStringLiteral("%1 names row 0").arg(member));
        EnsureTemplateRow(op, d - 1);
        return std::pair{&op.Rows[size_t(d - 1)], QStringLiteral("=%1%2").arg(QLatin1String(code)).arg(s)};
    };
    if (is(member, "TransCount")) {
        expect(tkEquals, "\"=\"");
        const long n = readNumber(false);
        expectLineEnd();
        if (n <= 0)
            fail(QStringLiteral("TransCount is not positive"));
        // The count only ever raises the number of rows; a smaller one removes nothing.
        if (n >= op.RowCount())
            EnsureTemplateRow(op, n - 1);
    } else if (is(member, "TransList")) {
        expect(tkOpenParen, "\"(\"");
        const long r = readNumber(false);
        expect(tkCloseParen, "\")\"");
        expect(tkDot, "\".\"");
        if (m_kind != tkIdent)
            fail(QStringLiteral("a member of TransList expected"));
        const QString rowMember = m_token;
        NextTemplateToken();
        parseRowStatement(r - 1, rowMember);
    } else if (is(member, "Name") || is(member, "Name2")) {
        expect(tkEquals, "\"=\"");
        op.OpName = readValue();
    } else if (is(member, "Memo") || is(member, "Memo2")) {
        expect(tkEquals, "\"=\"");
        // A bar stands for a line break, as a script literal cannot span lines: "a|b" becomes two
        // lines.
        op.OpMemo = readValue().replace(QLatin1Char('|'), QStringLiteral("\r\n"));
    } else if (is(member, "Tag")) {
        expect(tkEquals, "\"=\"");
        op.OpTag = readValue();
    } else if (is(member, "FormID")) {
        expect(tkEquals, "\"=\"");
        op.OpFormID = readNumber(true);
        expectLineEnd();
    } else if (is(member, "SetFolder")) {
        op.OpFolderID = readNumber(true);
        expectLineEnd();
    } else if (is(member, "Autonum")) {
        expectLineEnd();
        op.OpAutonum = true;
    } else if (is(member, "CalcSum")) {
        op.OpSumFormula = readString();
        expectLineEnd();
    } else if (is(member, "CopyEntities")) {
        auto [row, text] = copyPair("E");
        row->EntCopy = text;
    } else if (is(member, "CopyEntSeries")) {
        auto [row, text] = copyPair("ES");
        row->EntCopy = text;
    } else if (is(member, "CopyCurs")) {
        auto [row, text] = copyPair("M");
        row->CurCopy = text;
    } else if (is(member, "CopyMiscs")) {
        const long no = readNumber(true);
        readComma();
        auto [row, text] = copyPair("M");
        row->MiscCopies[no] = text;
    } else if (is(member, "CopyAccounts") || is(member, "CopyAgents")) {
        // The flags choose the side: False is debit or "to", True is credit or "from".
        // CopyAccounts 2, True, 1, False stores "=D1" in AccCrCopy of the second row; a fifth
        // argument of True makes it "=D1&".
        const bool accounts = is(member, "CopyAccounts");
        const long d = readNumber(false);
        readComma();
        const bool dstSecond = readBool();
        readComma();
        const long s = readNumber(false);
        readComma();
        const bool srcSecond = readBool();
        bool single = false;
        if (m_kind == tkComma) {
            NextTemplateToken();
            single = readBool();
        }
        expectLineEnd();
        if (d <= 0 || s <= 0)
            fail(QStringLiteral("%1 names row 0").arg(member));
        EnsureTemplateRow(op, d - 1);
        CTTransaction& row = op.Rows[size_t(d - 1)];
        const QString code = QLatin1String(accounts ? (srcSecond ? "C" : "D") : (srcSecond ? "AF" : "AT"));
        QString text = QStringLiteral("=%1%2").arg(code).arg(s);
        if (single)
            text += QLatin1Char('&');
        if (accounts)
            (dstSecond ? row.AccCrCopy : row.AccDbCopy) = text;
        else
            (dstSecond ? row.AgFromCopy : row.AgToCopy) = text;
    } else {
        // Unknown members are ignored rather than refused, so a script may use more of the
        // operation than is read here.
        readRestOfLine();
    }
}

// Here i is already zero-based, so TransList(0) arrives as -1 and is refused.
void CTScriptReader::parseRowStatement(long i, const QString& member)
{
    CTOperation& op = m_op;
    if (i < 0)
        fail(QStringLiteral("TransList names row 0"));
    // The row is requested only when a branch calls this, after its arguments and line end were
    // read, so a malformed statement adds no row.
    const auto row = [&]() -> CTTransaction& {
        EnsureTemplateRow(op, i);
        return op.Rows[size_t(i)];
    };
    if (is(member, "SetAccDb") || is(member, "SetAccCr")) {
        const long n = readNumber(true);
        expectLineEnd();
        // Accounts do not create their row: TransCount or another statement must have made it
        // earlier in the text.
        if (i >= op.RowCount())
            fail(QStringLiteral("%1 names row %2 beyond the row count").arg(member).arg(i + 1));
        (is(member, "SetAccDb") ? op.Rows[size_t(i)].AccDb : op.Rows[size_t(i)].AccCr) = n;
    } else if (is(member, "SetAgTo") || is(member, "SetAgFrom")) {
        const long n = readNumber(true);
        expectLineEnd();
        SetRowAgent(op, i, is(member, "SetAgFrom") ? asFrom : asTo, n);
    } else if (is(member, "SetAgMCTo")) {
        expectLineEnd();
        CTTransaction& r = row();
        // The fixed agent is cleared along with setting the flag and the copy text, so that an
        // earlier SetAgTo for this row does not linger.
        r.AgTo = 0;
        r.AgToMC = true;
        r.AgToCopy = QStringLiteral("=MC");
    } else if (is(member, "SetAgMCFrom")) {
        expectLineEnd();
        CTTransaction& r = row();
        r.AgFrom = 0;
        r.AgFromMC = true;
        r.AgFromCopy = QStringLiteral("=MC");
    } else if (is(member, "SetEnt")) {
        const long n = readNumber(true);
        expectLineEnd();
        SetRowEntity(op, i, n);
    } else if (is(member, "SetCur")) {
        readNumber(false); // the currency part: templates set the first
        readComma();
        const long n = readNumber(true);
        expectLineEnd();
        row().Cur = n;
    } else if (is(member, "SetMisc")) {
        const long no = readNumber(true);
        readComma();
        const long n = readNumber(true);
        expectLineEnd();
        row().SetMisc(no, n);
    } else if (is(member, "SetTax")) {
        const long n = readNumber(true);
        readComma();
        const QString text = readString();
        expectLineEnd();
        row().SetTax(n, text);
    } else if (is(member, "CalcSum") || is(member, "CalcQty")) {
        const QString formula = readString();
        expectLineEnd();
        (is(member, "CalcSum") ? row().SumFormula : row().QtyFormula) = formula;
    } else {
        readRestOfLine();
    }
}

// The reader works directly on op, so a caller that catches a CTException holds a partly filled
// operation.
void ParseTemplateScript(const QString& text, CTOperation& op)
{
    CTScriptReader reader(text, op);
    reader.Parse();
}
