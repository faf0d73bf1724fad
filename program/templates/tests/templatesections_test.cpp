// The generated sections of template scripts: what the parser reads, what the generator writes,
// the round trip between them, damaged texts, the row references and their order, and the
// translation of formulas.
#include "platform/ui/resources.h"
#include "program/templates/templateformula.h"
#include "program/templates/templategenerator.h"
#include "program/templates/templaterefs.h"
#include "program/templates/templatesections.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace {

// Literals here are written with plain line feeds, while template texts use CR LF. The input must
// not hold CR LF already, or the carriage return would be doubled.
QString crlf(const char* text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Reads into an operation without rows, so the rows of the result come from the script alone.
// Damaged text raises CTException through this helper.
CTOperation parsed(const QString& text)
{
    CTOperation op;
    ParseTemplateScript(text, op);
    return op;
}

// Wraps a body in the begin and end lines of a section. The body has to finish with a line feed,
// because the end line is joined directly to it; section("EDIT", "  op.TransCount = 2\n") gives
// three lines.
QString section(const char* name, const char* body)
{
    return crlf("  '{{ BEGIN_") + QLatin1String(name) + crlf("\n") + crlf(body) + crlf("  '}} END_")
           + QLatin1String(name) + crlf("\n");
}

// A template that uses every kind of value, copy and formula.
CTOperation richTemplate()
{
    // Rows are indexed from 0 but numbered from 1 in formulas and copies, so Rows[1] with "=D1&"
    // is row 2 taking the debit account of row 1.
    CTOperation op;
    op.Rows.resize(3);
    // The quotation marks test the doubling inside script strings, and the line break in the next
    // field tests its replacement by "|".
    op.OpName = QStringLiteral("Продажа \"товара\"");
    op.OpMemo = QStringLiteral("первая\r\nвторая");
    // A leading "=" marks an expression: the rest is written to the script as code, not as a
    // quoted string.
    op.OpTag = QStringLiteral("=\"T-\" & Year(Date)");
    op.OpFormID = 12;
    op.OpFolderID = -4;
    op.OpAutonum = true;
    // The sums form a chain without a ring: row 1 is 1000, row 2 is 1000 * 0.2 = 200, the
    // operation is 1200, and row 3 reads that total through "=$".
    op.OpSumFormula = QStringLiteral("=$1+$2");
    CTTransaction& a = op.Rows[0];
    a.AccDb = 101;
    a.AccCr = 102;
    a.AgTo = 7;
    a.AgFromCopy = QStringLiteral("=MC");
    // Set by hand to agree with the "=MC" copy, because the parser sets the flag on reading and
    // the dumps could not match otherwise.
    a.AgFromMC = true;
    a.Ent = 55;
    a.Cur = 3;
    a.Miscs = {{1, 900}, {4, 901}};
    a.Taxes = {{2, QStringLiteral("стр. \"10\"")}};
    a.SumFormula = QStringLiteral("=1000");
    a.QtyFormula = QStringLiteral("=5");
    CTTransaction& b = op.Rows[1];
    b.AccCrCopy = QStringLiteral("=D1&");
    b.AccDbCopy = QStringLiteral("=C1");
    b.AgToCopy = QStringLiteral("=AF1");
    b.EntCopy = QStringLiteral("=ES1");
    b.CurCopy = QStringLiteral("=M1");
    b.MiscCopies = {{4, QStringLiteral("=M1")}};
    b.SumFormula = QStringLiteral("=$1*0.2");
    b.QtyFormula = QStringLiteral("=Q1");
    CTTransaction& c = op.Rows[2];
    // Row 3 copies from row 2, which itself copies from row 1, so references two steps deep are
    // exercised as well.
    c.EntCopy = QStringLiteral("=E2");
    c.AgFromCopy = QStringLiteral("=AT2&");
    c.SumFormula = QStringLiteral("=$");
    return op;
}

// Everything the sections carry, for comparing two operations.
std::string dump(const CTOperation& op)
{
    // Section offsets and reference levels are left out: they describe a particular text or a
    // calculation made from the fields, and differ between an operation built by hand and a parsed
    // one.
    QString s = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8\n")
                    .arg(op.OpName, op.OpMemo, op.OpTag, op.OpSumFormula)
                    .arg(op.OpFormID)
                    .arg(op.OpFolderID)
                    .arg(op.OpAutonum)
                    .arg(op.RowCount());
    for (const CTTransaction& r : op.Rows) {
        s += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8|")
                 .arg(r.AccDb)
                 .arg(r.AccCr)
                 .arg(r.AgTo)
                 .arg(r.AgFrom)
                 .arg(r.Ent)
                 .arg(r.Cur)
                 .arg(r.AgToMC)
                 .arg(r.AgFromMC);
        s += QStringList(
                 {r.SumFormula, r.QtyFormula, r.AccDbCopy, r.AccCrCopy, r.AgToCopy, r.AgFromCopy, r.EntCopy, r.CurCopy})
                 .join(QLatin1Char(','));
        // Keys are written along with values, so that a value filed under the wrong number shows
        // up. The map's order keeps the text the same whatever the order of insertion.
        for (const auto& [k, v] : r.Miscs)
            s += QStringLiteral(" m%1=%2").arg(k).arg(v);
        for (const auto& [k, v] : r.MiscCopies)
            s += QStringLiteral(" c%1=%2").arg(k).arg(v);
        for (const auto& [k, v] : r.Taxes)
            s += QStringLiteral(" t%1=%2").arg(k).arg(v);
        s += u'\n';
    }
    return s.toStdString();
}

// Goes from operation to script, back to an operation, and to script again; equal dumps and equal
// texts show that nothing is lost in either direction.
TEST(TemplateSections, GeneratedScriptParsesBackAndRebuildsToTheSameText)
{
    CTOperation op = richTemplate();
    // Runs before anything is generated, because it works out the levels by which the
    // recalculation section orders its lines.
    ASSERT_TRUE(CheckTemplateRefs(op));
    const QString script = EmitNewTemplateScript(op);
    CTOperation back = parsed(script);
    // "=MC" agents come back with the flag; the generator set it from the copy.
    EXPECT_EQ(dump(back), dump(op));
    EXPECT_GT(back.ApplyBegin, 0);
    // 17 is the length of the begin line up to the name. The offset points at the start of that
    // line, its two blanks included.
    EXPECT_EQ(script.mid(back.ApplyBegin, 17), QStringLiteral("  '{{ BEGIN_APPLY"));
    // The end offset lies past the line break of the end line, so cutting from begin to end
    // removes whole lines.
    EXPECT_TRUE(script.left(back.RecalcEnd).endsWith(crlf("  '}} END_RECALC\n")));
    ASSERT_TRUE(CheckTemplateRefs(back));
    // Without a third argument nothing is compared with an earlier state: the sections are written
    // again, and still the text does not change.
    EXPECT_EQ(BuildTemplateScript(back, script), script);

    // The sections themselves, as a stored script holds them.
    EXPECT_TRUE(script.contains(crlf("  op.CopyAccounts 2, True, 1, False, True\n")));
    EXPECT_TRUE(script.contains(crlf("  op.CopyAccounts 2, False, 1, True\n")));
    // The blank before the line break belongs to the written form and has to stay for stored
    // scripts to rebuild to the same text.
    EXPECT_TRUE(script.contains(crlf("  op.CopyCurs 2, 1 \n")));
    EXPECT_TRUE(script.contains(crlf("  op.CopyEntSeries 2, 1\n")));
    EXPECT_TRUE(script.contains(crlf("  op.Memo2 = \"первая|вторая\"\n")));
    EXPECT_TRUE(script.contains(crlf("  op.Name2 = \"Продажа \"\"товара\"\"\"\n")));
    EXPECT_TRUE(script.contains(crlf("  op.Tag = \"T-\" & Year(Date)\n")));
    EXPECT_TRUE(script.contains(crlf("  op.TransList(1).SetTax 2, \"стр. \"\"10\"\"\"\n")));
    EXPECT_TRUE(script.contains(crlf("  op.TransList(1).SetAgMCFrom\n")));
    EXPECT_TRUE(script.contains(crlf("  op.LockUI &H9\n")));
    // Row 2 copies its debit, credit, "to" agent, item, currency, misc, sum and quantity.
    EXPECT_TRUE(script.contains(crlf("  op.TransList(2).LockUI &H2EF\n")));
}

// Changes one field of a script that has a single section, and checks that the text around it
// stays while the other two procedures are appended.
TEST(TemplateSections, RebuildKeepsTheUsersCodeAndAddsMissingSections)
{
    // Two traps for a plain text search: a quotation mark in a comment, which must not open a
    // string, and a begin marker inside a string, which must not open a section.
    const QString user =
        crlf("' мой код \"с кавычкой\n"
             "Dim x\n"
             "Sub Template_OnApply(op)\n"
             "  x = \"'{{ BEGIN_EDIT\"\n")
        + section("APPLY", "  '--Число проводок--\n  op.TransCount = 1\n  op.Name2 = \"Старое\"\n  y = 1\n")
        + crlf("  MsgBox x\nEnd Sub\n' конец");
    CTOperation op = parsed(user);
    EXPECT_EQ(op.OpName, QStringLiteral("Старое"));
    // Zero means that no EDIT section was found; the marker within the string was passed over.
    EXPECT_EQ(op.EditBegin, 0);
    op.OpName = QStringLiteral("Новое");
    ASSERT_TRUE(CheckTemplateRefs(op));
    const QString rebuilt = BuildTemplateScript(op, user);
    const QString apply = EmitApplySection(op);
    // Everything up to the begin offset is compared, including the comment, the declaration and
    // the string with the false marker.
    EXPECT_TRUE(rebuilt.startsWith(user.left(op.ApplyBegin)));
    EXPECT_EQ(rebuilt.mid(op.ApplyBegin, apply.size()), apply);
    // The foreign line inside the section is not carried over; the rest of the text is.
    EXPECT_FALSE(apply.contains(QStringLiteral("y = 1")));
    // The user's text ends without a line break, so one is put in before the first added
    // procedure; otherwise the new Sub would become part of the closing comment.
    EXPECT_TRUE(rebuilt.contains(crlf("  MsgBox x\nEnd Sub\n' конец\nSub Template_OnEdit(op)\n")));
    EXPECT_TRUE(rebuilt.endsWith(crlf("  '}} END_RECALC\nEnd Sub\n\n")));
    CTOperation again = parsed(rebuilt);
    EXPECT_EQ(again.OpName, QStringLiteral("Новое"));
    EXPECT_GT(again.EditEnd, again.EditBegin);
    EXPECT_GT(again.RecalcEnd, again.RecalcBegin);

    // A section that begins the text is replaced too, never doubled.
    const QString first = section("EDIT", "  op.TransCount = 2\n");
    CTOperation top = parsed(first);
    ASSERT_TRUE(CheckTemplateRefs(top));
    const QString out = BuildTemplateScript(top, first);
    EXPECT_EQ(out.count(QStringLiteral("BEGIN_EDIT")), 1);
    EXPECT_TRUE(out.startsWith(
        crlf("  '{{ BEGIN_EDIT\n  '--Число проводок--\n  op.TransCount = 2\n  op.LockUI &H8\n  '}} END_EDIT\n")));
}

TEST(TemplateSections, ExpressionsComeBackAsTheyWereWritten)
{
    // Word operators, "^" and ":" are kept, and so are the author's blanks inside.
    const QString text =
        crlf("Sub Template_OnApply(op)\n")
        + section("APPLY", "  '--Число проводок--\n  op.TransCount = 1\n  '--Общие--\n"
                           "  op.Name2 = \"N\" & a Mod b\n  op.Memo2 = x ^ 2\n  op.Tag = Left(t,  3) : y = 1\n")
        + crlf("End Sub\n");
    CTOperation op = parsed(text);
    EXPECT_EQ(op.OpName, QStringLiteral("=\"N\" & a Mod b"));
    EXPECT_EQ(op.OpMemo, QStringLiteral("=x ^ 2"));
    // The whole rest of the line belongs to the value, the colon and the second statement
    // included.
    EXPECT_EQ(op.OpTag, QStringLiteral("=Left(t,  3) : y = 1"));
    ASSERT_TRUE(CheckTemplateRefs(op));
    // Copied after the check so that the levels agree too. Given an unchanged operation, the
    // builder returns the text as it is and does not add the EDIT and RECALC procedures.
    const CTOperation opened = op;
    EXPECT_EQ(BuildTemplateScript(op, text, &opened), text);
}

// Handles procedures written by hand with no sections in them: left alone when nothing changed,
// filled with sections when something did, and not declared a second time.
TEST(TemplateSections, TheAuthorsOwnProceduresAreNeverWrittenTwice)
{
    // The second header differs in case, spacing and a trailing comment, so it is found only if
    // the name is matched as the script language reads it.
    const QString author = crlf("' мой шаблон\nSub Template_OnApply(op)\n    op.Name = \"Касса\"\nEnd Sub\n\n"
                                "sub template_onrecalc( OP ) ' пересчет\n    op.Sum = 1\nEnd Sub\n");
    // Confirmed without a change, the program stays as the author wrote it.
    CTOperation op = parsed(author);
    // The text has no sections, so parsing yields no rows. One is added before the snapshot, which
    // keeps it from counting as a change.
    op.Rows.resize(1);
    ASSERT_TRUE(CheckTemplateRefs(op));
    const CTOperation opened = op;
    EXPECT_EQ(BuildTemplateScript(op, author, &opened), author);

    // Changed in the sheet: the sections go into the author's procedures, the missing one is added.
    op.Rows[0].AccDb = 5;
    op.Rows[0].SumFormula = QStringLiteral("=100");
    op.OpSumFormula = QStringLiteral("=$1");
    // The formulas are new, so the levels are worked out again: the operation's sum now waits for
    // row 1.
    ASSERT_TRUE(CheckTemplateRefs(op));
    const QString changed = BuildTemplateScript(op, author, &opened);
    EXPECT_EQ(changed.count(QStringLiteral("Template_OnApply"), Qt::CaseInsensitive), 1) << qPrintable(changed);
    EXPECT_EQ(changed.count(QStringLiteral("Template_OnRecalc"), Qt::CaseInsensitive), 1);
    EXPECT_EQ(changed.count(QStringLiteral("Template_OnEdit"), Qt::CaseInsensitive), 1);
    // A section goes straight under the header, ahead of the author's statements. Those run
    // afterwards, so op.Name = "Касса" has the last word.
    EXPECT_TRUE(changed.startsWith(crlf("' мой шаблон\nSub Template_OnApply(op)\n") + EmitApplySection(op)
                                   + crlf("    op.Name = \"Касса\"\nEnd Sub\n\nsub template_onrecalc( OP ) ' пересчет\n")
                                   + EmitRecalcSection(op) + crlf("    op.Sum = 1\nEnd Sub\n")))
        << qPrintable(changed);
    // OnEdit was the one procedure missing, and it is added whole at the very end.
    EXPECT_TRUE(changed.endsWith(EmitOnEditProc(op)));
    CTOperation back = parsed(changed);
    EXPECT_EQ(back.Rows[0].AccDb, 5);
    EXPECT_EQ(back.Rows[0].SumFormula, QStringLiteral("=100"));
    // Opened again and confirmed, the sections are replaced in place: nothing is added.
    ASSERT_TRUE(CheckTemplateRefs(back));
    // A new snapshot of what the changed text holds; comparing with the older one would still show
    // the account and formulas as edits.
    const CTOperation again = back;
    EXPECT_EQ(BuildTemplateScript(back, changed, &again), changed);

    // A procedure on one line is split, its statements kept after the section.
    const QString oneLine = crlf("Sub Template_OnApply(op) : MsgBox 1 : End Sub\n");
    CTOperation single = parsed(oneLine);
    single.Rows.resize(1);
    ASSERT_TRUE(CheckTemplateRefs(single));
    const QString split = BuildTemplateScript(single, oneLine);
    // The remaining statements stay together on a line of their own, End Sub included.
    EXPECT_TRUE(
        split.startsWith(crlf("Sub Template_OnApply(op)\n") + EmitApplySection(single) + crlf("  MsgBox 1 : End Sub\n")))
        << qPrintable(split);
    EXPECT_EQ(split.count(QStringLiteral("Template_OnApply")), 1);
}

TEST(TemplateSections, GeneratorWritesTheMinimalSections)
{
    CTOperation op;
    op.Rows.resize(1);
    // An "=" followed by blanks alone counts as an empty value, so no Name2 line is expected
    // below.
    op.OpName = QStringLiteral("=   ");
    ASSERT_TRUE(CheckTemplateRefs(op));
    EXPECT_EQ(EmitApplySection(op),
              crlf("  '{{ BEGIN_APPLY\n  '--Число проводок--\n  op.TransCount = 1\n  '}} END_APPLY\n"));
    EXPECT_EQ(EmitEditSection(op),
              crlf("  '{{ BEGIN_EDIT\n  '--Число проводок--\n  op.TransCount = 1\n  op.LockUI &H8\n  '}} END_EDIT\n"));
    EXPECT_EQ(EmitRecalcSection(op), crlf("  '{{ BEGIN_RECALC\n  '}} END_RECALC\n"));
    // An "=MC" copy wins over an id that the row still holds.
    op.Rows[0].AgToCopy = QStringLiteral("=mc");
    op.Rows[0].AgTo = 44;
    EXPECT_TRUE(EmitApplySection(op).contains(crlf("  '--Корреспонденты--\n  op.TransList(1).SetAgMCTo\n")));
    // Writing the section also alters the operation: the id 44 that lost to the copy is set to
    // zero in the row.
    EXPECT_EQ(op.Rows[0].AgTo, 0);
}

// Feeds one short body after another to the parser and looks at the fields it sets, with letter
// case mixed on purpose in names and markers.
TEST(TemplateSections, ParserReadsEachStatement)
{
    struct Case {
        const char* body;
        std::function<void(const CTOperation&)> check;
    };
    const Case cases[] = {
        {"  op.TransCount = 2\n  x = 5 ' a variable\n  '--Счета--\n  '{{ BEGIN_EDIT\n  OP.TRANSLIST(2).setaccdb -3\n",
         [](const CTOperation& op) {
             // The unknown assignment, the comments and the begin marker in the middle are
             // skipped. TransCount has already made the second row that the last line fills.
             ASSERT_EQ(op.RowCount(), 2);
             EXPECT_EQ(op.Rows[1].AccDb, -3);
         }},
        {"  op.TransList(4).SetEnt 9\n",
         [](const CTOperation& op) {
             // SetEnt for row 4 brings the rows from one to four by itself; those between stay
             // empty.
             ASSERT_EQ(op.RowCount(), 4);
             EXPECT_EQ(op.Rows[3].Ent, 9);
             EXPECT_EQ(op.Rows[1].Ent, 0);
         }},
        {"  op.CopyAccounts 2, True, 1, False, True\n  op.CopyAccounts 3, false, 1, true\n",
         [](const CTOperation& op) {
             // The first True or False chooses the side that is set, the second the side that is
             // read, with True for credit. Row 3's "false, 1, true" is therefore a debit taken
             // from credit: "=C1".
             EXPECT_EQ(op.Rows[1].AccCrCopy, QStringLiteral("=D1&"));
             EXPECT_EQ(op.Rows[2].AccDbCopy, QStringLiteral("=C1"));
         }},
        {"  op.CopyAgents 1, True, 2, False\n  op.CopyEntities 1, 2\n  op.CopyMiscs 7, 1, 2\n",
         [](const CTOperation& op) {
             // The same order holds for agents: True sets "from" and False reads "to", giving
             // "=AT2". In CopyMiscs the 7 is the key of the misc, and the rows follow.
             EXPECT_EQ(op.Rows[0].AgFromCopy, QStringLiteral("=AT2"));
             EXPECT_EQ(op.Rows[0].EntCopy, QStringLiteral("=E2"));
             EXPECT_EQ(op.Rows[0].MiscCopies.at(7), QStringLiteral("=M2"));
         }},
        {"  op.TransList(1).SetMisc 3, 5\n  op.TransList(1).SetMisc 4, 6\n  op.TransList(1).SetMisc 3, 0\n",
         [](const CTOperation& op) {
             // Setting a misc to 0 removes its entry, so of keys 3 and 4 only 4 is left.
             EXPECT_EQ(op.Rows[0].Miscs, (std::map<long, long>{{4, 6}}));
         }},
        {"  op.Memo2 = \"a|b\"\n  op.Name2 = \"N\" & x\n  op.Tag = Date\n",
         [](const CTOperation& op) {
             // "|" turns back into a line break. A value that is not one whole string, such as "N"
             // & x, is kept as an expression behind "=".
             EXPECT_EQ(op.OpMemo, QStringLiteral("a\r\nb"));
             EXPECT_EQ(op.OpName, QStringLiteral("=\"N\" & x"));
             EXPECT_EQ(op.OpTag, QStringLiteral("=Date"));
         }},
        {"  op.FormID = -2\n  op.SetFolder 8\n  op.Autonum\n  op.CalcSum \"=$1\"\n  op.TransList(1).SetCur 1, 5\n"
         "  op.TransList(1).SetTax 3, \"x\"\n  op.TransList(1).CalcQty \"=Q2\"\n  op.Something 1, 2\n",
         [](const CTOperation& op) {
             EXPECT_EQ(op.OpFormID, -2);
             EXPECT_EQ(op.OpFolderID, 8);
             EXPECT_TRUE(op.OpAutonum);
             EXPECT_EQ(op.OpSumFormula, QStringLiteral("=$1"));
             // The currency is the second argument of SetCur. The unknown op.Something in this
             // body is skipped without an error.
             EXPECT_EQ(op.Rows[0].Cur, 5);
             EXPECT_EQ(op.Rows[0].GetTax(3), QStringLiteral("x"));
             EXPECT_EQ(op.Rows[0].QtyFormula, QStringLiteral("=Q2"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CTOperation op;
        // Some bodies address row 1 without setting TransCount, so one row is there from the
        // start.
        op.Rows.resize(1);
        ParseTemplateScript(crlf("Sub Template_OnApply(op)\n  '{{ begin_apply\n") + crlf(c.body)
                                + crlf("  '}} End_Apply\nEnd Sub\n"),
                            op);
        c.check(op);
    }
    // TransCount never shrinks the rows.
    CTOperation five;
    five.Rows.resize(5);
    ParseTemplateScript(section("EDIT", "  op.TransCount = 3\n"), five);
    EXPECT_EQ(five.RowCount(), 5);
    // No section: no offsets, nothing read.
    CTOperation none = parsed(crlf("Sub Template_OnApply(op)\n  op.Name2 = \"x\"\nEnd Sub\n' last comment"));
    EXPECT_EQ(none.OpName, QString());
    // Offsets are not negative, so a sum of zero means that all six are zero. The assignment
    // stands in the right procedure but outside a section, and is not read.
    EXPECT_EQ(none.ApplyBegin + none.ApplyEnd + none.EditBegin + none.EditEnd + none.RecalcBegin + none.RecalcEnd, 0);
}

TEST(TemplateSections, TextsSavedWithLoneLineFeedsAreReadAlike)
{
    const QString unix = QStringLiteral(
        "Dim a\nSub Template_OnApply(op)\n  '{{ BEGIN_APPLY\n  op.TransList(1).SetEnt 4\n  '}} END_APPLY\nEnd Sub\n");
    CTOperation op = parsed(unix);
    ASSERT_EQ(op.RowCount(), 1);
    EXPECT_EQ(op.Rows[0].Ent, 4);
    // Cutting the given text by the offsets returns exactly the section, so they count characters
    // of the text as it was passed in, not of a copy with CR LF.
    EXPECT_EQ(unix.mid(op.ApplyBegin, op.ApplyEnd - op.ApplyBegin),
              QStringLiteral("  '{{ BEGIN_APPLY\n  op.TransList(1).SetEnt 4\n  '}} END_APPLY\n"));
}

// Each text breaks one rule of the sections, and the parser has to answer with a CTException whose
// message holds the given words.
TEST(TemplateSections, DamagedSectionsGiveAClearErrorNeverACrash)
{
    struct Case {
        QString text;
        const char* says;
    };
    const Case cases[] = {
        {section("APPLY", "  op.Name2 = \"open\n"), "not closed on its line"},
        {crlf("  '{{ BEGIN_APPLY\n  op.TransCount = 1\n"), "BEGIN_APPLY is not closed"},
        {crlf("  '{{ BEGIN_APPLY\n  op.TransCount = 1\n  '}} END_EDIT\n"), "closed by another end line"},
        {crlf("  '{{ BEGIN_APPLY extra\n  '}} END_APPLY\n"), "goes on after its name"},
        {section("APPLY", "  op.TransCount = 0\n"), "not positive"},
        {section("APPLY", "  op.TransCount = 99999999999999999999\n"), "too large"},
        {section("APPLY", "  op.TransCount = 5000000\n"), "beyond"},
        {section("APPLY", "  op.TransList(2000000000).SetEnt 1\n"), "beyond"},
        {section("APPLY", "  op.TransList(1).SetMisc 1, 4294967296\n"), "too large"},
        {section("APPLY", "  op.TransList(0).SetEnt 1\n"), "row 0"},
        {section("APPLY", "  op.TransList(3).SetAccDb 1\n"), "beyond the row count"},
        {section("APPLY", "  op.CopyCurs 0, 1\n"), "row 0"},
        {section("APPLY", "  op.CopyAccounts 1, 1, 2, False\n"), "True or False"},
        {section("APPLY", "  op.TransList(1).SetTax 1, 2\n"), "a string expected"},
        {section("APPLY", "  op.TransList(1).SetEnt\n"), "a number expected"},
        {section("APPLY", "  op.FormID 4\n"), "\"=\" expected"},
        {section("APPLY", "  op TransCount = 1\n"), "full stop"},
        {section("APPLY", "  op.TransCount = 1 2\n"), "end of the line"},
        {crlf("  '{{ BEGIN_RECALC\n  op.CalcSum \"=$\""), "end of the line"},
    };
    for (const Case& c : cases) {
        CTOperation op;
        // With a single row, SetAccDb for row 3 is beyond the count. Unlike SetEnt, which adds
        // rows, it needs them to exist.
        op.Rows.resize(1);
        try {
            ParseTemplateScript(c.text, op);
            // Reached when the parser accepts the damaged text, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << c.text.toStdString();
        } catch (const CTException& e) {
            // Looks for a part of the message, so the rest of its wording may differ.
            EXPECT_TRUE(std::string(e.what()).find(c.says) != std::string::npos)
                << e.what() << " for " << c.text.toStdString();
        }
    }
}

// Covers the editing functions used on rows. They take indexes from 0, while the numbers inside
// the copy texts count from 1.
TEST(TemplateRows, RowOperationsAndValidatingSetters)
{
    CTOperation op = richTemplate();
    const std::string first = dump(op);
    SwapTemplateRows(op, 0, 1);
    EXPECT_EQ(op.Rows[1].Taxes.size(), 1u);
    // The row moves with its maps, and its copy text stays "=M1": swapping does not renumber
    // references. That is also why the second swap restores the dump.
    EXPECT_EQ(op.Rows[0].MiscCopies.at(4), QStringLiteral("=M1"));
    SwapTemplateRows(op, 0, 1);
    EXPECT_EQ(dump(op), first);
    InsertTemplateRow(op, 0);
    EXPECT_EQ(op.RowCount(), 4);
    EXPECT_EQ(op.Rows[1].AccDb, 101);
    // -1 and the row count both add a row somewhere other than in front. Otherwise removing index
    // 0 below would uncover an empty row instead of account 101.
    InsertTemplateRow(op, -1);
    InsertTemplateRow(op, op.RowCount());
    EXPECT_EQ(op.RowCount(), 6);
    RemoveTemplateRow(op, 0);
    EXPECT_EQ(op.Rows[0].AccDb, 101);
    // Five rows are left, so 5 is the first index out of range.
    EXPECT_THROW(RemoveTemplateRow(op, 5), CTException);
    EXPECT_THROW(SetRowEntity(op, -1, 1), CTException);

    CTOperation two;
    two.Rows.resize(2);
    // An item id and a constant quantity are placed directly in the fields, to see what the
    // setters do to them.
    two.Rows[1].Ent = 5;
    two.Rows[1].QtyFormula = QStringLiteral("=7");
    // The setters answer whether the text was stored; a refusal is a plain false, not an
    // exception.
    struct Case {
        bool (*set)(CTOperation&, long, const QString&);
        long row;
        const char* text;
        bool stored;
    };
    const Case cases[] = {
        {SetRowCurCopy, 1, "=M2", false},     {SetRowCurCopy, 1, "=M3", false},  {SetRowCurCopy, 1, "=M0", false},
        {SetRowCurCopy, 1, "=M1", true},      {SetRowCurCopy, -1, "=M1", false}, {SetRowQtyFormula, 1, "=$1*2", false},
        {SetRowQtyFormula, 1, "=Q1*2", true}, {SetRowEntCopy, 1, "=EX1", false}, {SetRowEntCopy, 1, "=E", false},
        {SetRowEntCopy, 1, "=ES1", true},     {SetRowEntCopy, 1, "=E1", true},   {SetRowEntCopy, 0, "=E1", false},
    };
    // The cases build on one another in the same operation. In row 2, "=M2" is refused for naming
    // its own row, "=M3" and "=M0" for rows that do not exist, and "=$1*2" for being a sum where a
    // quantity is needed.
    for (const Case& c : cases)
        EXPECT_EQ(c.set(two, c.row, QString::fromLatin1(c.text)), c.stored) << c.text;
    EXPECT_EQ(two.Rows[1].CurCopy, QStringLiteral("=M1"));
    EXPECT_EQ(two.Rows[1].QtyFormula, QStringLiteral("=Q1*2"));
    // "=E1" came after "=ES1" and replaced it; the refused texts left no trace.
    EXPECT_EQ(two.Rows[1].EntCopy, QStringLiteral("=E1"));
    // Storing the copy cleared the id 5, as a row holds either an item or a copy of one.
    EXPECT_EQ(two.Rows[1].Ent, 0);
    // A constant refers to no row and is refused, and the formula already there stays.
    EXPECT_FALSE(SetRowQtyFormula(two, 1, QStringLiteral("=5")));
    EXPECT_EQ(two.Rows[1].QtyFormula, QStringLiteral("=Q1*2"));

    // The number is the misc's value, not a row or key: 12345 is not found and changes nothing,
    // while 900 takes out the entry under key 1.
    ClearRowMisc(op, 12345);
    EXPECT_EQ(op.Rows[0].Miscs.size(), 2u);
    ClearRowMisc(op, 900);
    EXPECT_EQ(op.Rows[0].Miscs, (std::map<long, long>{{4, 901}}));
    ClearRowAccount(op, 102);
    EXPECT_EQ(op.Rows[0].AccCr, 0);
}

// Checks the references of each kind for rings and missing rows, then the levels that put the
// recalculation in order.
TEST(TemplateRefs, LevelsOrderTheRecalculationAndCyclesAreFound)
{
    struct Case {
        const char* what;
        std::function<void(CTOperation&)> setUp;
        unsigned cycles;
    };
    const auto rows = [](CTOperation& op, int n) { op.Rows.resize(size_t(n)); };
    const Case cases[] = {
        {"no rows", [&](CTOperation&) {}, 0},
        {"own currency",
         [&](CTOperation& op) {
             // A row that copies from itself is the shortest ring.
             rows(op, 1);
             op.Rows[0].CurCopy = QStringLiteral("=M1");
         },
         rcCurrencies},
        {"item ring",
         [&](CTOperation& op) {
             rows(op, 2);
             op.Rows[0].EntCopy = QStringLiteral("=E2");
             op.Rows[1].EntCopy = QStringLiteral("=ES1");
         },
         rcItems},
        {"own debit into credit",
         [&](CTOperation& op) {
             // Debit and credit are separate points of the graph, so one may copy the other within
             // a row. The next account case closes the ring by adding the opposite copy.
             rows(op, 1);
             op.Rows[0].AccCrCopy = QStringLiteral("=D1");
         },
         0},
        {"account ring",
         [&](CTOperation& op) {
             rows(op, 1);
             op.Rows[0].AccCrCopy = QStringLiteral("=D1");
             op.Rows[0].AccDbCopy = QStringLiteral("=C1");
         },
         rcAccounts},
        {"row beyond",
         [&](CTOperation& op) {
             // A reference to a row that does not exist is reported in the same way as a ring,
             // under its own kind.
             rows(op, 1);
             op.Rows[0].QtyFormula = QStringLiteral("=Q7");
         },
         rcQuantities},
        {"huge row",
         [&](CTOperation& op) {
             // The row number fits no integer type and has to count as a missing row, not wrap
             // round to a valid one.
             rows(op, 1);
             op.Rows[0].AgToCopy = QStringLiteral("=AF99999999999999999999");
         },
         rcAgents},
        {"op sum from itself",
         [&](CTOperation& op) {
             rows(op, 1);
             op.OpSumFormula = QStringLiteral("=$");
         },
         rcSums},
        {"misc ring",
         [&](CTOperation& op) {
             // The keys differ, 1 and 3, yet this is a ring: misc references are followed by row,
             // whatever the key.
             rows(op, 2);
             op.Rows[0].MiscCopies[1] = QStringLiteral("=M2");
             op.Rows[1].MiscCopies[3] = QStringLiteral("=M1");
         },
         rcMiscs},
    };
    for (const Case& c : cases) {
        CTOperation op;
        c.setUp(op);
        // The two functions must agree: the check succeeds exactly when the mask is empty.
        EXPECT_EQ(CheckTemplateRefs(op), c.cycles == 0) << c.what;
        EXPECT_EQ(FindRefCycles(op), c.cycles) << c.what;
    }

    // Row 2 reads row 1, which reads the operation sum: written in that order.
    CTOperation op;
    op.Rows.resize(2);
    // The formulas are set in an order unlike the one they need. The values run 1000 for the
    // operation, 900 for row 1 and 450 for row 2.
    op.OpSumFormula = QStringLiteral("=1000");
    op.Rows[1].SumFormula = QStringLiteral("=$1/2");
    op.Rows[0].SumFormula = QStringLiteral("=T*0.9");
    op.Rows[0].AccCrCopy = QStringLiteral("=D1");
    ASSERT_TRUE(CheckTemplateRefs(op));
    // A level is one more than that of the value read: the constant is 0, row 1 is 1 and row 2 is
    // 2. Accounts have levels of their own, 0 for the debit and 1 for the credit copied from it.
    EXPECT_EQ(op.SumLevel, 0);
    EXPECT_EQ(op.Rows[0].Levels[rkSum], 1);
    EXPECT_EQ(op.Rows[1].Levels[rkSum], 2);
    EXPECT_EQ(op.Rows[0].Levels[rkAccDb], 0);
    EXPECT_EQ(op.Rows[0].Levels[rkAccCr], 1);
    EXPECT_TRUE(
        EmitRecalcSection(op).endsWith(crlf("  '--Суммы--\n  op.CalcSum \"=1000\"\n  op.TransList(1).CalcSum \"=T*0.9\"\n"
                                            "  op.TransList(2).CalcSum \"=$1/2\"\n  '}} END_RECALC\n")));
    // The message and the kinds it names come from the language files.
    ASSERT_TRUE(CResources::LoadLibraries(QStringLiteral(ZEM_RLL_DIR "/lngneu74.rll"),
                                          QStringLiteral(ZEM_RLL_DIR "/lngrus74.rll")));
    // The kinds come out in a fixed order, one to a line, whichever way the mask was put together.
    EXPECT_TRUE(RefCycleMessage(rcCurrencies | rcSums).endsWith(QStringLiteral("Суммы\nВалюты\n")));
}

// Each formula goes through both translations: the one for the whole operation, and the one for a
// line, which addresses sums and quantities by row and line.
TEST(TemplateFormulas, TranslationOfEachCode)
{
    struct Case {
        const char* formula;
        const char* operation; // null: an error
        const char* line0;
    };
    // "$" with no number or with 0 is the operation's sum, while Q and T need a number. In "$1$2"
    // the second code stays as written. Paired brackets disappear, but the lone one in "$1[" is
    // kept.
    const Case cases[] = {
        {"$", "operation.Sum", "operation.Sum"},
        {"$0", "operation.Sum", "operation.Sum"},
        {"$2*0.5", "operation.TransList(2).Sum*0.5", "operation.Trans(2,1).Sum*0.5"},
        {"Q3", "operation.TransList(3).Qty", "operation.Trans(3,1).Qty"},
        {"T2", "operation.TransList(2).Sum", "operation.TransList(2).Sum"},
        {"$1$2", "operation.TransList(1).Sum$2", "operation.Trans(1,1).Sum$2"},
        {"[INT(X)]+1", "INT(X)+1", "INT(X)+1"},
        {"$1[", "operation.TransList(1).Sum[", "operation.Trans(1,1).Sum["},
        {"[]ABS([Q", "ABS(Q", "ABS(Q"},
        {"Q", nullptr, nullptr},
        {"T", nullptr, nullptr},
        {"$99999999999999999999", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const QString f = QString::fromLatin1(c.formula);
        // A number too large for a row is refused like a missing one, and both translations must
        // refuse it.
        if (!c.operation) {
            EXPECT_THROW(ExpandOperationFormula(f), CTException) << c.formula;
            EXPECT_THROW(ExpandTransFormula(f, 0), CTException) << c.formula;
            continue;
        }
        EXPECT_EQ(ExpandOperationFormula(f).toStdString(), c.operation);
        EXPECT_EQ(ExpandTransFormula(f, 0).toStdString(), c.line0);
    }
    // The line is given from 0 and written from 1, so 4 becomes 5.
    EXPECT_EQ(ExpandTransFormula(QStringLiteral("Q3"), 4), QStringLiteral("operation.Trans(3,5).Qty"));
    // T has no field name of its own, although "T2" is translated above.
    EXPECT_THROW(FormulaFieldName(u'T'), CTException);
}

} // namespace
