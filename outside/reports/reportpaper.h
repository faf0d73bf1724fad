#pragma once
// A report laid out on A4 pages for the printer and PDF, painted row by row. The columns are
// measured with the printing font: a text column asks for its longest line (an account's code
// and name on one line, up to a limit past which it wraps between words), a figure or a date
// for its widest value, a caption for its longest word. The page turns to landscape when those
// widths do not fit across a portrait page. A row never runs from one page onto the next, the
// caption row opens every page, groups and totals are set in bold on a tint, and each page is
// numbered at its foot.

#include "outside/reports/reportdocument.h"

#include <QPen>
#include <QRectF>

#include <vector>

class QPaintDevice;
class QPagedPaintDevice;
class QPainter;

class ReportPaper {
public:
    // Lays the report out for `device`, whose page layout it sets first (A4, the orientation
    // the columns need, the report's margins).
    ReportPaper(const ReportDocument& doc, QPagedPaintDevice& device);

    // Whether the report's columns need a landscape page, measured for `device`.
    static bool needsLandscape(const ReportDocument& doc, QPaintDevice& device);

    bool landscape() const { return landscape_; }
    int pageCount() const { return pages_; }
    // The page (from 0) each of the report's rows stands on, in the order of its rows; -1 for
    // a row that does not fit within its page's body.
    std::vector<int> rowPages() const;
    // Every page on the device, one after another.
    void paint() const;

private:
    struct Placed {
        int row; // index into the report's rows, -1 for the "no data" line
        int page;
        QRectF rect; // on its page
    };
    QPen rulePen() const;
    void drawCaptions(QPainter& painter, qreal top) const;
    void drawRow(QPainter& painter, const Placed& placed) const;
    qreal rowHeight(int row) const;
    // The cells a row shows, with the column each starts in and the columns it spans.
    struct Cell {
        int column, span;
        QString text;
        int level; // how far in the text starts
    };
    qreal indent(int level) const;
    std::vector<Cell> cellsOf(int row) const;

    const ReportDocument& doc_;
    QPagedPaintDevice& device_;
    bool landscape_ = false;
    qreal padding_ = 0, headingHeight_ = 0, captionHeight_ = 0, footer_ = 0;
    QRectF body_; // where the table may stand on a page
    std::vector<qreal> widths_;
    std::vector<Placed> placed_;
    int pages_ = 1;
};
