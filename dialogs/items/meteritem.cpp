/*
 * Draws and runs a progress meter whose position, range and colour sit in the item's fields until
 * a window exists. CreateControl copies those fields into a QProgressBar, and from then on bar()
 * finds that widget and the position and range are read from and written to it, leaving the design
 * values as they were. Without a window the same setters change the fields and mark the item
 * modified. StepIt, SetStep and OffsetPos act only on a live bar. Serialize and CopyFrom carry the
 * four design fields but not the step.
 */
#include "dialogs/items/meteritem.h"

#include "dialogs/dialogdoc.h"
#include "dialogs/items/olecolor.h"
#include "platform/core/archive.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>

#include <algorithm>

IMPLEMENT_SERIAL(CDlgMeter, CDialogItem, 6)

namespace meteritem {

// {38C81E01-DE70-11D3-A17D-0080480180F7}, DlgMeter {38C81E03-...}
constexpr IID IID_IDlgMeter{0x38c81e01, 0xde70, 0x11d3, {0xa1, 0x7d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgMeter{0x38c81e03, 0xde70, 0x11d3, {0xa1, 0x7d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The kind information takes a function for its events map; a null map says that the meter has
// none, which matches the GUID_NULL that GetGUID passes for the events.
const DispatchMap* noEvents()
{
    return nullptr;
}

// The system's colour of an active caption, the bar's colour when none is chosen.
constexpr COLORREF kActiveCaption = RGB(0x00, 0x54, 0xE3);

} // namespace meteritem

CDlgMeter::CDlgMeter() : m_clrBar(meteritem::kActiveCaption) {}

const DialogKindInfo& CDlgMeter::kindInfo()
{
    static const DialogKindInfo info{u"DlgMeter", meteritem::CLSID_DlgMeter, &CDlgMeter::dispatchMap,
                                     &meteritem::noEvents};
    return info;
}

const DispatchMap& CDlgMeter::dispatchMap()
{
    // Built once, on the first call, so DialogControlMap() is asked for the shared entries only
    // then and not during static initialisation. The numbers are the members' dispatch ids: a
    // caller that has bound to an id depends on it, so keep them when adding entries.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgMeter"), meteritem::IID_IDlgMeter, &DialogControlMap());
        using I = CDlgMeter;
        DispatchMapBuilder<I>(m)
            .property(u"Vertical", 1, &I::GetVertical, &I::SetVertical)
            .property(u"Pos", 2, &I::GetPos, &I::SetPos)
            .property(u"Smooth", 3, &I::GetSmooth, &I::SetSmooth)
            .property(u"Min", 4, &I::GetMin, &I::SetMin)
            .property(u"Max", 5, &I::GetMax, &I::SetMax)
            .property(u"BarColor", 6, &I::GetBarColor, &I::SetBarColor)
            .userType(u"OLE_COLOR")
            .method(u"StepIt", 7, &I::StepIt)
            .method(u"SetStep", 8, &I::SetStep, {u"Value"})
            .method(u"OffsetPos", 9, &I::OffsetPos, {u"Value"});
        return m;
    }();
    return map;
}

void CDlgMeter::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, meteritem::IID_IDlgMeter, meteritem::CLSID_DlgMeter, GUID_NULL);
}

void CDlgMeter::Serialize(CArchive& ar)
{
    CDialogItem::Serialize(ar);
    // The order position, lower end, upper end, colour is the stored format, and both branches
    // must keep it. Loading goes through LONG locals because the fields have other types, while
    // the archive holds four LONG values.
    if (ar.IsStoring()) {
        ar << LONG(m_nPos) << LONG(m_nMin) << LONG(m_nMax) << LONG(m_clrBar);
    } else {
        LONG pos = 0, low = 0, high = 0, color = 0;
        ar >> pos >> low >> high >> color;
        m_nPos = int(pos);
        m_nMin = int(low);
        m_nMax = int(high);
        m_clrBar = COLORREF(color);
    }
    SerializeReserved(ar, 5);
}

void CDlgMeter::CopyFrom(const CDialogItem& source)
{
    CDialogItem::CopyFrom(source);
    // A source of another kind passes on only what the base class copies; the meter's own fields
    // then keep their values.
    if (auto* m = dynamic_cast<const CDlgMeter*>(&source)) {
        m_nPos = m->m_nPos;
        m_nMin = m->m_nMin;
        m_nMax = m->m_nMax;
        m_clrBar = m->m_clrBar;
    }
}

CDialogItem* CDlgMeter::Clone() const
{
    return CloneItem(*this);
}

// Null while there is no window or when the window is no progress bar. The other methods use this
// result to tell a running meter from one in design.
QProgressBar* CDlgMeter::bar() const
{
    return qobject_cast<QProgressBar*>(m_hWnd);
}

QWidget* CDlgMeter::CreateControl(QWidget* parent)
{
    auto* progress = new QProgressBar(parent);
    progress->setTextVisible(false);
    progress->setOrientation(HasStyle(kVertical) ? Qt::Vertical : Qt::Horizontal);
    // The range has to come before the value: QProgressBar ignores a value outside its range, and
    // a new bar has 0 to 100, so a position of 150 in a range up to 200 would be lost.
    progress->setRange(m_nMin, m_nMax);
    progress->setValue(m_nPos);
    PlaceControl(progress);
    // Has to follow the placing, since applyColor reaches the widget through m_hWnd and does
    // nothing while that is null.
    applyColor();
    return progress;
}

void CDlgMeter::DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const
{
    (void)font;
    if (pixels.isEmpty())
        return;
    const QPalette palette = QApplication::palette();
    painter.save();
    painter.fillRect(pixels, palette.color(QPalette::Button));
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(pixels.topLeft(), pixels.topRight());
    painter.drawLine(pixels.topLeft(), pixels.bottomLeft());
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(pixels.bottomLeft(), pixels.bottomRight());
    painter.drawLine(pixels.topRight(), pixels.bottomRight());
    const QRect inner = pixels.adjusted(2, 2, -2, -2);
    const bool vertical = HasStyle(kVertical);
    const int length = vertical ? inner.height() : inner.width();
    // The filled part is the position's share of the range.
    const long long range = (long long)m_nMax - m_nMin;
    // With a range of 0 to 100, position 40 and 200 pixels inside the frame, 80 pixels are filled.
    // An empty or reversed range fills nothing and avoids a division by zero. The clamp is needed
    // because SetMin and SetMax leave the design position alone, so it can lie outside the range.
    const int filled =
        range <= 0 ? 0 : int(std::clamp<long long>((long long)(m_nPos - m_nMin) * length / range, 0, length));
    const QColor color(GetRValue(m_clrBar), GetGValue(m_clrBar), GetBValue(m_clrBar));
    // From the start of the bar (the bottom of a vertical one), `from` pixels in, `size` long.
    const auto part = [&](int from, int size) {
        // QRect::bottom() is the last row inside the rectangle, hence the 1 added. For rows 0 to
        // 99, a part from 0 of size 30 starts at 99 + 1 - 0 - 30 = 70 and ends on row 99.
        return vertical ? QRect(inner.left(), inner.bottom() + 1 - from - size, inner.width(), size)
                        : QRect(inner.left() + from, inner.top(), size, inner.height());
    };
    if (!inner.isEmpty() && filled > 0) {
        if (HasStyle(kSmooth)) {
            painter.fillRect(part(0, filled), color);
        } else {
            // A block is half as long as the whole item is thick; the 4 puts back the two pixels
            // the frame took on each side. An item 20 pixels high has 16 inside and blocks of 10
            // with gaps of 2, so 30 filled pixels give blocks at 0, 12 and 24, the last cut to 6.
            const int block = std::max(1, ((vertical ? inner.width() : inner.height()) + 4) / 2);
            for (int at = 0; at < filled; at += block + 2)
                painter.fillRect(part(at, std::min(block, filled - at)), color);
        }
    }
    painter.restore();
}

void CDlgMeter::applyColor()
{
    if (QProgressBar* b = bar()) {
        // Works on a copy of the bar's own palette, so just the highlight role, which paints the
        // filled part, changes.
        QPalette palette = b->palette();
        palette.setColor(QPalette::Highlight, QColor(GetRValue(m_clrBar), GetGValue(m_clrBar), GetBValue(m_clrBar)));
        b->setPalette(palette);
    }
}

void CDlgMeter::SetVertical(bool on)
{
    // Checked before the style bit is touched, because CreateControl reads the orientation from
    // that bit when it builds the bar.
    RequireDesign();
    setStyleBits(kVertical, on);
}

void CDlgMeter::SetSmooth(bool on)
{
    RequireDesign();
    setStyleBits(kSmooth, on);
}

LONG CDlgMeter::GetPos()
{
    return bar() ? LONG(bar()->value()) : LONG(m_nPos);
}

void CDlgMeter::SetPos(LONG pos)
{
    if (QProgressBar* b = bar()) {
        // Clamped first because QProgressBar drops a value outside its range instead of moving to
        // the nearer end.
        b->setValue(std::clamp(int(pos), b->minimum(), b->maximum()));
        return;
    }
    // The design range may be reversed, which std::clamp does not allow. Here the lower end wins:
    // with 50 as minimum and 10 as maximum, a position of 20 becomes 10 and then 50.
    const int value = std::max(std::min(int(pos), m_nMax), m_nMin);
    if (value == m_nPos)
        return;
    m_nPos = value;
    MarkModified();
}

LONG CDlgMeter::GetMin()
{
    return bar() ? LONG(bar()->minimum()) : LONG(m_nMin);
}

void CDlgMeter::SetMin(LONG value)
{
    if (QProgressBar* b = bar()) {
        // QProgressBar keeps its range in order: a minimum above the current maximum raises the
        // maximum to the same value.
        b->setRange(int(value), b->maximum());
        return;
    }
    if (int(value) == m_nMin)
        return;
    m_nMin = int(value);
    MarkModified();
}

LONG CDlgMeter::GetMax()
{
    return bar() ? LONG(bar()->maximum()) : LONG(m_nMax);
}

void CDlgMeter::SetMax(LONG value)
{
    if (QProgressBar* b = bar()) {
        // A maximum below the bar's minimum ends up equal to that minimum.
        b->setRange(b->minimum(), int(value));
        return;
    }
    if (int(value) == m_nMax)
        return;
    m_nMax = int(value);
    MarkModified();
}

void CDlgMeter::SetBarColor(LONG color)
{
    // A system colour becomes the colour it stands for now; what is no colour is ignored.
    COLORREF rgb = 0;
    if (!TranslateOleColor(color, rgb) || rgb == m_clrBar)
        return;
    // Kept in the field even while running, unlike position and range, because GetBarColor reads
    // nothing else. Only a change without a window marks the item modified.
    m_clrBar = rgb;
    if (bar()) {
        applyColor();
        return;
    }
    MarkModified();
}

void CDlgMeter::StepIt()
{
    // The bar wraps to its lower end past the upper one, as a progress bar's step does.
    if (QProgressBar* b = bar()) {
        // In a range of 0 to 100 with step 10, 95 leads to 105 and wraps to 5, while 90 leads to
        // exactly 100 and stays there.
        const int next = b->value() + m_nStep;
        b->setValue(next > b->maximum() ? b->minimum() + (next - b->maximum()) : next);
    }
}

void CDlgMeter::SetStep(LONG value)
{
    // Without a window the call is ignored and the step keeps its value.
    if (bar())
        m_nStep = int(value);
}

// Stops at the ends of the range where StepIt wraps: 95 moved by 10 in a range up to 100 gives
// 100.
void CDlgMeter::OffsetPos(LONG value)
{
    if (QProgressBar* b = bar())
        b->setValue(std::clamp(b->value() + int(value), b->minimum(), b->maximum()));
}
