// The tab strip in the designer: its row of page headers (laid out from the dialog's font, with
// two scroll arrows when the headers are wider than the strip), the clicks that change the
// designed page or scroll the row, and the in-place editing of the current page's text.
#include "dialogs/items/tabitem.h"

#include "dialogs/dialogdoc.h"
#include "platform/ui/dlgtemplate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// Pixels to dialog units, rounded to the nearest unit as the designer's mapping does.
int toDlu(int pixels, int num, int den)
{
    // The product is formed in 64 bits, and half the divisor is added away from zero because C++
    // division truncates. With num 4 and den 7, 10 pixels give (40 + 3) / 7 = 6 units, and -10
    // pixels give -6.
    const long long n = static_cast<long long>(pixels) * num;
    return int(n >= 0 ? (n + den / 2) / den : -((-n + den / 2) / den));
}

// Left and top belong to the rectangle, right and bottom do not, so a point on the edge shared by
// the two arrow buttons hits just one of them.
bool holds(const DlgRect& r, QPoint p)
{
    return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}

} // namespace

// Caches its results in the strip and its pages, so drawing and hit testing work from the same
// rectangles. Each page gets a pixel rectangle for painting and a dialog-unit rectangle for
// comparing with clicks and with m_rect.
void CDlgTab::LayoutHeaders(const QFont& font) const
{
    // While the layout is valid the font argument is ignored, so a change to the font, a page's
    // text or the first visible page needs invalidateLayout() before the next call.
    if (m_bLayoutValid)
        return;
    m_bLayoutValid = true;
    const DialogBaseUnits units = AfxDialogBaseUnits(font);
    const QFontMetrics metrics(font);
    // Pixels are kept from the strip's own corner; the units are the dialog's.
    const QPoint origin(units.toPixelsX(m_rect.left), units.toPixelsY(m_rect.top));
    // The right edge is left plus width, since QRect::right() is one pixel short of the exclusive
    // edge that DlgRect uses.
    const auto dlu = [&](const QRect& r) {
        const QRect a = r.translated(origin);
        return DlgRect{toDlu(a.left(), 4, units.x), toDlu(a.top(), 8, units.y), toDlu(a.left() + a.width(), 4, units.x),
                       toDlu(a.top() + a.height(), 8, units.y)};
    };
    const QSize unit(units.toPixelsX(12), units.toPixelsY(12));
    const int bodyTop = unit.height();
    int x = 0;
    for (int i = 0; i < int(m_pages.size()); ++i) {
        const CDlgTabPage& page = m_pages[size_t(i)];
        // Pages scrolled off to the left get empty rectangles and do not advance x, so the first
        // visible header starts at the strip's left edge.
        if (i < m_nFirstTab) {
            page.m_rectPixels = QRect();
            page.m_rectDlu = DlgRect{};
            continue;
        }
        const int w = unit.width() + metrics.horizontalAdvance(page.m_strText);
        // With x = 0 and w = 50 the header covers columns 1 to 49 and the next one starts at 51.
        // Its last row is bodyTop, the row where DrawDesign puts the top line of the body frame.
        page.m_rectPixels = QRect(QPoint(x + 1, 0), QPoint(x + w - 1, bodyTop)); // right, bottom + 1 exclusive
        page.m_rectDlu = dlu(page.m_rectPixels);
        x += w;
    }
    // Only an unscrolled row shows its full width in the last header's right edge. Once scrolled,
    // the earlier answer is kept, so the arrows stay while the user needs them to get back.
    if (m_nFirstTab == 0)
        m_bScrollArrows = !m_pages.empty() && m_rect.right < m_pages.back().m_rectDlu.right;
    // Two square buttons at the top right corner, the right one ending at the strip's edge.
    const int side = std::max(1, unit.height() - 3);
    const int width = units.toPixelsX(m_rect.right) - origin.x();
    m_rectRightArrowPixels = QRect(width - side, 0, side, side);
    m_rectLeftArrowPixels = m_rectRightArrowPixels.translated(-side, 0);
    m_rectRightArrow = dlu(m_rectRightArrowPixels);
    m_rectLeftArrow = dlu(m_rectLeftArrowPixels);
}

// Called before each hit test, so a click that arrives before the first paint still finds valid
// rectangles. Without a document there is no font and the cache stays as it is.
void CDlgTab::layoutWithDocumentFont() const
{
    if (m_pDoc)
        LayoutHeaders(m_pDoc->GetFont());
}

// Gives for example "2<>" when two pages are scrolled off and the arrows show, or "0" for a row
// that fits. The arrow part comes from the last layout; none is made here.
QByteArray CDlgTab::GetDesignPictureState() const
{
    return QByteArray::number(m_nFirstTab) + (m_bScrollArrows ? "<>" : "");
}

void CDlgTab::DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const
{
    if (pixels.isEmpty())
        return;
    const QPalette palette = QApplication::palette();
    const QColor pane = palette.color(QPalette::Window);
    const QColor shadow = palette.color(QPalette::Dark);
    const DialogBaseUnits units = AfxDialogBaseUnits(font);
    const int hh = units.toPixelsY(12);
    painter.save();
    painter.fillRect(QRect(pixels.left(), pixels.top(), pixels.width(), hh), pane);
    LayoutHeaders(font);
    painter.setPen(shadow);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(pixels.left(), pixels.top() + hh, pixels.width() - 1, pixels.height() - hh - 1));
    // Cuts off headers that run past the right edge. It is set after the frame is drawn and
    // reaches two pixels above the strip.
    painter.setClipRect(pixels.adjusted(0, -2, 0, 0));
    painter.setFont(font);

    const auto drawPage = [&](const CDlgTabPage& page, bool selected) {
        const QRect r = page.m_rectPixels.translated(pixels.topLeft());
        if (selected) {
            painter.setPen(shadow);
            painter.drawRect(r.adjusted(-1, 0, -1, -1));
            // The selected header opens into the body.
            painter.setPen(pane);
            // This row is also the top line of the body frame, so painting it in the pane colour
            // removes the line under the selected header.
            painter.drawLine(r.left(), r.bottom(), r.right() - 1, r.bottom());
            painter.setPen(palette.color(QPalette::WindowText));
        } else {
            painter.setPen(shadow);
            painter.drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 4);
        }
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, page.m_strText);
    };
    // Headers run left to right, so the first one starting beyond the strip ends the visible
    // range.
    int end = int(m_pages.size());
    for (int i = m_nFirstTab; i < int(m_pages.size()); ++i)
        if (m_pages[size_t(i)].m_rectDlu.left > m_rect.right) {
            end = i;
            break;
        }
    // The current page is drawn after the others so that its border and opening lie over theirs.
    // It is left out when scrolled away on either side.
    for (int i = m_nFirstTab; i < end; ++i)
        if (i != m_nCurPage)
            drawPage(m_pages[size_t(i)], false);
    if (m_nCurPage >= m_nFirstTab && m_nCurPage < end)
        drawPage(m_pages[size_t(m_nCurPage)], true);

    if (m_bScrollArrows) {
        QStyle* style = QApplication::style();
        const auto arrow = [&](const QRect& at, QStyle::PrimitiveElement element) {
            const QRect r = at.translated(pixels.topLeft());
            painter.fillRect(r, palette.color(QPalette::Button));
            painter.setPen(shadow);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            QStyleOption option;
            option.rect = r.adjusted(2, 2, -2, -2);
            option.palette = palette;
            option.state = QStyle::State_Enabled;
            style->drawPrimitive(element, &option, &painter);
        };
        arrow(m_rectRightArrowPixels, QStyle::PE_IndicatorArrowRight);
        arrow(m_rectLeftArrowPixels, QStyle::PE_IndicatorArrowLeft);
    }
    painter.restore();
}

// Takes a point in dialog units. The arrows are tested before the headers, because headers may run
// underneath them.
void CDlgTab::OnDesignClick(QPoint point)
{
    layoutWithDocumentFont();
    const auto scrolled = [this] {
        invalidateLayout();
        redrawViews();
    };
    if (m_bScrollArrows && holds(m_rectLeftArrow, point)) {
        // At the first page there is nothing to scroll, but the click is still used up and does
        // not reach a header under the arrow.
        if (m_nFirstTab >= 1) {
            --m_nFirstTab;
            scrolled();
        }
        return;
    }
    if (m_bScrollArrows && holds(m_rectRightArrow, point) && m_nFirstTab < int(m_pages.size()) - 1) {
        // Scrolling goes on only while the last header reaches under the arrows: with the left
        // arrow at 180, a last header ending at 210 scrolls and one ending at 175 does not.
        if (m_pages.back().m_rectDlu.right > m_rectLeftArrow.left) {
            ++m_nFirstTab;
            scrolled();
        }
        return;
    }
    for (int i = m_nFirstTab; i < int(m_pages.size()); ++i)
        if (holds(m_pages[size_t(i)].m_rectDlu, point)) {
            if (i != m_nCurPage)
                SelectDesignPage(i);
            return;
        }
}

bool CDlgTab::CanEditInPlaceAt(QPoint point)
{
    layoutWithDocumentFont();
    // A double click on the arrows scrolls the row instead of editing a header.
    if (m_bScrollArrows && point.x() >= m_rectLeftArrow.left) {
        OnDesignClick(point);
        return false;
    }
    return true;
}

int CDlgTab::GetContextMenuIndex(QPoint point) const
{
    layoutWithDocumentFont();
    // The bottom of the current page's header divides body (1) from header row (3). m_nCurPage
    // must index an existing page here and in the in-place methods below.
    return point.y() >= m_pages[size_t(m_nCurPage)].m_rectDlu.bottom ? 1 : 3;
}

QString CDlgTab::GetInPlaceText() const
{
    return m_pages[size_t(m_nCurPage)].m_strText;
}

QRect CDlgTab::GetInPlaceRect(const QRect& pixels, int lineHeight) const
{
    (void)lineHeight;
    layoutWithDocumentFont();
    return m_pages[size_t(m_nCurPage)].m_rectPixels.translated(pixels.topLeft());
}

void CDlgTab::SetInPlaceText(const QString& text)
{
    CDlgTabPage& page = m_pages[size_t(m_nCurPage)];
    if (text == page.m_strText)
        return;
    page.m_strText = text;
    // A new text changes this header's width and shifts the ones after it, so the whole row is
    // laid out again.
    invalidateLayout();
    MarkModified();
    redrawViews();
}
