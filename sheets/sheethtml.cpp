/*
 * Turns a sheet page into an HTML table with Excel's own attributes, saves it to a file and keeps
 * track of temporary files for such output. Write first runs over the cells to gather their
 * distinct styles into a table of CSS classes, puts these in the page head, and then emits
 * columns, rows and cells. For a cell it builds the style text a second time and looks up the
 * class by that text, so cellStyle must give the same result in both passes. WriteFile supplies
 * the screen's resolution, which turns pixel sizes into points. Paths from TemporaryPath stay in
 * one shared list until DeleteTemporaryFiles empties it.
 */
#include "sheets/sheethtml.h"

#include "base/foundation/patterns.h"
#include "base/script/codefile.h"
#include "base/ui/hcdialog.h"
#include "platform/core/ansi.h"
#include "platform/ui/modal.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "platform/ui/resources.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTemporaryFile>

#include <cmath>

namespace SheetHtml {

namespace {

QString g(double value)
{
    // Trailing zeros are dropped, so 12.50 becomes 12.5, and the decimal mark is a point in any
    // locale, as CSS requires.
    return QString::asprintf("%g", value);
}

// Text as HTML: markup characters as entities (the quote too, for attribute values), and
// characters the page's code page lacks as numeric references, so that no text is lost or read
// as markup.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // The continue statements belong to the for loop, so a character replaced here skips the
        // code page test below.
        switch (ch.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); continue;
        case u'<': out += QStringLiteral("&lt;"); continue;
        case u'>': out += QStringLiteral("&gt;"); continue;
        case u'"': out += QStringLiteral("&quot;"); continue;
        default: break;
        }
        if (ch.unicode() < 0x80) {
            out += ch;
            continue;
        }
        char32_t code = ch.unicode();
        qsizetype length = 1;
        // A surrogate pair is one character: D83D DE00 becomes &#128512; and the loop then steps
        // over both halves. Written separately, the halves would be two invalid references.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(ch, text.at(i + 1));
            length = 2;
        }
        const QString character = text.mid(i, length);
        // Surrogates take the numeric form without asking the code page, and so does a lone half.
        if (length == 1 && !ch.isSurrogate() && IsAnsiRepresentable(character))
            out += character;
        else
            out += QStringLiteral("&#%1;").arg(quint32(code));
        i += length - 1;
    }
    return out;
}

QString hexColour(COLORREF c)
{
    // A COLORREF holds red in its lowest byte, while CSS writes red first: 0x0000FF becomes
    // #ff0000.
    return QString::asprintf("#%02x%02x%02x", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF), unsigned((c >> 16) & 0xFF));
}

class Units {
public:
    // A resolution of zero or below falls back to 96, which also keeps points from dividing by
    // zero.
    Units(double dpiX, double dpiY) : m_dpiX(dpiX > 0 ? dpiX : 96), m_dpiY(dpiY > 0 ? dpiY : 96) {}
    double X(int pixels) const { return points(pixels, m_dpiX); }
    double Y(int pixels) const { return points(pixels, m_dpiY); }

private:
    // There are 72 points to an inch; the factor 7200 and the division by 100 round to hundredths.
    // At 96 dpi, 7 pixels give 525 / 100, or 5.25 points.
    static double points(int pixels, double dpi) { return std::lround(pixels * 7200.0 / dpi) / 100.0; }
    double m_dpiX, m_dpiY;
};

bool isNegativeMoney(const CCell6& cell)
{
    // The integer is the amount scaled by 10000, so its sign is that of the amount. Negative
    // values of other types do not count as money here.
    return cell.m_value.vt == VT_CY && cell.m_value.cyVal.int64 < 0;
}

// cellStyle indexes this with the number taken from a pattern's code, so the order must follow
// those numbers. The strings are raw because the backslashes are meant for the reader: CSS turns
// the three before a slash into one backslash and the slash, which leaves dd\/mm for the number
// format.
const char* const kDateFormats[CPattern::DateFormatCount] = {
    R"(mso-number-format:"dd\\\/mm";)",
    R"(mso-number-format:"dd\\\/mm\\\/yy";)",
    R"(mso-number-format:"dd\\\/mm\\\/yyyy";)",
    R"(mso-number-format:"Short Date";)",
    R"(mso-number-format:"dd\\\/mm\\\/yyyy\\ hh\:mm";)",
    R"(mso-number-format:"dd\\\/mm\\\/yyyy\\ hh\:mm\:ss";)",
    R"(mso-number-format:"dd\\ mmm\\ yy";)",
    R"(mso-number-format:"dd\\ mmm\\ yyyy";)",
    R"(mso-number-format:"dd\\ mmmm\\ yyyy";)",
    R"(mso-number-format:"mmmm\\\,\\ dd\\\,\\ yyyy";)",
};

// The style of one cell beyond the defaults; empty when it has none.
QString cellStyle(const CSheetDoc& doc, const CCell6& cell)
{
    QString s;
    // Where both bits of a pair are set, right wins over centre and vertical centre wins over
    // bottom.
    const WORD format = cell.m_wFormat;
    if (format & kFmtRight)
        s += QStringLiteral("  text-align:right;\r\n");
    else if (format & kFmtCenter)
        s += QStringLiteral("  text-align:center;\r\n");
    if (format & kFmtVCenter)
        s += QStringLiteral("  vertical-align:middle;\r\n");
    else if (format & kFmtBottom)
        s += QStringLiteral("  vertical-align:bottom;\r\n");
    if (format & kFmtWrap)
        s += QStringLiteral("  white-space:normal; \r\n");

    bool colourWritten = false;
    if (cell.m_wFont != kNoStyle) {
        const CCharFormat& font = doc.GetFontFormat(cell.m_wFont);
        const CCharFormat& base = doc.m_defaultFont;
        // The mask says which attributes the cell sets itself, the effects say how. A cell that
        // sets bold to off still writes weight 400, or it would take on a bold default font from
        // the td rule.
        const DWORD mask = font.dwMask, effects = font.dwEffects;
        if (mask & CCharFormat::CFE_BOLD)
            s += QStringLiteral("  font-weight:%1; \r\n").arg(effects & CCharFormat::CFE_BOLD ? 700 : 400);
        if (mask & CCharFormat::CFE_ITALIC)
            s += QStringLiteral("  font-style:%1; \r\n").arg(effects & CCharFormat::CFE_ITALIC ? u"italic" : u"normal");
        if (mask & CCharFormat::CFE_UNDERLINE)
            s += QStringLiteral("  text-decoration:%1; \r\n")
                     .arg(effects & CCharFormat::CFE_UNDERLINE ? u"underline" : u"none");
        if (mask & CCharFormat::CFM_COLOR) {
            // Negative money is red whatever colour the font has. Black, being 0, is not written
            // and leaves the td rule's windowtext in force.
            const COLORREF colour = isNegativeMoney(cell) ? COLORREF(0x0000FF) : font.crTextColor;
            if (colour != 0) {
                s += QStringLiteral("  color:%1; \r\n").arg(hexColour(colour));
                colourWritten = true;
            }
        }
        if ((mask & CCharFormat::CFM_FACE) && font.FaceName() != base.FaceName())
            s += QStringLiteral("  font-family:%1; \r\n").arg(font.FaceName());
        // yHeight is in twentieths of a point: 210 gives 10.5pt. Face and size are written when
        // they differ from the document's default, which baseStyles has already given to td.
        if ((mask & CCharFormat::CFM_SIZE) && font.yHeight != base.yHeight)
            s += QStringLiteral("  font-size:%1pt; \r\n").arg(g(font.yHeight / 20.0));
    }

    if (const CInterior* interior = doc.GetInterior(cell.m_wInterior)) {
        // The value 0xFFFFFFFF stands for no background.
        if (interior->back != 0xFFFFFFFF)
            s += QStringLiteral("  background:%1;\r\n  mso-pattern:auto none;\r\n").arg(hexColour(interior->back));
        static const char16_t* const sides[4] = {u"left", u"top", u"right", u"bottom"};
        for (int i = 0; i < 4; ++i) {
            // The sides are stored in the order of the names above: left, top, right, bottom. A
            // style of zero or less means no line; numbers without a case of their own become a
            // solid line half a point wide.
            const CBorder& line = interior->sides[size_t(i)];
            if (line.style <= 0)
                continue;
            const double width = line.style == 2 ? 1.5 : (line.style == 3 || line.style == 27) ? 2 : 0.5;
            const char16_t* css = line.style == 23                         ? u"dashed"
                                  : line.style == 24                       ? u"dotted"
                                  : (line.style == 25 || line.style == 26) ? u"none"
                                  : line.style == 27                       ? u"double"
                                                                           : u"solid";
            s += QStringLiteral("  border-%1:%2pt %3 %4;\r\n")
                     .arg(QStringView(sides[i]), g(width), QStringView(css), hexColour(line.colour));
        }
    }

    const VARTYPE vt = cell.m_value.vt;
    const DWORD pattern = cell.m_pattern.GetCode();
    if (vt == VT_R4 || vt == VT_R8 || vt == VT_CY) {
        // With grouping and a precision of 2 the text becomes \#\,\#\#0\.00, which CSS reads as
        // #,##0.00. With parentheses a second section follows for negative numbers, in red and
        // inside brackets. Integers get no number format.
        const QString group = (pattern & CPattern::Grouping) ? QStringLiteral(",") : QString();
        const QString decimals(cell.m_pattern.GetPrecision(), u'0');
        if (pattern & CPattern::Parentheses)
            s += QString::fromLatin1(R"~(mso-number-format:"\#\%1\#\#0\.%2\;\[Red\]\\\(\#\%1\#\#0\.%2\\\)";)~")
                     .arg(group, decimals);
        else
            s += QString::fromLatin1(R"(mso-number-format:"\#\%1\#\#0\.%2";)").arg(group, decimals);
    } else if (vt == VT_DATE && (pattern & CPattern::DateFlag)) {
        const int number = int(pattern & CPattern::DateFormatMask);
        // A number past the end of the table uses entry 3, the short date, so the index stays in
        // range.
        s += QString::fromLatin1(kDateFormats[number < CPattern::DateFormatCount ? number : 3]);
    }
    // This covers negative money in a cell without a font of its own, or whose font sets no
    // colour; otherwise the red was written above.
    if (isNegativeMoney(cell) && !colourWritten)
        s += QStringLiteral("  color:red; \r\n");
    if (s.isEmpty())
        return s;
    // The braces are part of the text, so Write has to add just the class name in front to get a
    // full rule. The text is also the key under which CCSSTable stores the class.
    return QStringLiteral("{mso-style-parent:style0;\r\n") + s + QStringLiteral("}\r\n");
}

// The styles of the cells, each under its class name xl1, xl2 ... in the order first met.
class CCSSTable {
public:
    // Must run before ClassOf and Styles are used.
    void Collect(const CSheetDoc& doc, const CSheetPage& page)
    {
        for (const CRow* row : page.m_rows) {
            if (!row)
                continue;
            for (const CCell6* cell : row->m_cells) {
                // Covered cells are skipped here because Write emits no td for them.
                if (!cell || cell->IsCovered())
                    continue;
                const QString style = cellStyle(doc, *cell);
                if (!style.isEmpty() && !m_classes.contains(style)) {
                    // The number is taken before the style is appended, so the first class is xl1.
                    // Cells with equal style text share one class. The list is kept beside the
                    // hash because a hash does not preserve order.
                    m_classes.insert(style, QStringLiteral("xl%1").arg(m_order.size() + 1));
                    m_order.push_back(style);
                }
            }
        }
    }
    // An unknown style gives an empty name, and the empty style of a plain cell is never stored;
    // Write then leaves the class attribute out.
    QString ClassOf(const QString& style) const { return m_classes.value(style); }
    const QStringList& Styles() const { return m_order; }

private:
    QHash<QString, QString> m_classes;
    QStringList m_order;
};

void baseStyles(QString& out, const CCharFormat& font)
{
    // An effect bit counts only when the mask says it is set, so both are tested.
    const bool bold = (font.dwMask & CCharFormat::CFE_BOLD) && (font.dwEffects & CCharFormat::CFE_BOLD);
    const bool italic = (font.dwMask & CCharFormat::CFE_ITALIC) && (font.dwEffects & CCharFormat::CFE_ITALIC);
    const QString size = QStringLiteral("  font-size:%1pt;").arg(g(font.yHeight / 20.0));
    const QString weight = QStringLiteral("  font-weight:%1;").arg(bold ? 700 : 400);
    const QString style = QStringLiteral("  font-style:%1;").arg(italic ? u"italic" : u"normal");
    const QString family = QStringLiteral("  font-family:%1;").arg(font.FaceName());
    // .style0 is the parent style that the cell classes name, and td repeats its values so that a
    // cell without a class looks the same. The font lines are built once and used in both rules,
    // which keeps them equal.
    const QStringList lines = {
        QStringLiteral(".style0"),
        QStringLiteral("  {mso-number-format:General;"),
        QStringLiteral("  text-align:general;"),
        QStringLiteral("  vertical-align:top;"),
        QStringLiteral("  white-space:nowrap;"),
        QStringLiteral("  mso-rotate:0;"),
        QStringLiteral("  mso-background-source:auto;"),
        QStringLiteral("  mso-pattern:auto;"),
        QStringLiteral("  color:windowtext;"),
        size,
        weight,
        style,
        QStringLiteral("  text-decoration:none;"),
        family,
        QStringLiteral("  mso-generic-font-family:auto;"),
        QStringLiteral("  mso-font-charset:204;"),
        QStringLiteral("  border:none;"),
        QStringLiteral("  mso-protection:locked visible;"),
        QStringLiteral("  mso-style-name:Normal;"),
        QStringLiteral("  mso-style-id:0;}"),
        QStringLiteral("td"),
        QStringLiteral("  {mso-style-parent:style0;"),
        QStringLiteral("  padding-top:1px;"),
        QStringLiteral("  padding-right:1px;"),
        QStringLiteral("  padding-left:1px;"),
        QStringLiteral("  mso-ignore:padding;"),
        QStringLiteral("  color:windowtext;"),
        size,
        weight,
        style,
        QStringLiteral("  text-decoration:none;"),
        family,
        QStringLiteral("  mso-generic-font-family:auto;"),
        QStringLiteral("  mso-font-charset:204;"),
        QStringLiteral("  mso-number-format:General;"),
        QStringLiteral("  text-align:general;"),
        QStringLiteral("  vertical-align:top;"),
        QStringLiteral("  border:none;"),
        QStringLiteral("  mso-background-source:auto;"),
        QStringLiteral("  mso-pattern:auto;"),
        QStringLiteral("  mso-protection:locked visible;"),
        QStringLiteral("  white-space:nowrap;"),
        QStringLiteral("  mso-rotate:0;}"),
    };
    for (const QString& line : lines)
        out += line + QStringLiteral(" \r\n");
}

QString valueAttribute(const CCell6& cell)
{
    // The table is marked x:str, so its cells are text unless they say otherwise; x:num passes the
    // plain number, whatever form the visible text has. Dates go out as their serial day number.
    const COleVariant& v = cell.m_value;
    QString number;
    switch (v.vt) {
    case VT_I2: number = QString::number(v.iVal); break;
    case VT_I4: number = QString::number(v.lVal); break;
    case VT_R4: number = g(v.fltVal); break;
    case VT_R8: number = g(v.dblVal); break;
    case VT_DATE: number = g(v.date); break;
    case VT_CY: number = CCrcPattern::FormatForEditor(COleCurrency(v.cyVal)); break;
    default: {
        const QString text = cell.GetText();
        // A leading apostrophe marks text. For '007 the attribute keeps the full '007, while
        // cellContent shows 007 without it. Other text needs no attribute.
        return text.startsWith(u'\'') ? QStringLiteral(" x:str=\"%1\"").arg(escaped(text)) : QString();
    }
    }
    return QStringLiteral(" x:num=\"%1\"").arg(number);
}

QString cellContent(const CCell6& cell)
{
    QString text = cell.GetText();
    if (text.startsWith(u'\''))
        text.remove(0, 1);
    return escaped(text);
}

} // namespace

QByteArray Write(const CSheetPage& page, double dpiX, double dpiY)
{
    const Units units(dpiX, dpiY);
    const CSheetDoc* doc = page.m_pDoc;
    // A page without a document still gives a complete file: the default font is an empty format,
    // and the cells have no classes.
    const CCharFormat defaultFont = doc ? doc->m_defaultFont : CCharFormat();
    QString out;
    out += QStringLiteral("<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" \r\n"
                          "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" \r\n"
                          "xmlns=\"http://www.w3.org/TR/REC-html40\"> \r\n");
    out += QStringLiteral("<head> \r\n"
                          "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\"> \r\n"
                          "<meta name=ProgId content=Excel.Sheet>\r\n");
    out += QStringLiteral("<title>%1</title>\r\n").arg(escaped(page.m_strCaption));

    out += QStringLiteral("<style>\r\n");
    baseStyles(out, defaultFont);
    CCSSTable table;
    if (doc)
        table.Collect(*doc, page);
    // The rules follow td in the style sheet and, being class selectors, take precedence over it.
    for (const QString& style : table.Styles())
        out += u'.' + table.ClassOf(style) + QStringLiteral("\r\n") + style;
    out += QStringLiteral("</style>\r\n");
    out += QStringLiteral("</head> \r\n<body> \r\n<div align=left x:publishsource=\"Zemvik\"> \r\n");

    const int columns = page.m_nUsedColumns;
    const int rows = static_cast<int>(page.m_rows.size());
    int totalPixels = 0;
    double totalPoints = 0;
    for (int c = 0; c < columns; ++c) {
        totalPixels += page.ColWidth(c);
        // The widths are rounded one by one and then added, so the total equals the sum of the col
        // widths written below. Converting totalPixels instead could differ by some hundredths.
        totalPoints += units.X(page.ColWidth(c));
    }
    out += QStringLiteral("<table x:str border=0 cellpadding=0 cellspacing=0 width=%1 "
                          "style='border-collapse:collapse;table-layout:fixed; width:%2pt'>\r\n")
               .arg(totalPixels)
               .arg(g(totalPoints));
    for (int c = 0; c < columns; ++c)
        out +=
            QStringLiteral("<col width=%1 style='width:%2pt'>\r\n").arg(page.ColWidth(c)).arg(g(units.X(page.ColWidth(c))));
    for (int r = 0; r < rows; ++r) {
        const int height = page.RowHeight(r);
        out += QStringLiteral("<tr height=%1 style='height:%2pt'>\r\n").arg(height).arg(g(units.Y(height)));
        for (int c = 0; c < columns; ++c) {
            // A place without a cell still needs a td to hold its column, or the cells after it
            // would move left.
            const CCell6* cell = page.GetCell(c, r);
            const int width = page.ColWidth(c);
            if (!cell) {
                out += QStringLiteral("<td height=%1 width=%2 style='height:%3pt; width:%4pt'></td>\r\n")
                           .arg(height)
                           .arg(width)
                           .arg(g(units.Y(height)), g(units.X(width)));
                continue;
            }
            // The master's rowspan and colspan already take up this place; a td here would push
            // the rest of the row to the right.
            if (cell->IsCovered())
                continue;
            int w = width, h = height;
            QString rowspan, colspan;
            if (cell->IsMaster()) {
                // The master's own column and row are in w and h already, so both loops start at
                // 1. Three merged columns of 64 pixels give 192 pixels, or 144 points at 96 dpi.
                for (int i = 1; i < cell->MergeColumns(); ++i)
                    w += page.ColWidth(c + i);
                for (int i = 1; i < cell->MergeRows(); ++i)
                    h += page.RowHeight(r + i);
                if (cell->MergeRows() > 1)
                    rowspan = QStringLiteral("rowspan=%1").arg(cell->MergeRows());
                if (cell->MergeColumns() > 1)
                    colspan = QStringLiteral("colspan=%1").arg(cell->MergeColumns());
            }
            const QString cls = doc ? table.ClassOf(cellStyle(*doc, *cell)) : QString();
            // The attribute holding the cell's text goes into the last arg call, whose values are
            // not searched for place markers again. Passed earlier, a text such as 50%8 would be
            // filled in as one. The content is appended separately and avoids this as well.
            out += QStringLiteral("<td %1 height=%2 width=%3 %4 %5 style='height:%6pt; width:%7pt' %8>\r\n")
                       .arg(cls.isEmpty() ? QString() : QStringLiteral("class=") + cls)
                       .arg(h)
                       .arg(w)
                       .arg(rowspan, colspan, g(units.Y(h)), g(units.X(w)), valueAttribute(*cell));
            out += cellContent(*cell);
            out += QStringLiteral("</td>\r\n");
        }
        out += QStringLiteral("</tr>\r\n");
    }
    out += QStringLiteral("</table>\r\n");
    out += QStringLiteral("</div> \r\n</body> \r\n</html> \r\n");
    // Captions and cell texts went through escaped, so their characters outside the code page are
    // references by now and survive the conversion to bytes.
    return QStringToAnsi(out);
}

namespace {
// The screen's resolution, read once.
const std::pair<double, double>& screenDpi()
{
    // The first call fixes the result for the rest of the run, so a later change of resolution is
    // not noticed. Without a screen it is 96 both ways.
    static const std::pair<double, double> dpi = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? std::make_pair(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY())
                      : std::make_pair(96.0, 96.0);
    }();
    return dpi;
}

QStringList& temporaryFiles()
{
    // Shared by TemporaryPath, which adds to it, and DeleteTemporaryFiles, which clears it.
    static QStringList files;
    return files;
}
} // namespace

bool WriteFile(const CSheetPage& page, const QString& path)
{
    CWaitCursor wait;
    QFile file(path);
    // Opening empties an existing file, so its old content is gone even when a later step fails.
    // On failure the error has been reported by the time false is returned.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        wait.Restore();
        ReportFileError(path, file.errorString());
        return false;
    }
    const QByteArray bytes = Write(page, screenDpi().first, screenDpi().second);
    // QFile buffers its output, so a full disk may show up only when the buffer is flushed; the
    // byte count alone would not prove success. A failure here can leave part of the page in the
    // file.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        wait.Restore();
        ReportFileError(path, file.errorString());
        return false;
    }
    return true;
}

QString AskPath()
{
    CFileDialogEx dialog(FALSE, QStringLiteral("htm"), QString(), 0, AfxLoadString(IDS_SHEET_HTML_FILES));
    // An empty path means the dialog was not confirmed.
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : QString();
}

QString TemporaryPath(const QString& suffix)
{
    // QTemporaryFile replaces the six X's to get an unused name; the suffix stays at the end, so
    // the file keeps its extension.
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("XHTXXXXXX") + suffix));
    // Without this the file would be deleted as soon as the local object is destroyed on return.
    // What remains is an empty, closed file that reserves the name.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    const QString path = file.fileName();
    // Recorded only after the file exists; when opening fails the path is empty and nothing is
    // added.
    temporaryFiles().push_back(path);
    return path;
}

void DeleteTemporaryFiles()
{
    // The result of remove is not checked, and the list is cleared either way, so each path is
    // tried once.
    for (const QString& path : temporaryFiles())
        QFile::remove(path);
    temporaryFiles().clear();
}

} // namespace SheetHtml
