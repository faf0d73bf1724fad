// The page as HTML in Excel's dialect: parsed back, the cells, spans, classes and number formats
// are where the page has them.
#include "platform/core/ansi.h"
#include "sheets/sheethtml.h"
#include "sheets/tests/sheetfixture.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// One parsed cell: content is the raw text between the tags and attribute values have only their
// quotes removed, so character references such as &lt; stay undecoded in both and expected values
// must be written escaped.
struct Td {
    QMap<QString, QString> attributes;
    QString content;
};

// The cells of the table, row by row, with their attributes (quotes taken off).
QList<QList<Td>> parseRows(const QString& html)
{
    QList<QList<Td>> rows;
    // The dot must match line ends here, since a row holds several lines; the lazy group stops at
    // the first closing tag, so a row cannot swallow the next one.
    static const QRegularExpression tr(QStringLiteral("<tr [^>]*>\r\n(.*?)</tr>\r\n"),
                                       QRegularExpression::DotMatchesEverythingOption);
    // The optional line end after the opening tag stays outside the captured content, so tests
    // compare the text alone.
    static const QRegularExpression td(QStringLiteral("<td([^>]*)>(?:\r\n)?(.*?)</td>\r\n"),
                                       QRegularExpression::DotMatchesEverythingOption);
    // Quoted forms are tried before the bare one, so a quoted value may hold spaces or a > sign.
    // The name class admits colons and hyphens for names like x:num; an attribute without an
    // equals sign is not recorded.
    static const QRegularExpression attribute(QStringLiteral("([\\w:-]+)=(\"[^\"]*\"|'[^']*'|[^\\s>]+)"));
    for (auto r = tr.globalMatch(html); r.hasNext();) {
        QList<Td> cells;
        const QString row = r.next().captured(1);
        for (auto d = td.globalMatch(row); d.hasNext();) {
            const auto m = d.next();
            Td cell;
            cell.content = m.captured(2);
            for (auto a = attribute.globalMatch(m.captured(1)); a.hasNext();) {
                const auto am = a.next();
                QString value = am.captured(2);
                if (value.startsWith(u'"') || value.startsWith(u'\''))
                    value = value.mid(1, value.size() - 2);
                cell.attributes.insert(am.captured(1), value);
            }
            cells.push_back(cell);
        }
        // A row without cells is added too, so an index into the result stays the row's index in
        // the table.
        rows.push_back(cells);
    }
    return rows;
}

// The rule of a class in the style block.
QString styleOf(const QString& html, const QString& cls)
{
    // The line end and brace belong to the search text, so a class is not mistaken for a longer
    // name that begins the same way.
    const qsizetype at = html.indexOf(u'.' + cls + QStringLiteral("\r\n{"));
    // A missing class gives an empty string, which makes a later check for a property fail.
    return at < 0 ? QString() : html.mid(at, html.indexOf(u'}', at) - at + 1);
}

} // namespace

TEST_F(SheetTest, APageIsWrittenAsHtmlThatReadsBackItsCells)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    page->m_strCaption = QStringLiteral("Отчёт");

    // An empty page: the whole document around a table without columns or rows.
    QString html = AnsiToQString(SheetHtml::Write(*page, 96, 96));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" \r\n"
                                               "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" \r\n"
                                               "xmlns=\"http://www.w3.org/TR/REC-html40\"> \r\n<head> \r\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Отчёт</title>\r\n")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<table x:str border=0 cellpadding=0 cellspacing=0 width=0 "
                       "style='border-collapse:collapse;table-layout:fixed; width:0pt'>\r\n</table>\r\n")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</table>\r\n</div> \r\n</body> \r\n</html> \r\n")));
    // Counted before any cell is added, because the style rules of formatted cells have lines
    // ending in a space too and would raise the number.
    EXPECT_EQ(html.count(QStringLiteral(" \r\n")), 43 + 11); // the base styles and the fixed lines

    page->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("a<b"));
    page->GetCellGrow(QPoint(1, 0))->SetText(QStringLiteral("'007"));
    page->GetCellGrow(QPoint(2, 0))->SetCurrency(COleCurrency(-5, 0));
    // This cell and the next get formatting but no text, so the shared class is tested on format
    // alone.
    page->GetCellGrow(QPoint(0, 1))->SetTextEffects(CCharFormat::CFE_BOLD, CCharFormat::CFE_BOLD, m_doc);
    page->GetCellGrow(QPoint(1, 1))->SetTextEffects(CCharFormat::CFE_BOLD, CCharFormat::CFE_BOLD, m_doc);
    page->GetCellGrow(QPoint(2, 1))->SetValue(COleVariant(1234.5));
    page->GetCellGrow(QPoint(3, 1))->SetDate(COleDateTime(2026, 12, 25, 0, 0, 0));
    page->GetCellGrow(QPoint(0, 3))->SetString(QStringLiteral("шапка"));
    // The block starts at column 0, row 3 and takes 3 columns by 2 rows, so it reaches row index 4
    // and the table must have five rows, the empty row 2 among them.
    page->MergeCells(0, 3, 3, 2);
    // At 96 dots per inch 64 pixels are 64 * 72 / 96 = 48 points, the figure expected in the col
    // element.
    page->SetColWidth(0, 64, false);
    page->SetRowHeight(3, 30, false);

    html = AnsiToQString(SheetHtml::Write(*page, 96, 96));
    const QList<QList<Td>> rows = parseRows(html);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(html.contains(QStringLiteral("<col width=64 style='width:48pt'>\r\n")));

    // Texts: markup escaped; a leading apostrophe marks a text value and is not shown.
    ASSERT_EQ(rows[0].size(), 4);
    EXPECT_EQ(rows[0][0].content, QStringLiteral("a&lt;b"));
    EXPECT_FALSE(rows[0][0].attributes.contains(QStringLiteral("class")));
    EXPECT_EQ(rows[0][1].attributes.value(QStringLiteral("x:str")), QStringLiteral("'007"));
    EXPECT_EQ(rows[0][1].content, QStringLiteral("007"));
    EXPECT_EQ(rows[0][3].attributes.value(QStringLiteral("width")), QStringLiteral("72")); // no cell there

    // A negative amount is red; its value is the amount as typed in an editor.
    const Td& money = rows[0][2];
    EXPECT_EQ(money.attributes.value(QStringLiteral("x:num")), QStringLiteral("-5.00"));
    EXPECT_TRUE(
        styleOf(html, money.attributes.value(QStringLiteral("class"))).contains(QStringLiteral("  color:red; \r\n")));

    // Two cells formatted alike share a class.
    const QString bold = rows[1][0].attributes.value(QStringLiteral("class"));
    // Without this check two cells lacking a class would compare equal as empty strings.
    EXPECT_FALSE(bold.isEmpty());
    EXPECT_EQ(rows[1][1].attributes.value(QStringLiteral("class")), bold);
    EXPECT_TRUE(styleOf(html, bold).contains(QStringLiteral("  font-weight:700; \r\n")));
    const QString number = styleOf(html, rows[1][2].attributes.value(QStringLiteral("class")));
    // With the style sheet's backslashes removed the format reads #,##0.00. It affects display
    // only: x:num below keeps 1234.5 as it is.
    EXPECT_TRUE(number.contains(QStringLiteral(R"(mso-number-format:"\#\,\#\#0\.00";)"))) << number.toStdString();
    EXPECT_EQ(rows[1][2].attributes.value(QStringLiteral("x:num")), QStringLiteral("1234.5"));
    const QString date = styleOf(html, rows[1][3].attributes.value(QStringLiteral("class")));
    // In the style sheet a doubled backslash stands for one and an escaped slash for a slash, so
    // the format itself reads dd\/mm\/yyyy, with literal slashes.
    EXPECT_TRUE(date.contains(QStringLiteral(R"(mso-number-format:"dd\\\/mm\\\/yyyy";)"))) << date.toStdString();

    // A merged block is one cell spanning the sizes of its columns and rows.
    ASSERT_EQ(rows[3].size(), 2); // the anchor, then the fourth column
    const Td& anchor = rows[3][0];
    EXPECT_EQ(anchor.attributes.value(QStringLiteral("rowspan")), QStringLiteral("2"));
    EXPECT_EQ(anchor.attributes.value(QStringLiteral("colspan")), QStringLiteral("3"));
    // 64 for the resized column plus two default columns of 72 make 208.
    EXPECT_EQ(anchor.attributes.value(QStringLiteral("width")), QStringLiteral("208"));
    // 30 for the resized row plus a default row of 22 make 52.
    EXPECT_EQ(anchor.attributes.value(QStringLiteral("height")), QStringLiteral("52"));
    EXPECT_EQ(anchor.content, QStringLiteral("шапка"));
    // Covered cells are left out of the row, as their place is taken by the span above; only the
    // fourth column remains.
    EXPECT_EQ(rows[4].size(), 1);
}

TEST_F(SheetTest, EveryTextOfTheHtmlIsEscaped)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    // The caption already contains a reference, so its ampersand must be escaped again, giving
    // &amp;amp;, for the title to show the text as typed.
    page->m_strCaption = QStringLiteral("<b>&amp;</b>");
    page->GetCellGrow(QPoint(0, 0))->SetString(QStringLiteral("R&D <x> \"q\""));
    page->GetCellGrow(QPoint(1, 0))->SetText(QStringLiteral("'a&\"b"));
    // Characters the page's code page lacks are kept as references, not lost.
    page->GetCellGrow(QPoint(2, 0))->SetString(QStringLiteral("ок ✓ ") + QString::fromUcs4(U"\U0001F600"));

    const QString html = AnsiToQString(SheetHtml::Write(*page, 96, 96));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>&lt;b&gt;&amp;amp;&lt;/b&gt;</title>\r\n"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral(">\r\nR&amp;D &lt;x&gt; &quot;q&quot;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral(" x:str=\"'a&amp;&quot;b\">\r\na&amp;&quot;b</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">\r\nок &#10003; &#128512;</td>")));
    // A question mark is the usual substitute for a character that a code page lacks, so none may
    // appear anywhere in the document.
    EXPECT_FALSE(html.contains(u'?'));
}

TEST_F(SheetTest, ScriptsSaveAPageAsHtmlAndLearnOfFailure)
{
    NewBook(QStringLiteral("Sheet1.Cell(1, 1).Value = \"Итог\"\n"));
    const QString path = Path(QStringLiteral("page.htm"));
    // The result goes into a script variable that outlives this run, so Eval can read it
    // afterwards.
    ASSERT_TRUE(Run(QStringLiteral("LastError = Sheet1.SaveAsHTML(\"%1\")").arg(path)));
    EXPECT_EQ(Eval(QStringLiteral("LastError")).boolVal, VARIANT_TRUE);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(AnsiToQString(file.readAll()).contains(QStringLiteral("Итог</td>")));

    // The folder does not exist, so the save fails; the script itself must still run through, as
    // failure is told by the return value and not by a script error.
    ASSERT_TRUE(
        Run(QStringLiteral("LastError = Sheet1.SaveAsHTML(\"%1\")").arg(Path(QStringLiteral("no/such/folder.htm")))));
    EXPECT_EQ(Eval(QStringLiteral("LastError")).boolVal, VARIANT_FALSE);
    // The count covers both saves: the failure gives one message and the successful save none.
    EXPECT_EQ(m_messages.size(), 1);
}
