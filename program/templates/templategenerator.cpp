/*
 * Turns the rows and settings of a CTOperation into script text and splices that text into an
 * existing script. Small helpers format single lines, each section emitter gathers lines into
 * captioned blocks, and BuildTemplateScript puts the three finished sections in place by the
 * offsets the operation carries. The emitters for EDIT and RECALC read the dependency levels of
 * the rows, so these must be up to date before the call. EmitApplySection also writes to the
 * operation, which is why it and its callers take it non-const.
 */
#include "program/templates/templategenerator.h"

#include "base/foundation/datetext.h"
#include "base/ui/appdata.h"
#include "program/templates/templaterefs.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// Only a capacity reserved ahead to save reallocations; a section that grows longer is still built
// in full.
constexpr qsizetype kSectionReserve = 32000;

// Inside a script literal a quote is written twice: a"b becomes a""b. The string is taken by
// value, so the caller's text stays unchanged.
QString doubledQuotes(QString s)
{
    return s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

// One statement on the script's `op` parameter. Assignments use it too, by passing arguments that
// begin with "= ". Without arguments no blank follows the member, so Autonum gives "op.Autonum"
// after the two-blank indent.
QString opLine(const QString& member, const QString& args = {})
{
    return QStringLiteral("  op.") + member + (args.isEmpty() ? QString() : QLatin1Char(' ') + args)
           + QStringLiteral("\r\n");
}

// Rows count from 0 here and from 1 in the script: index 0 with SetAccDb and 15 gives
// "op.TransList(1).SetAccDb 15".
QString rowLine(long index, const QString& member, const QString& args = {})
{
    return opLine(QStringLiteral("TransList(%1).%2").arg(index + 1).arg(member), args);
}

QString quotedArg(const QString& s)
{
    return QLatin1Char('"') + doubledQuotes(s) + QLatin1Char('"');
}

QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// The prefix is joined after toUpper, which therefore touches only the digits: 65 gives &H41.
QString hexText(unsigned v)
{
    return QStringLiteral("&H") + QString::number(v, 16).toUpper();
}

// A value of the operation: a literal text, or an expression when it begins with "=".
QString valueLine(const QString& member, const QString& value)
{
    // An unset value gets no line at all, which is not the same as assigning an empty string.
    if (value.isEmpty())
        return {};
    // The expression goes out unquoted, so "=a + b" becomes "= a + b" while the text abc becomes =
    // "abc". A lone "=" followed by nothing but blanks counts as unset.
    if (value.startsWith(QLatin1Char('='))) {
        const QString expression = value.mid(1).trimmed();
        return expression.isEmpty() ? QString() : opLine(member, QStringLiteral("= ") + expression);
    }
    return opLine(member, QStringLiteral("= ") + quotedArg(value));
}

// The caption is written only along with lines, so a section shows no headings for things the
// template doesn't use.
void appendBlock(QString& section, const char* title, const QString& lines)
{
    if (lines.isEmpty())
        return;
    // Block titles hold Cyrillic letters and are decoded as UTF-8; section names are plain ASCII
    // and can go through QLatin1String.
    section += QStringLiteral("  '--") + QString::fromUtf8(title) + QStringLiteral("--\r\n");
    section += lines;
}

// The marker is a script comment, so it has no effect when the script runs. The name must be the
// one later given to endSection.
QString beginSection(const char* name)
{
    QString s;
    s.reserve(kSectionReserve);
    s += QStringLiteral("  '{{ BEGIN_") + QLatin1String(name) + QStringLiteral("\r\n");
    return s;
}

void endSection(QString& s, const char* name)
{
    s += QStringLiteral("  '}} END_") + QLatin1String(name) + QStringLiteral("\r\n");
}

// Written even for an operation without rows, so APPLY and EDIT always carry a count. RECALC has
// none.
QString transCountBlock(const CTOperation& op)
{
    return QStringLiteral("  '--Число проводок--\r\n")
           + opLine(QStringLiteral("TransCount"), QStringLiteral("= %1").arg(op.RowCount()));
}

// The source row written after a code in a copy reference; 0 when there is none.
long sourceRow(const QString& text, QStringView code, bool* single = nullptr)
{
    // `end` is used as the position just behind the number, where an "&" marks the single form:
    // "=D2&" read with code D gives row 2 and sets *single. When no row is found *single keeps the
    // caller's value.
    qsizetype end = 0;
    const long n = RefNumberAfter(text, code, &end);
    if (n <= 0)
        return 0;
    if (single)
        *single = end < text.size() && text[end] == u'&';
    return n;
}

// Reads the row behind the first E: "=E3" gives 3, "=ES3" gives 3 with *series set. Without an E
// the function returns before it touches *series, so the caller has to initialise it.
long entitySource(const QString& text, bool* series)
{
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    if (e < 0)
        return 0;
    qsizetype pos = e + 1;
    *series = false;
    // One character between E and the digits is stepped over whatever it is; only S changes the
    // result.
    if (pos < text.size() && !text[pos].isDigit()) {
        *series = text[pos] == u'S';
        ++pos;
    }
    const long n = RefNumberAfter(text.mid(pos), u"");
    return n > 0 ? n : 0;
}

// The target row is turned from 0-based to 1-based here, while the source row was read from a
// reference and is already 1-based. Target row 0, first side, from the second side of row 2 gives
// "1, False, 2, True".
QString copyPairLine(const char* member, long row, bool dstSecond, long source, bool srcSecond, bool single)
{
    QString args =
        QStringLiteral("%1, %2, %3, %4").arg(row + 1).arg(boolText(dstSecond)).arg(source).arg(boolText(srcSecond));
    // The fifth argument is left out when not wanted, never written as False.
    if (single)
        args += QStringLiteral(", True");
    return opLine(QLatin1String(member), args);
}

// The copy line of one side of an account or agent pair: the first code names the first side
// of the source row, the second code its second side.
QString pairSideLine(const char* member, long row, bool dstSecond, const QString& copy, QStringView first,
                     QStringView second)
{
    // The first code wins if the text holds both. For the debit of row 0 with "=C2", D finds
    // nothing and C finds row 2, so the line copies from the second side of row 2. `single` is
    // still false at the second attempt because a failed search doesn't set it.
    bool single = false;
    if (long s = sourceRow(copy, first, &single))
        return copyPairLine(member, row, dstSecond, s, false, single);
    if (long s = sourceRow(copy, second, &single))
        return copyPairLine(member, row, dstSecond, s, true, single);
    // A text that names no row, an empty one included, yields no line, and the caller may append
    // the result unchecked.
    return {};
}

} // namespace

QString EmitScriptHeader()
{
    const QString when = extFormatDateTime(COleDateTime::GetCurrentTime());
    const QString line = QLatin1Char('\'') + QString(46, QLatin1Char('=')) + QStringLiteral("\r\n");
    // Both values go into one arg call, which fills the places in a single pass; a "%1" inside the
    // user name is thus not replaced again.
    return line + QStringLiteral("'= Земвик 7.4 \r\n'= Создан : %1\r\n'= Автор  : %2\r\n").arg(when, extGetUserName())
           + line + QStringLiteral("\r\n");
}

// Writes the fixed values of the operation and its rows. A zero id means that nothing is chosen
// and gives no line. Blocks come in a fixed order, which matters because BuildTemplateScript
// compares sections as plain text.
QString EmitApplySection(CTOperation& op)
{
    QString s = beginSection("APPLY");
    s += transCountBlock(op);
    QString general;
    if (op.OpFormID)
        general += opLine(QStringLiteral("FormID"), QStringLiteral("= %1").arg(op.OpFormID));
    if (op.OpFolderID)
        general += opLine(QStringLiteral("SetFolder"), QString::number(op.OpFolderID));
    if (op.OpAutonum)
        general += opLine(QStringLiteral("Autonum"));
    general += valueLine(QStringLiteral("Name2"), op.OpName);
    // A quoted literal has to stay on one script line, so the memo's line breaks are turned into
    // "|".
    general +=
        valueLine(QStringLiteral("Memo2"), QString(op.OpMemo).replace(QStringLiteral("\r\n"), QStringLiteral("|")));
    general += valueLine(QStringLiteral("Tag"), op.OpTag);
    appendBlock(s, "Общие", general);

    // One pass over the rows fills six lists, so the script is grouped by kind of value first and
    // by row within each kind.
    QString accounts, currencies, agents, items, miscs, taxes;
    for (long i = 0; i < op.RowCount(); ++i) {
        CTTransaction& r = op.Rows[size_t(i)];
        if (r.AccDb)
            accounts += rowLine(i, QStringLiteral("SetAccDb"), QString::number(r.AccDb));
        if (r.AccCr)
            accounts += rowLine(i, QStringLiteral("SetAccCr"), QString::number(r.AccCr));
        if (r.Cur)
            currencies += rowLine(i, QStringLiteral("SetCur"), QStringLiteral("1, %1").arg(r.Cur));
        // The id is cleared so that the branch below reaches SetAgMCTo, as an id has priority over
        // the flag. The copy text stays "=MC", and a second run therefore folds it again with the
        // same result.
        if (r.AgToCopy.compare(QStringLiteral("=MC"), Qt::CaseInsensitive) == 0) {
            r.AgTo = 0;
            r.AgToMC = true;
        }
        if (r.AgFromCopy.compare(QStringLiteral("=MC"), Qt::CaseInsensitive) == 0) {
            r.AgFrom = 0;
            r.AgFromMC = true;
        }
        if (r.AgTo)
            agents += rowLine(i, QStringLiteral("SetAgTo"), QString::number(r.AgTo));
        else if (r.AgToMC)
            agents += rowLine(i, QStringLiteral("SetAgMCTo"));
        if (r.AgFrom)
            agents += rowLine(i, QStringLiteral("SetAgFrom"), QString::number(r.AgFrom));
        else if (r.AgFromMC)
            agents += rowLine(i, QStringLiteral("SetAgMCFrom"));
        if (r.Ent)
            items += rowLine(i, QStringLiteral("SetEnt"), QString::number(r.Ent));
        // A row may hold several of these, one line each: number 2 with id 15 gives "SetMisc 2,
        // 15".
        for (const auto& [no, id] : r.Miscs)
            miscs += rowLine(i, QStringLiteral("SetMisc"), QStringLiteral("%1, %2").arg(no).arg(id));
        // The text is filled in last, so a "%1" or "%2" the user typed in it isn't mistaken for a
        // place to fill.
        for (const auto& [tax, text] : r.Taxes)
            taxes += rowLine(i, QStringLiteral("SetTax"), QStringLiteral("%1, %2").arg(tax).arg(quotedArg(text)));
    }
    appendBlock(s, "Счета", accounts);
    appendBlock(s, "Валюты", currencies);
    appendBlock(s, "Корреспонденты", agents);
    appendBlock(s, "Объекты учета", items);
    appendBlock(s, "Разное", miscs);
    appendBlock(s, "Налоговые отчеты", taxes);
    endSection(s, "APPLY");
    return s;
}

QString EmitEditSection(const CTOperation& op)
{
    QString s = beginSection("EDIT");
    s += transCountBlock(op);
    // The operation's mask is 8, joined by bit 1 when there is a sum formula: 8 + 1 = 9.
    s += opLine(QStringLiteral("LockUI"), hexText(op.OpSumFormula.isEmpty() ? 8 : 9));
    // A value that depends on another row is locked in the operation's rows.
    static constexpr std::pair<TRefKind, unsigned> flags[] = {{rkSum, 0x1},  {rkAccDb, 0x2},   {rkAccCr, 0x4},
                                                              {rkAgTo, 0x8}, {rkAgFrom, 0x10}, {rkEnt, 0x20},
                                                              {rkQty, 0x40}, {rkCur, 0x80},    {rkMisc, 0x200}};
    QString locks;
    for (long i = 0; i < op.RowCount(); ++i) {
        unsigned value = 0;
        // The flags add up by row: a sum (0x1) and a quantity (0x40) that both have a level above
        // 0 give LockUI &H41. Levels of 0 and below lock nothing, and a mask of 0 gives no line.
        for (const auto& [kind, flag] : flags)
            if (op.Rows[size_t(i)].Levels[kind] > 0)
                value |= flag;
        if (value)
            locks += rowLine(i, QStringLiteral("LockUI"), hexText(value));
    }
    appendBlock(s, "Блокировки", locks);
    endSection(s, "EDIT");
    return s;
}

// Each block is written level by level, lowest first, so that a value drawn from another row comes
// after the one it draws on. Rows of one level keep their order. A row whose text names no source
// gives no line.
QString EmitRecalcSection(const CTOperation& op)
{
    QString s = beginSection("RECALC");
    const long n = op.RowCount();
    const auto level = [&](long i, TRefKind k) { return op.Rows[size_t(i)].Levels[k]; };

    QString items;
    for (long l = 0; l < n; ++l)
        for (long i = 0; i < n; ++i) {
            bool series = false;
            // Entity copies go out in ascending level order; CopyEntSeries takes the place of
            // CopyEntities when the reference had the S. The arguments are the target row, then
            // the source row.
            const long src = level(i, rkEnt) == l ? entitySource(op.Rows[size_t(i)].EntCopy, &series) : 0;
            if (src)
                items += opLine(QLatin1String(series ? "CopyEntSeries" : "CopyEntities"),
                                QStringLiteral("%1, %2").arg(i + 1).arg(src));
        }
    appendBlock(s, "Объекты учета", items);

    QString currencies;
    for (long l = 0; l < n; ++l)
        for (long i = 0; i < n; ++i)
            if (long src = level(i, rkCur) == l ? sourceRow(op.Rows[size_t(i)].CurCopy, u"M") : 0)
                currencies += QStringLiteral("  op.CopyCurs %1, %2 \r\n").arg(i + 1).arg(src);
    appendBlock(s, "Валюты", currencies);

    QString accounts, agents;
    // Each row has two sides that may refer to either side of a row, so a chain can be up to 2n
    // long, twice the range of the blocks with one value per row.
    for (long l = 0; l < 2 * n; ++l)
        for (long i = 0; i < n; ++i) {
            const CTTransaction& r = op.Rows[size_t(i)];
            if (r.Levels[rkAccDb] == l)
                accounts += pairSideLine("CopyAccounts", i, false, r.AccDbCopy, u"D", u"C");
            if (r.Levels[rkAccCr] == l)
                accounts += pairSideLine("CopyAccounts", i, true, r.AccCrCopy, u"D", u"C");
            if (r.Levels[rkAgTo] == l)
                agents += pairSideLine("CopyAgents", i, false, r.AgToCopy, u"AT", u"AF");
            if (r.Levels[rkAgFrom] == l)
                agents += pairSideLine("CopyAgents", i, true, r.AgFromCopy, u"AT", u"AF");
        }
    appendBlock(s, "Счета", accounts);
    appendBlock(s, "Корреспонденты", agents);

    QString miscs;
    for (long l = 0; l < n; ++l)
        for (long i = 0; i < n; ++i) {
            // All the copies of a row share one level and go out together.
            if (level(i, rkMisc) != l)
                continue;
            // The argument order is number, target row, source row: "3, 2, 1" copies number 3 into
            // row 2 from row 1.
            for (const auto& [no, text] : op.Rows[size_t(i)].MiscCopies)
                if (long src = sourceRow(text, u"M"))
                    miscs +=
                        opLine(QStringLiteral("CopyMiscs"), QStringLiteral("%1, %2, %3").arg(no).arg(i + 1).arg(src));
        }
    appendBlock(s, "Разное", miscs);

    // Only text that begins with "=" becomes a CalcQty or CalcSum line, and it is passed on with
    // its "=".
    const auto isFormula = [](const QString& f) { return f.startsWith(QLatin1Char('=')); };
    QString quantities;
    for (long l = 0; l < n; ++l)
        for (long i = 0; i < n; ++i)
            if (level(i, rkQty) == l && isFormula(op.Rows[size_t(i)].QtyFormula))
                quantities += rowLine(i, QStringLiteral("CalcQty"), quotedArg(op.Rows[size_t(i)].QtyFormula));
    appendBlock(s, "Количества", quantities);

    QString sums;
    // At equal level the operation's own sum comes before the sums of the rows.
    const auto sumsAt = [&](long l) {
        if (op.SumLevel == l && isFormula(op.OpSumFormula))
            sums += opLine(QStringLiteral("CalcSum"), quotedArg(op.OpSumFormula));
        for (long i = 0; i < n; ++i)
            if (level(i, rkSum) == l && isFormula(op.Rows[size_t(i)].SumFormula))
                sums += rowLine(i, QStringLiteral("CalcSum"), quotedArg(op.Rows[size_t(i)].SumFormula));
    };
    // Runs one level further than the other blocks, because the operation's sum can add a step to
    // a chain through all n rows.
    for (long l = 0; l <= n; ++l)
        sumsAt(l);
    // Level -1 lies outside the loop; formulas that have it are written after all the others
    // rather than dropped.
    sumsAt(-1);
    appendBlock(s, "Суммы", sums);
    endSection(s, "RECALC");
    return s;
}

namespace {

// The parameter must be called `op`, the name opLine writes. The section is joined after arg has
// run, so percent signs in it stay untouched.
QString wrapProc(const char* event, const QString& section)
{
    return QStringLiteral("\r\nSub Template_%1(op)\r\n").arg(QLatin1String(event)) + section
           + QStringLiteral("End Sub\r\n\r\n");
}

} // namespace

QString EmitOnApplyProc(CTOperation& op)
{
    return wrapProc("OnApply", EmitApplySection(op));
}
QString EmitOnEditProc(const CTOperation& op)
{
    return wrapProc("OnEdit", EmitEditSection(op));
}
QString EmitOnRecalcProc(const CTOperation& op)
{
    return wrapProc("OnRecalc", EmitRecalcSection(op));
}

// The operands of + may be evaluated in any order. That makes no difference here, since the flags
// EmitApplySection sets are not read by the other two emitters.
QString EmitNewTemplateScript(CTOperation& op)
{
    return EmitScriptHeader() + QStringLiteral("Sub Template_OnApply(op)\r\n") + EmitApplySection(op)
           + QStringLiteral("End Sub\r\n\r\nSub Template_OnEdit(op)\r\n") + EmitEditSection(op)
           + QStringLiteral("End Sub\r\n\r\nSub Template_OnRecalc(op)\r\n") + EmitRecalcSection(op)
           + QStringLiteral("End Sub\r\n");
}

namespace {

// Puts `section` at the start of the body of the author's own procedure Template_<event>; false
// when the text has no such procedure. A body that goes on after the procedure's line (after a
// colon) moves to the line after the section.
bool insertIntoAuthorsProc(QString& text, const char* event, const QString& section)
{
    // Group 1 is the procedure's header with its parameters, group 2 the rest of that line, group
    // 3 the line end. Only blanks may stand before the keywords, so a commented-out procedure
    // doesn't match, and \b keeps longer names such as Template_OnEditX out.
    const QRegularExpression header(
        QStringLiteral(
            "^([ \\t]*(?:(?:public|private)[ \\t]+)?(?:sub|function)[ \\t]+Template_%1\\b[ \\t]*(?:\\([^)\\r\\n]*\\))?)"
            "([^\\r\\n]*)(\\r\\n|\\n|\\r|$)")
            .arg(QLatin1String(event)),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = header.match(text);
    if (!m.hasMatch())
        return false;
    QString rest = m.captured(2).trimmed();
    // Nothing but a remark follows the header, so the section goes in right below the line. If the
    // header ends the text without a line break, one is added first.
    if (rest.isEmpty() || rest.startsWith(QLatin1Char('\''))) {
        text.insert(m.capturedEnd(), (m.captured(3).isEmpty() ? QStringLiteral("\r\n") : QString()) + section);
        return true;
    }
    // "Sub Template_OnEdit(op): x = 1" becomes the header line, the section, then "x = 1" on a
    // line of its own, closed with the author's line end.
    if (rest.startsWith(QLatin1Char(':')))
        rest = rest.mid(1).trimmed();
    const QString lineEnd = m.captured(3).isEmpty() ? QStringLiteral("\r\n") : m.captured(3);
    text.replace(m.capturedStart(), m.capturedLength(),
                 m.captured(1) + QStringLiteral("\r\n") + section + QStringLiteral("  ") + rest + lineEnd);
    return true;
}

} // namespace

QString BuildTemplateScript(CTOperation& op, const QString& text, const CTOperation* opened)
{
    if (text.isEmpty())
        return EmitNewTemplateScript(op);
    QString out = text;
    // Offsets into `text` as it was parsed. They are shifted in these local copies only; those in
    // `op` go on describing the text that was passed in.
    struct Section {
        int begin, end;
        // A section may also begin the text: absence is an empty range, not a zero offset.
        bool present() const { return begin >= 0 && end > begin; }
    };
    Section sections[3] = {{op.ApplyBegin, op.ApplyEnd}, {op.EditBegin, op.EditEnd}, {op.RecalcBegin, op.RecalcEnd}};
    // All three are built before the first replacement, so the text is changed only by finished
    // sections.
    const QString emitted[3] = {EmitApplySection(op), EmitEditSection(op), EmitRecalcSection(op)};
    for (int k = 0; k < 3; ++k) {
        Section& sec = sections[k];
        if (!sec.present())
            continue;
        out.replace(sec.begin, sec.end - sec.begin, emitted[k]);
        // Keeps the other offsets true after the length has changed: a section of 200 characters
        // replaced by 250 gives +50, and one that began at 400 further on now begins at 450.
        // Sections may stand in any order, hence the comparison by position instead of by index.
        const int delta = int(emitted[k].size()) - (sec.end - sec.begin);
        for (int j = 0; j < 3; ++j) {
            if (j == k)
                continue;
            if (sections[j].begin > sec.begin)
                sections[j].begin += delta;
            if (sections[j].end > sec.begin)
                sections[j].end += delta;
        }
    }
    // A section the text lacks, when the sheet left unchanged what it would hold, is not added:
    // the author's program stays as it was.
    QString unchanged[3];
    if (opened) {
        // Works on a copy because computing the levels and emitting APPLY both write to the
        // operation. Without fresh levels the EDIT and RECALC texts could differ though nothing
        // was edited.
        CTOperation before = *opened;
        CheckTemplateRefs(before);
        unchanged[0] = EmitApplySection(before);
        unchanged[1] = EmitEditSection(before);
        unchanged[2] = EmitRecalcSection(before);
    }
    static const char* const events[3] = {"OnApply", "OnEdit", "OnRecalc"};
    for (int k = 0; k < 3; ++k) {
        // Sections already replaced above are done. From here places are found by search or at the
        // end of the text, so the offsets no longer need care.
        if (sections[k].present() || (opened && emitted[k] == unchanged[k]))
            continue;
        // A procedure the author wrote is never written a second time: the section goes into it.
        if (!insertIntoAuthorsProc(out, events[k], emitted[k]))
            out += wrapProc(events[k], emitted[k]);
    }
    return out;
}
