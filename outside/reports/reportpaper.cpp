/*
 * Turns a report document into A4 pages and paints them on a paged device. The constructor does
 * all the layout: it measures the columns, picks the orientation, settles the widths and heights
 * and gives each row a page and a rectangle. The painting methods then only read those stored
 * results, so they can run repeatedly without laying out again. Measuring and drawing share the
 * same fonts, padding and indents; a change to one side alone would clip text or leave gaps.
 * Lengths are in device units, converted from millimetres by the device's resolution.
 */
#include "outside/reports/reportpaper.h"

#include "outside/reports/reportstrings.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace {

constexpr qreal kPointSize = 8;
// Page margins in millimetres: a wider left one for binding.
const QMarginsF kMargins(15, 10, 10, 10);
// A text column asks for at most this many millimetres; a longer text wraps between words.
constexpr qreal kLongestTextMm = 100;
constexpr qreal kPaddingMm = 1;

const QColor kCaptionTint(0xc9, 0xd3, 0xe0), kGroupTint(0xee, 0xf2, 0xf7), kTotalTint(0xdd, 0xe4, 0xee),
    kRule(0x8a, 0x97, 0xa8);

// Both the metrics and the painter take their fonts from here, so text is drawn at the size it was
// measured. Qt substitutes another family when this one is not installed, and the layout follows
// it because the metrics see the same substitute.
QFont paperFont(bool bold = false, qreal points = kPointSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

bool rightAligned(ColumnKind kind)
{
    return kind == ColumnKind::Money || kind == ColumnKind::Quantity || kind == ColumnKind::Date;
}

// Tested by exclusion: a row kind added later prints bold unless it is named here.
bool boldRow(RowKind kind)
{
    return kind != RowKind::Detail;
}

// Splits at spaces only, the narrowest a text can get by wrapping between words. Empty text gives
// 0.
qreal longestWord(const QFontMetricsF& metrics, const QString& text)
{
    qreal width = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        width = std::max(width, metrics.horizontalAdvance(word));
    return width;
}

QPageLayout a4(QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation, kMargins, QPageLayout::Millimeter);
}

// Uses the horizontal resolution for heights too. At 1200 dpi, 1 mm is 1200 / 25.4, about 47
// units.
qreal millimetres(const QPaintDevice& device, qreal mm)
{
    return mm * device.logicalDpiX() / 25.4;
}

// A row whose only text is its first cell: a group's title, which spans the whole row.
bool titleOnly(const ReportRow& row)
{
    // The first cell is skipped with min(1, size), so a row without cells does not step past its
    // end; it counts as a title, since all_of over nothing is true.
    return row.kind == RowKind::GroupHeader
           && std::all_of(row.cells.begin() + std::min<size_t>(1, row.cells.size()), row.cells.end(),
                          [](const QVariant& v) { return v.isNull(); });
}

// Each level of a row's grouping moves its first cell this far in.
constexpr qreal kIndentMm = 3;

// What each column needs and the least it can do with (its longest word), in device units.
struct Needs {
    std::vector<qreal> wanted, least;
};

// Depends on the device's resolution and not on its page layout, so it can run before the
// orientation is chosen.
Needs measure(const ReportDocument& doc, QPaintDevice& device)
{
    const QFontMetricsF plain(paperFont(), &device), bold(paperFont(true), &device);
    // The extra is the padding on both sides plus one unit to spare, added to both widths at the
    // end.
    const qreal cap = millimetres(device, kLongestTextMm), extra = 2 * millimetres(device, kPaddingMm) + 1;
    Needs needs;
    for (int i = 0; i < int(doc.columns.size()); ++i) {
        const ReportColumn& col = doc.columns[size_t(i)];
        // Captions may wrap, so a column starts from its caption's longest word rather than the
        // whole caption.
        qreal least = longestWord(bold, col.caption), wanted = least;
        // A money column has room for a sum in the tens of millions, whatever the book holds.
        if (col.kind == ColumnKind::Money)
            wanted = std::max(wanted, bold.horizontalAdvance(reportMoneyText(999999999900LL)));
        for (const ReportRow& row : doc.rows) {
            // A title spans the whole row, so its length must not widen the first column.
            if (titleOnly(row))
                continue;
            const QFontMetricsF& metrics = boldRow(row.kind) ? bold : plain;
            const QString text = doc.cellText(row, i);
            // Only the first column is indented, and a negative level counts as 0, as in indent().
            const qreal indent = i == 0 ? qMax(0, row.level) * millimetres(device, kIndentMm) : 0;
            const qreal whole = indent + metrics.horizontalAdvance(text);
            // Figures and dates count as one unbreakable word, so their least width is their full
            // width and fit() takes nothing from them in its first step.
            const qreal word =
                indent + (col.kind == ColumnKind::Text ? longestWord(metrics, text) : metrics.horizontalAdvance(text));
            least = std::max(least, word);
            wanted = std::max(wanted, col.kind == ColumnKind::Text ? std::min(cap, whole) : whole);
        }
        needs.least.push_back(least + extra);
        // A word longer than the cap lifts the wanted width above it: with a cap of 100 mm and a
        // 120 mm word the column wants 120 mm. Wanted is thus never below least, which fit()
        // relies on when it subtracts them.
        needs.wanted.push_back(std::max(least, wanted) + extra);
    }
    return needs;
}

qreal totalWidth(const std::vector<qreal>& values)
{
    return std::accumulate(values.begin(), values.end(), qreal(0));
}

// The printable width between the margins, worked out from the layout itself and not from the
// device's current page.
qreal portraitWidth(const QPaintDevice& device)
{
    return millimetres(device, a4(QPageLayout::Portrait).paintRect(QPageLayout::Millimeter).width());
}

// The widths on a page `width` wide: what the columns want when it fits, the spare room to the
// text columns; short of room the text columns give up their share down to their longest word,
// then every column shrinks alike.
std::vector<qreal> fit(const ReportDocument& doc, const Needs& needs, qreal width)
{
    std::vector<qreal> widths = needs.wanted;
    std::vector<int> texts;
    for (int i = 0; i < int(doc.columns.size()); ++i)
        if (doc.columns[size_t(i)].kind == ColumnKind::Text)
            texts.push_back(i);
    const qreal wanted = totalWidth(widths);
    if (wanted <= width) {
        const qreal spare = width - wanted;
        // Without a text column the spare room is shared equally, so the table still fills the
        // page.
        if (texts.empty())
            for (qreal& w : widths)
                w += spare / qreal(widths.size());
        else
            for (int i : texts)
                widths[size_t(i)] += spare / qreal(texts.size());
        return widths;
    }
    // Text columns wanting 100 and 80 with least widths 40 and 60, and a money column of 50, make
    // 230. On a width of 190, over is 40 and give is 80, so each text column loses half its slack:
    // 70, 70 and 50.
    qreal over = wanted - width, give = 0;
    for (int i : texts)
        give += widths[size_t(i)] - needs.least[size_t(i)];
    if (give > 0) {
        // Capped at 1 so that no text column goes below its least width here, however much is
        // missing.
        const qreal share = std::min<qreal>(1, over / give);
        for (int i : texts)
            widths[size_t(i)] -= (widths[size_t(i)] - needs.least[size_t(i)]) * share;
    }
    // Reached with the total still too wide only when the slack was not enough. In the example
    // above, a width of 120 leaves 40, 60 and 50 after the first step, and scaling by 120 / 150
    // gives 32, 48 and 40.
    if (const qreal total = totalWidth(widths); total > width)
        for (qreal& w : widths)
            w *= width / total;
    return widths;
}

} // namespace

// Makes the same comparison as the constructor but leaves the device's page layout alone.
bool ReportPaper::needsLandscape(const ReportDocument& doc, QPaintDevice& device)
{
    return totalWidth(measure(doc, device).wanted) > portraitWidth(device);
}

// Document and device are kept by reference, so both must outlive this object and stay unchanged
// until painting is done: the widths, row indices and page rectangles are worked out once, here.
ReportPaper::ReportPaper(const ReportDocument& doc, QPagedPaintDevice& device) : doc_(doc), device_(device)
{
    const Needs needs = measure(doc, device);
    landscape_ = totalWidth(needs.wanted) > portraitWidth(device);
    // Must come before the page size is read below, because the device's width and height follow
    // from the orientation and margins.
    device.setPageLayout(a4(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait));
    padding_ = millimetres(device, kPaddingMm);
    const QRectF page(0, 0, device.width(), device.height());
    // A report without columns gets one page-wide column, so the "no data" line has somewhere to
    // stand.
    widths_ = doc.columns.empty() ? std::vector<qreal>{page.width()} : fit(doc, needs, page.width());

    // The heading on the first page: the title, then company, period and parameters.
    const QFontMetricsF title(paperFont(true, 12), &device), line(paperFont(false, 9), &device);
    headingHeight_ = title.height() + millimetres(device, 1);
    for (const QString& text : {doc.company, doc.periodText(), doc.parameters})
        if (!text.isEmpty())
            headingHeight_ += line.boundingRect(QRectF(0, 0, page.width(), 1e6), Qt::TextWordWrap, text).height();
    headingHeight_ += millimetres(device, 3);
    captionHeight_ = 0;
    const QFontMetricsF bold(paperFont(true), &device);
    for (int i = 0; i < int(doc.columns.size()); ++i)
        captionHeight_ = std::max(captionHeight_,
                                  bold.boundingRect(QRectF(0, 0, widths_[size_t(i)] - 2 * padding_, 1e6),
                                                    Qt::TextWordWrap | Qt::AlignHCenter, doc.columns[size_t(i)].caption)
                                      .height());
    captionHeight_ += 2 * padding_;
    footer_ = line.height() * 1.5;
    body_ = QRectF(0, 0, page.width(), page.height() - footer_);

    // Rows go down the page; one that does not fit below the last opens the next page under
    // the captions.
    int pageIndex = 0;
    // The first page starts below the heading, later ones directly below the captions. paint()
    // puts the captions at the matching heights.
    qreal y = headingHeight_ + captionHeight_;
    bool pageEmpty = true;
    // An empty report still makes one pass, with row -1 for the "no data" line.
    const int rows = std::max(1, int(doc.rows.size()));
    for (int r = 0; r < rows; ++r) {
        const int row = doc.rows.empty() ? -1 : r;
        const qreal height = rowHeight(row);
        // With the body ending at 1000 and captions 40 high, a row of 50 at 960 would reach 1010,
        // so it moves to the next page at 40. The pageEmpty test matters for the first row: one
        // too tall for the first page stays there instead of leaving the heading and captions
        // alone.
        if (y + height > body_.bottom() && !pageEmpty) {
            ++pageIndex;
            y = captionHeight_;
        }
        placed_.push_back({row, pageIndex, QRectF(0, y, totalWidth(widths_), height)});
        y += height;
        pageEmpty = false;
    }
    pages_ = pageIndex + 1;
}

// Both rowHeight() and drawRow() take their cells from here, so a row is measured with the very
// texts and spans it is drawn with.
std::vector<ReportPaper::Cell> ReportPaper::cellsOf(int row) const
{
    const int columns = int(doc_.columns.size());
    if (row < 0)
        return {{0, std::max(1, columns), repText(IDS_REP_ROW_NO_DATA), 0}};
    const ReportRow& r = doc_.rows[size_t(row)];
    if (titleOnly(r))
        return {{0, columns, doc_.cellText(r, 0), r.level}};
    std::vector<Cell> cells;
    for (int i = 0; i < columns; ++i)
        cells.push_back({i, 1, doc_.cellText(r, i), i == 0 ? r.level : 0});
    return cells;
}

// The tallest wrapped cell sets the height, with one line of the row's font as the minimum. The
// text width must match the rectangle drawRow() leaves after padding and indent.
qreal ReportPaper::rowHeight(int row) const
{
    const bool bold = row >= 0 && boldRow(doc_.rows[size_t(row)].kind);
    const QFontMetricsF metrics(paperFont(bold), &device_);
    qreal height = metrics.height();
    for (const Cell& cell : cellsOf(row)) {
        qreal width = 0;
        for (int i = cell.column; i < cell.column + cell.span && i < int(widths_.size()); ++i)
            width += widths_[size_t(i)];
        width -= 2 * padding_ + indent(cell.level);
        // A width of at least 1 keeps the rectangle valid when padding and indent use up a narrow
        // column; the height of 1e6 leaves wrapped text in effect unlimited.
        height = std::max(
            height,
            metrics.boundingRect(QRectF(0, 0, std::max<qreal>(1, width), 1e6), Qt::TextWordWrap, cell.text).height());
    }
    return height + 2 * padding_;
}

std::vector<int> ReportPaper::rowPages() const
{
    std::vector<int> pages;
    // Half a unit of tolerance keeps rounding in the summed heights from marking a row that just
    // fits.
    for (const Placed& p : placed_)
        pages.push_back(p.rect.top() >= 0 && p.rect.bottom() <= body_.bottom() + 0.5 ? p.page : -1);
    return pages;
}

qreal ReportPaper::indent(int level) const
{
    return qMax(0, level) * millimetres(device_, kIndentMm);
}

QPen ReportPaper::rulePen() const
{
    QPen rule(kRule);
    rule.setWidthF(millimetres(device_, 0.2));
    return rule;
}

void ReportPaper::drawCaptions(QPainter& painter, qreal top) const
{
    painter.setFont(paperFont(true));
    qreal x = 0;
    for (int i = 0; i < int(doc_.columns.size()); ++i) {
        const QRectF cell(x, top, widths_[size_t(i)], captionHeight_);
        painter.fillRect(cell, kCaptionTint);
        painter.setPen(rulePen());
        painter.drawRect(cell);
        painter.setPen(Qt::black);
        painter.drawText(cell.adjusted(padding_, padding_, -padding_, -padding_), Qt::TextWordWrap | Qt::AlignCenter,
                         doc_.columns[size_t(i)].caption);
        x += widths_[size_t(i)];
    }
}

// The tint goes down first, then cell borders and text, so that it does not cover them.
void ReportPaper::drawRow(QPainter& painter, const Placed& placed) const
{
    const RowKind kind = placed.row >= 0 ? doc_.rows[size_t(placed.row)].kind : RowKind::Detail;
    painter.setFont(paperFont(boldRow(kind)));
    if (kind == RowKind::GroupHeader)
        painter.fillRect(placed.rect, kGroupTint);
    else if (kind == RowKind::Total)
        painter.fillRect(placed.rect, kTotalTint);
    for (const Cell& cell : cellsOf(placed.row)) {
        qreal x = 0, width = 0;
        for (int i = 0; i < cell.column; ++i)
            x += widths_[size_t(i)];
        for (int i = cell.column; i < cell.column + cell.span && i < int(widths_.size()); ++i)
            width += widths_[size_t(i)];
        const QRectF rect(x, placed.rect.top(), width, placed.rect.height());
        painter.setPen(rulePen());
        painter.drawRect(rect);
        painter.setPen(Qt::black);
        // Titles and the "no data" line that span several columns are never set as figures,
        // whatever the kind of their first column.
        const bool figure = placed.row >= 0 && cell.span == 1 && rightAligned(doc_.columns[size_t(cell.column)].kind);
        const int align = placed.row < 0 ? Qt::AlignHCenter : figure ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(rect.adjusted(padding_ + indent(cell.level), padding_, -padding_, -padding_),
                         Qt::TextWordWrap | Qt::AlignTop | align, cell.text);
    }
    // Drawn after the cells, or their thinner borders would lie over it. The rule is 0.2 mm wide,
    // so this one is 0.6 mm.
    if (kind == RowKind::Total) {
        // A total closes the table with a heavier rule above it.
        QPen pen = rulePen();
        pen.setColor(Qt::black);
        pen.setWidthF(pen.widthF() * 3);
        painter.setPen(pen);
        painter.drawLine(placed.rect.topLeft(), placed.rect.topRight());
    }
}

void ReportPaper::paint() const
{
    QPainter painter(&device_);
    const QFontMetricsF line(paperFont(false, 9), &device_);
    for (int page = 0; page < pages_; ++page) {
        // The device already stands on its first page, so a new one is asked for only between
        // pages.
        if (page > 0)
            device_.newPage();
        qreal top = 0;
        if (page == 0) {
            painter.setPen(Qt::black);
            painter.setFont(paperFont(true, 12));
            painter.drawText(QRectF(0, 0, body_.width(), headingHeight_), Qt::TextWordWrap, doc_.title);
            // These steps repeat the constructor's sum for the heading; a change of font or
            // spacing here must be made there too, or the heading runs into the captions.
            top = QFontMetricsF(paperFont(true, 12), &device_).height() + millimetres(device_, 1);
            painter.setFont(paperFont(false, 9));
            for (const QString& text : {doc_.company, doc_.periodText(), doc_.parameters}) {
                if (text.isEmpty())
                    continue;
                const QRectF r = line.boundingRect(QRectF(0, top, body_.width(), 1e6), Qt::TextWordWrap, text);
                painter.drawText(QRectF(0, top, body_.width(), r.height()), Qt::TextWordWrap, text);
                top += r.height();
            }
            top = headingHeight_;
        }
        drawCaptions(painter, top);
        for (const Placed& placed : placed_)
            if (placed.page == page)
                drawRow(painter, placed);
        painter.setPen(Qt::black);
        painter.setFont(paperFont(false, 9));
        painter.drawText(QRectF(0, body_.bottom(), body_.width(), footer_), Qt::AlignRight | Qt::AlignBottom,
                         QString::number(page + 1));
    }
}
