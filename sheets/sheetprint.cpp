/*
 * Prints the page of a view on paper or as a preview, and stores, reads and edits the page set-up
 * that governs the job. PrintSheet takes margins, orientation and texts from the set-up, lets
 * CSheetPrintLayout cut the grid into printed pages, has the view draw the cells of each one and
 * then adds header and footer. The layout holds the first column and first row of the printed
 * pages, and numbering runs down the rows before it moves on to the next columns. Three units meet
 * here: set-up lengths in tenths of a millimetre, cell sizes in logical units of 1/96 inch, and
 * the printer's device pixels.
 */
#include "sheets/sheetprint.h"

#include "base/ui/appdata.h"
#include "platform/core/archive.h"
#include "platform/ui/modal.h"
#include "sheets/page.h"
#include "sheets/sheetdialog.h"
#include "sheets/sheetdoc.h"
#include "platform/ui/resources.h"
#include "sheets/sheetview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>

namespace {

constexpr UINT IDS_PRINT_NOT_STARTED = 45840;
constexpr DWORD kOptPrintBackgrounds = 0x4000; // the application's option: cell fills are printed
constexpr int kScreenDpi = 96; // a logical unit is a screen pixel

// One direction of the page for the break computation.
struct Line {
    // Held by reference, so a change to the page's title rectangle shows at once; the page must
    // outlive the Line.
    const CSheetPage& page;
    bool across;

    int count() const { return across ? page.m_nColumns : page.m_nRows; }
    int size(int i) const { return across ? page.ColWidth(i) : page.RowHeight(i); }
    // A break is stored under the index it follows: an entry 4 makes 5 the first index of the next
    // page.
    bool breakAfter(int i) const { return (across ? page.m_columnBreaks : page.m_rowBreaks).count(i) != 0; }
    int titleFirst() const { return across ? page.m_rcPrintTitles.x() : page.m_rcPrintTitles.y(); }
    // One past the last title: position 2 and extent 3 mean the titles 2, 3 and 4, with 5
    // returned. An extent of zero means no titles.
    int titleEnd() const
    {
        return across ? page.m_rcPrintTitles.x() + page.m_rcPrintTitles.width()
                      : page.m_rcPrintTitles.y() + page.m_rcPrintTitles.height();
    }
    bool hasTitles() const { return titleFirst() < titleEnd(); }
    bool isTitle(int i) const { return hasTitles() && titleFirst() <= i && i < titleEnd(); }
    int sum(int first, int end) const
    {
        // Indexes outside the grid are left out, and an end at or before the start gives 0, so
        // callers need not trim their ranges.
        int total = 0;
        for (int i = std::max(0, first); i < end && i < count(); ++i)
            total += size(i);
        return total;
    }
};

// The first index of each printed page along one direction. Titles are printed on every page
// and so are not measured again; when they alone fill the page they are not repeated. A row that
// ends exactly at the page's end stays on its page.
std::vector<int> pageStarts(const Line& line, int first, int end)
{
    // Index 0 is entered in advance, so an empty grid still yields one page.
    std::vector<int> starts{0};
    int titles = line.hasTitles() ? line.sum(line.titleFirst(), line.titleEnd()) : 0;
    // Dropping such titles keeps the start of the usable part before its end, which the inner loop
    // needs to move forward. They are then measured like ordinary rows.
    if (titles >= end - first)
        titles = 0;
    const int usable = first + titles;
    const int count = line.count();
    int i = 0;
    while (i < count) {
        // With an end of 100 and four rows of 40, the sum reaches 120 after row 2, so i is set
        // back to 2 and the second page starts there: the result is 0, 2. With rows of 50 the sum
        // hits 100 exactly after row 1, and the next page starts at 2.
        int y = usable;
        while (y < end && i < count) {
            if (line.breakAfter(i)) {
                // The next page starts after the break; the row before it is not measured.
                if (++i < count)
                    starts.push_back(i);
                y = usable;
                continue;
            }
            // Title rows already have their room at the start of the page and are passed over;
            // hidden rows of size 0 take none.
            if (!(titles && line.isTitle(i)) && line.size(i) > 0)
                y += line.size(i);
            ++i;
        }
        if (i < count) {
            // The last one measured overflowed: it begins the next page, unless it was alone on
            // this one (taller than the page), which then keeps it.
            if (y == end || starts.back() == i - 1)
                starts.push_back(i);
            else
                starts.push_back(--i);
        } else if (y > end && starts.back() != count - 1) {
            // The grid ended with a last row that did not fit. It gets a page of its own, unless
            // it already begins the current one; three rows of 40 on a page of 100 give the starts
            // 0, 2.
            starts.push_back(count - 1);
        }
    }
    return starts;
}

QString expand(QString text, int number, int count, const QString& caption, const QString& title)
{
    // The text is a copy, so the set-up keeps its marks for the next page: "&P/&N" gives "2/5" on
    // the second of five pages.
    return text.replace(QStringLiteral("&P"), QString::number(number))
        .replace(QStringLiteral("&N"), QString::number(count))
        .replace(QStringLiteral("&A"), caption)
        .replace(QStringLiteral("&F"), title);
}

// A header or footer of three parts in the rectangle (tenths of a millimetre), at its top or bottom.
void drawTriString(QPainter& dc, const QRect& rect, const QString& text, bool footer)
{
    if (text.isEmpty())
        return;
    // Empty parts are kept and count as places: "a" stands at the left, "|a" in the middle and
    // "||a" at the right. Parts after the third are ignored.
    const QStringList parts = text.split(u'|');
    const Qt::Alignment vertical = footer ? Qt::AlignBottom : Qt::AlignTop;
    const Qt::Alignment horizontal[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        dc.drawText(rect, int(horizontal[i] | vertical) | Qt::TextSingleLine, parts[i]);
}

// Prints the cells of one printed page with the titles repeated (Algorithms of the print job).
void printPageCells(CSheetView& view, QPainter& dc, const CSheetPage& page, const QRect& range, bool backgrounds)
{
    const Line rows{page, false}, columns{page, true};
    // From here on right and bottom are exclusive, one past the last column and row.
    const int left = range.left(), top = range.top(), right = range.left() + range.width(),
              bottom = range.top() + range.height();
    // Takes exclusive ends, while the second corner of a QRect is inclusive, hence the -1: columns
    // 2 to 5 become 2, 3 and 4.
    const auto block = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };
    const auto print = [&](const QRect& cells, QPoint at) {
        // Several of the blocks below can be empty, for instance the body of a page that ends with
        // the titles; they are dropped here and not tested one by one.
        if (cells.width() > 0 && cells.height() > 0)
            view.PrintCellBlock(dc, cells, at, backgrounds);
    };
    const bool titleRows = rows.hasTitles(), titleColumns = columns.hasTitles();
    if (!titleRows && !titleColumns) {
        print(range, QPoint(0, 0));
        return;
    }
    const int tTop = rows.titleFirst(), tBottom = rows.titleEnd(), tLeft = columns.titleFirst(),
              tRight = columns.titleEnd();
    const int titleHeight = rows.sum(tTop, tBottom), titleWidth = columns.sum(tLeft, tRight);
    // The body starts after the titles unless the page starts below (right of) them.
    const int bodyTop = top >= tBottom ? top : tBottom, bodyLeft = left >= tRight ? left : tRight;
    // With title rows 1 and 2, a page starting at row 0 prints row 0, then the titles, then the
    // rows from 3. A page starting at row 10 prints the titles at its top and row 10 right below
    // them.
    if (titleRows && !titleColumns) {
        int h0 = 0;
        if (top < tTop) {
            print(block(left, top, right, tTop), QPoint(0, 0));
            h0 = rows.sum(top, tTop);
        }
        print(block(left, tTop, right, tBottom), QPoint(0, h0));
        print(block(left, bodyTop, right, bottom), QPoint(0, h0 + titleHeight));
        return;
    }
    // The same procedure turned sideways, with widths in place of heights.
    if (titleColumns && !titleRows) {
        int w0 = 0;
        if (left < tLeft) {
            print(block(left, top, tLeft, bottom), QPoint(0, 0));
            w0 = columns.sum(left, tLeft);
        }
        print(block(tLeft, top, tRight, bottom), QPoint(w0, 0));
        print(block(bodyLeft, top, right, bottom), QPoint(w0 + titleWidth, 0));
        return;
    }
    // A page that starts both left of and above the titles is printed in one piece as it lies in
    // the grid, with no repetition.
    if (left < tLeft && top < tTop) {
        print(range, QPoint(0, 0));
        return;
    }
    // After the test above at most one of these offsets becomes non-zero, which is why the two
    // branches below can place their blocks without regard to the other.
    int w0 = 0, h0 = 0;
    if (left < tLeft) {
        // The columns before the title columns come first, with the title rows above their body.
        print(block(left, tTop, tLeft, tBottom), QPoint(0, 0));
        print(block(left, bodyTop, tLeft, bottom), QPoint(0, titleHeight));
        w0 = columns.sum(left, tLeft);
    }
    if (top < tTop) {
        // The rows before the title rows come first, with the title columns to the left of their
        // body.
        print(block(tLeft, top, tRight, tTop), QPoint(0, 0));
        print(block(bodyLeft, top, right, tTop), QPoint(titleWidth, 0));
        h0 = rows.sum(top, tTop);
    }
    // The four parts are the corner, the title rows, the title columns and the body. With titles
    // 20 high and 50 wide and no offsets they start at (0,0), (50,0), (0,20) and (50,20).
    print(block(tLeft, tTop, tRight, tBottom), QPoint(w0, h0));
    print(block(bodyLeft, tTop, right, tBottom), QPoint(w0 + titleWidth, h0));
    print(block(tLeft, bodyTop, tRight, bottom), QPoint(w0, h0 + titleHeight));
    print(block(bodyLeft, bodyTop, right, bottom), QPoint(w0 + titleWidth, h0 + titleHeight));
}

} // namespace

namespace {

constexpr DWORD kSetupTag = 0x50534731; // a stored page set-up follows
constexpr WORD kSetupVersion = 1;

} // namespace

void WritePageSetup(CArchive& ar, const CSheetPageSetup* setup)
{
    if (!setup) {
        // A zero in place of the tag tells ReadPageSetup that the page has no set-up, so kSetupTag
        // itself must not be zero.
        ar << DWORD(0);
        return;
    }
    ar << kSetupTag << kSetupVersion;
    // Order and widths of the fields must match ReadPageSetup. A change to them needs a new
    // version number, and the reader accepts just the present one.
    ar << LONG(setup->left) << LONG(setup->top) << LONG(setup->right) << LONG(setup->bottom)
       << LONG(setup->headerDistance) << LONG(setup->footerDistance);
    ar << setup->header << setup->footer << WORD(setup->orientation) << BYTE(setup->fitToPage ? 1 : 0);
}

std::shared_ptr<CSheetPageSetup> ReadPageSetup(CArchive& ar)
{
    DWORD tag;
    ar >> tag;
    if (tag == 0)
        return nullptr;
    WORD version;
    if (tag == kSetupTag)
        ar >> version;
    // The version is read only behind the right tag; with a wrong tag the first half of the test
    // decides and the unset version is not looked at.
    if (tag != kSetupTag || version != kSetupVersion)
        throw CArchiveException(CArchiveException::badSchema, QStringLiteral("page set-up"));
    auto setup = std::make_shared<CSheetPageSetup>();
    LONG l, t, r, b, hd, fd;
    WORD orientation;
    BYTE fit;
    ar >> l >> t >> r >> b >> hd >> fd >> setup->header >> setup->footer >> orientation >> fit;
    // Lengths outside a sheet of paper are a damaged record.
    for (LONG v : {l, t, r, b, hd, fd})
        if (v < 0 || v > 10000)
            throw CArchiveException(CArchiveException::badIndex, QStringLiteral("page set-up margin %1").arg(v));
    // The lengths have passed the check of 0 to 10000 tenths, one metre, which is also the range
    // the dialog offers.
    setup->left = l;
    setup->top = t;
    setup->right = r;
    setup->bottom = b;
    setup->headerDistance = hd;
    setup->footerDistance = fd;
    // Taken as stored, without a check: PrintSheet leaves the printer's orientation alone for
    // values other than 1 and 2.
    setup->orientation = orientation;
    setup->fitToPage = fit != 0;
    return setup;
}

CSheetPageSetup& SheetPageSetup(CSheetPage& page)
{
    // A page gets its set-up on first use, so even asking for it, as PrintSheet does, gives the
    // page one.
    if (!page.m_pPageSetup)
        page.m_pPageSetup = std::make_shared<CSheetPageSetup>();
    return *page.m_pPageSetup;
}

void CSheetPrintLayout::Compute(const CSheetPage& page, int width, int height)
{
    // Width and height are in logical units, like the column widths and row heights they are
    // compared with.
    m_columnStarts = pageStarts(Line{page, true}, 0, width);
    m_rowStarts = pageStarts(Line{page, false}, 0, height);
}

void CSheetPrintLayout::Single()
{
    // One start in each direction makes PageRange return the whole grid as page 1.
    m_columnStarts = {0};
    m_rowStarts = {0};
}

QRect CSheetPrintLayout::PageRange(const CSheetPage& page, int n) const
{
    const int down = int(m_rowStarts.size());
    if (n < 1 || n > PageCount())
        return QRect();
    // Pages count from 1. With three row starts and two column starts, page 4 is the second column
    // group with the first row group: 3 / 3 = 1 and 3 % 3 = 0.
    const size_t across = size_t((n - 1) / down), row = size_t((n - 1) % down);
    const int top = m_rowStarts[row], bottom = row + 1 < m_rowStarts.size() ? m_rowStarts[row + 1] : page.m_nRows;
    const int left = m_columnStarts[across];
    const int right = across + 1 < m_columnStarts.size() ? m_columnStarts[across + 1] : page.m_nColumns;
    // A page reaches to the next start or, for the last one, to the end of the grid. A number out
    // of range has already given an empty rectangle.
    return QRect(left, top, right - left, bottom - top);
}

QString PrintTitlesText(const CSheetPage& page)
{
    const QRect& t = page.m_rcPrintTitles;
    QString rows, columns;
    // Rows are shown counted from 1: position 0 and height 2 give "1:2". The bar is there even
    // when one side or both are empty.
    if (t.height() > 0)
        rows = QStringLiteral("%1:%2").arg(t.y() + 1).arg(t.y() + t.height());
    if (t.width() > 0 && page.m_pDoc)
        columns = page.m_pDoc->TopHeaderText(t.x()) + u':' + page.m_pDoc->TopHeaderText(t.x() + t.width() - 1);
    return rows + u'|' + columns;
}

bool CSheetPageSetup::Browse(QWidget* parent, const QString& titles)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(AfxLoadString(ID_PAGE_SETUP).section(u'\n', 1, 1));
    auto* form = new QFormLayout(&dialog);
    const auto spin = [&](int value) {
        auto* box = new QSpinBox(&dialog);
        box->setRange(0, 1000);
        box->setSuffix(AfxLoadString(IDS_SHEET_PRINT_MM));
        // The dialog works in whole millimetres: 127 tenths appear as 12 and come back as 120
        // after OK.
        box->setValue(value / 10);
        return box;
    };
    QSpinBox *l = spin(left), *t = spin(top), *r = spin(right), *b = spin(bottom);
    QSpinBox *hd = spin(headerDistance), *fd = spin(footerDistance);
    auto* portrait = new QRadioButton(AfxLoadString(IDS_SHEET_PRINT_PORTRAIT), &dialog);
    auto* landscape = new QRadioButton(AfxLoadString(IDS_SHEET_PRINT_LANDSCAPE), &dialog);
    (orientation == 2 ? landscape : portrait)->setChecked(true);
    auto* fit = new QCheckBox(AfxLoadString(IDS_SHEET_PRINT_FIT), &dialog);
    fit->setChecked(fitToPage);
    auto* headerEdit = new QLineEdit(header, &dialog);
    auto* footerEdit = new QLineEdit(footer, &dialog);
    form->addRow(AfxLoadString(IDS_SHEET_PRINT_LEFT), l);
    form->addRow(AfxLoadString(IDS_SHEET_PRINT_TOP), t);
    form->addRow(AfxLoadString(IDS_SHEET_PRINT_RIGHT), r);
    form->addRow(AfxLoadString(IDS_SHEET_PRINT_BOTTOM), b);
    form->addRow(portrait, landscape);
    form->addRow(fit);
    form->addRow(AfxLoadString(IDS_SHEET_PRINT_HEADER), headerEdit);
    form->addRow(AfxLoadString(IDS_SHEET_PRINT_DISTANCE), hd);
    form->addRow(AfxLoadString(IDS_SHEET_PRINT_FOOTER), footerEdit);
    form->addRow(AfxLoadString(IDS_SHEET_PRINT_DISTANCE), fd);
    form->addRow(AfxLoadString(IDS_SHEET_PRINT_TITLES), new QLabel(titles, &dialog));
    if (!RunSheetDialog(dialog, form))
        return false;
    // The set-up is written after OK only, so Cancel leaves it as it was. An orientation other
    // than 2 was shown as portrait and is now stored as 1.
    left = l->value() * 10;
    top = t->value() * 10;
    right = r->value() * 10;
    bottom = b->value() * 10;
    headerDistance = hd->value() * 10;
    footerDistance = fd->value() * 10;
    orientation = landscape->isChecked() ? 2 : 1;
    fitToPage = fit->isChecked();
    header = headerEdit->text();
    footer = footerEdit->text();
    return true;
}

int PrintSheet(CSheetView& view, QPrinter& printer, bool preview)
{
    CSheetDoc* doc = view.GetDocument();
    CSheetPage* page = view.GetPage();
    if (!doc || !page)
        return 0;
    // The events go to a running book and not to one being edited. The answer is kept, so that
    // AfterPrint matches BeforePrint even if a handler changes the mode.
    const bool running = !doc->m_bEditMode;
    if (running)
        doc->FireEvent(kEvBeforePrint);
    const CSheetPageSetup& setup = SheetPageSetup(*page);
    // The set-up's orientation for this job only; the printer's own comes back afterwards.
    const QPageLayout::Orientation saved = printer.pageLayout().orientation();
    if (setup.orientation == 1 || setup.orientation == 2)
        printer.setPageOrientation(setup.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Puts the origin at the corner of the paper and not of the printable area, so margins are
    // measured from the paper's edge.
    printer.setFullPage(true);

    int printed = 0;
    QPainter dc;
    if (dc.begin(&printer)) {
        const double resolution = printer.resolution();
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        // An inch has 254 tenths of a millimetre: at 600 dots per inch a margin of 100 is about
        // 236 pixels.
        const auto px = [&](int tenths) { return tenths / 254.0 * resolution; };
        const double availableWidth = paper.width() - px(setup.left + setup.right);
        const double availableHeight = paper.height() - px(setup.top + setup.bottom);
        CSheetPrintLayout layout;
        double scale = resolution / kScreenDpi; // device pixels per logical unit
        // Titles that alone fill the printable area are not repeated in this job.
        const QRect titles = page->m_rcPrintTitles;
        // Changes the page itself, because both the layout and printPageCells read the titles from
        // there; the copy taken above restores them after the job.
        if (Line{*page, false}.sum(titles.y(), titles.y() + titles.height()) * scale >= availableHeight)
            page->m_rcPrintTitles.setHeight(0);
        if (Line{*page, true}.sum(titles.x(), titles.x() + titles.width()) * scale >= availableWidth)
            page->m_rcPrintTitles.setWidth(0);
        if (setup.fitToPage) {
            layout.Single();
            const Line rows{*page, false}, columns{*page, true};
            // At least 1, so that an empty or wholly hidden grid does not divide by zero.
            const int contentWidth = std::max(1, columns.sum(0, page->m_nColumns));
            const int contentHeight = std::max(1, rows.sum(0, page->m_nRows));
            // The tighter direction decides: 1000 by 500 units on 4500 by 6000 pixels give the
            // smaller of 4.5 and 12. There is no upper bound, so a small grid is enlarged.
            scale = std::min(availableWidth / contentWidth, availableHeight / contentHeight);
        } else {
            doc->SetPageBreaks(QRect(0, 0, int(availableWidth / scale), int(availableHeight / scale)));
            // Dividing by the scale turns device pixels into logical units: 4500 pixels at 600
            // dots per inch (scale 6.25) are 720 units.
            layout.Compute(*page, int(availableWidth / scale), int(availableHeight / scale));
        }
        const bool backgrounds = extGetAppData()->m_dwOptions & kOptPrintBackgrounds;
        const int count = layout.PageCount();
        for (int n = 1; n <= count; ++n) {
            // The painter begins on the first page, so a new one is asked for just between pages.
            if (n > 1)
                printer.newPage();
            dc.save();
            dc.translate(px(setup.left), px(setup.top));
            // Set before the scaling and therefore in device pixels. It keeps a row or column
            // larger than the page out of the margins.
            dc.setClipRect(QRectF(0, 0, availableWidth, availableHeight));
            dc.scale(scale, scale);
            printPageCells(view, dc, *page, layout.PageRange(*page, n), backgrounds);
            dc.restore();
            // Header and footer in tenths of a millimetre.
            dc.save();
            // From here to the restore, coordinates are tenths of a millimetre, so the set-up's
            // lengths are used as they are.
            dc.scale(resolution / 254.0, resolution / 254.0);
            const int paperWidth = int(paper.width() / resolution * 254),
                      paperHeight = int(paper.height() / resolution * 254);
            QFont font = dc.font();
            font.setPixelSize(32); // 9 points in tenths of a millimetre
            dc.setFont(font);
            const QString caption = page->m_strCaption, title = doc->GetTitle();
            drawTriString(dc,
                          QRect(QPoint(setup.left, setup.headerDistance), QPoint(paperWidth - setup.right, paperHeight)),
                          expand(setup.header, n, count, caption, title), false);
            // The text is aligned to the bottom of this rectangle, which puts the footer's lower
            // edge at its distance from the paper's end.
            drawTriString(dc,
                          QRect(QPoint(setup.left, 0),
                                QPoint(paperWidth - setup.right, paperHeight - setup.footerDistance)),
                          expand(setup.footer, n, count, caption, title), true);
            // The preview shows where the margins lie, across the whole paper; paper does not.
            if (preview) {
                // A pen of width 0 stays one device pixel wide whatever the scaling.
                dc.setPen(QPen(QApplication::palette().color(QPalette::Button), 0));
                dc.drawLine(0, setup.top, paperWidth, setup.top);
                dc.drawLine(setup.left, 0, setup.left, paperHeight);
                dc.drawLine(0, paperHeight - setup.bottom, paperWidth, paperHeight - setup.bottom);
                dc.drawLine(paperWidth - setup.right, 0, paperWidth - setup.right, paperHeight);
            }
            dc.restore();
        }
        dc.end();
        // Must wait until the last page is drawn, since the drawing reads the shortened titles.
        page->m_rcPrintTitles = titles;
        printed = count;
    } else {
        // The printer refused the job (no such printer, a file that cannot be written): nothing
        // was printed, and the user hears it. AfterPrint still closes what BeforePrint opened.
        AfxMessageBox(IDS_PRINT_NOT_STARTED, MB_OK | MB_ICONWARNING);
    }
    // The printer object belongs to the caller and may serve another job, so orientation and copy
    // count do not carry over. This runs after a refused job too.
    printer.setPageOrientation(saved);
    printer.setCopyCount(1);
    if (running)
        doc->FireEvent(kEvAfterPrint);
    return printed;
}
