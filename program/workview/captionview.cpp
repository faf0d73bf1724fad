/*
 * Paints a one-line title beside an icon button and turns a click on that button into a callback.
 * OnUpdate stores the kind's title and the element's name, Recompute joins them into the caption,
 * and paintEvent draws it and records the rectangle it took, which HitTest later uses for hover
 * and press. The tree's state, the icon's command and the click's action come through
 * std::function members, and an empty one is tolerated.
 */
#include "program/workview/captionview.h"

#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMargin = 4;
constexpr int kButton = 20;
constexpr int kDropMark = 12;

} // namespace

CCaptionView::CCaptionView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("caption"));
    setFixedHeight(kHeight);
    // Without tracking, move events arrive only while a button is held, and the hover frame would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget before it may
    // return.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QFont CCaptionView::captionFont() const
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(17);
    font.setBold(true);
    return font;
}

void CCaptionView::OnUpdate(long hint, const CUpdateHint* data)
{
    switch (hint) {
    case HINT_KIND_SWITCHED: update(); break;
    case HINT_SELECTION:
        // A selection hint without data leaves the texts as they were.
        if (!data)
            return;
        m_caption.clear();
        m_kindTitle = data->text;
        // An item that is no element (the recycle bin, the incomplete documents) is named as the
        // tree names it, not by its kind's title.
        m_elementName = data->itemText;
        // A non-zero value is looked up as an element's id. FindNode is asked only for types that
        // have a cache; when no node is found, the item's text stays and the kind's title is
        // dropped, so the caption shows that text alone.
        if (data->value != 0) {
            const long type = ElementCommandToType(UINT(data->command));
            CNode* node =
                CElementRegistry::CacheIndex(type) >= 0 ? CElementRegistry::FindNode(type, data->value) : nullptr;
            if (node)
                m_elementName = data->command == ID_VIEW_ACCOUNTS ? node->GetLabel() : node->m_name;
            else
                m_kindTitle.clear();
        }
        Recompute();
        m_hover = PartNone;
        update();
        break;
    case HINT_TREE_PANE:
        Recompute();
        update();
        break;
    default: break;
    }
}

// Must run after either text or the tree's state changes, since m_caption is not computed on
// reading. The colon appears only when both parts are there.
void CCaptionView::Recompute()
{
    const bool shown = !treeShown || treeShown();
    if (shown) {
        m_caption = m_elementName.isEmpty() ? m_kindTitle : m_elementName;
        return;
    }
    m_caption = m_kindTitle;
    if (!m_elementName.isEmpty()) {
        if (!m_kindTitle.isEmpty())
            m_caption += QLatin1Char(':');
        m_caption += m_elementName;
    }
}

QRect CCaptionView::ButtonRect() const
{
    const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // QRect::right() is the last pixel inside, hence the + 1: in a widget 200 wide the inner area
    // ends at 195 and the button covers 176 to 195.
    return QRect(inner.right() - kButton + 1, inner.top(), kButton, inner.height());
}

// The title answers only while the tree is hidden. Its rectangle comes from the last paint, so
// before the first one nothing but the button can be hit.
CCaptionView::Part CCaptionView::HitTest(const QPoint& point) const
{
    if (ButtonRect().contains(point))
        return PartButton;
    const bool shown = !treeShown || treeShown();
    if (!shown && m_titleRect.contains(point))
        return PartTitle;
    return PartNone;
}

void CCaptionView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), AfxColor(extGetCaptionColor())); // the colour the program's captions share
    const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (inner.isEmpty())
        return;
    const bool shown = !treeShown || treeShown();
    QRect text(inner.left() + kMargin, inner.top(), inner.width() - kMargin - kButton - 6, inner.height());
    p.setFont(captionFont());
    const QFontMetrics metrics(p.font());
    const int mark = shown ? 0 : kDropMark;
    const QString shownText = metrics.elidedText(m_caption, Qt::ElideRight, std::max(text.width() - mark, 0));
    // Text and mark together, held to the room available; both the title's rectangle and the
    // mark's position are derived from it.
    const int width = std::min(metrics.horizontalAdvance(shownText) + mark, std::max(text.width(), 0));
    // Engraved: the text, then a highlight one pixel up and left.
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText);
    p.setPen(pal.color(QPalette::Light));
    p.drawText(text.translated(-1, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText);
    m_titleRect = QRect(text.left() - kMargin, inner.top(), width + 2 * kMargin, inner.height());
    const UINT command = kindCommand ? kindCommand() : 0;
    if (command >= ID_VIEW_FOLDERS && command <= ID_VIEW_FAVORITES) {
        // Indexed by the distance from ID_VIEW_FOLDERS, so it needs one entry for each command up
        // to ID_VIEW_FAVORITES, in the order of the ids.
        static constexpr int kRootImages[] = {0, 1, 2, 3, 4, 5, 6, 96};
        const QPixmap icon = extGetAppData()->GetTreeImageList().GetImage(kRootImages[command - ID_VIEW_FOLDERS]);
        p.drawPixmap(inner.right() - kButton + 3, inner.top() + (inner.height() - 16) / 2, icon);
    }
    if (!shown) {
        const int r = text.left() + width;
        const int b = inner.bottom() - 4;
        QPainterPath mark;
        mark.moveTo(r - 10, b - 4);
        mark.lineTo(r - 6, b);
        mark.lineTo(r - 2, b - 4);
        mark.closeSubpath();
        p.fillPath(mark, Qt::white);
    }
    // A pressed part keeps its frame even when the pointer has moved to another part.
    const Part frame = m_pressed != PartNone ? m_pressed : m_hover;
    if (frame != PartNone) {
        const QRect r = frame == PartButton ? ButtonRect().adjusted(-2, -2, 1, 1) : m_titleRect.adjusted(0, 0, -1, -1);
        const bool sunken = m_pressed != PartNone;
        p.setPen(sunken ? pal.color(QPalette::Shadow) : pal.color(QPalette::Button));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(sunken ? pal.color(QPalette::Button) : pal.color(QPalette::Shadow));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
}

void CCaptionView::mouseMoveEvent(QMouseEvent* event)
{
    const Part part = HitTest(event->position().toPoint());
    if (part != m_hover) {
        m_hover = part;
        update();
    }
}

void CCaptionView::leaveEvent(QEvent*)
{
    m_hover = PartNone;
    update();
}

void CCaptionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    window()->activateWindow();
    m_pressed = HitTest(event->position().toPoint());
    update();
}

void CCaptionView::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before onButton runs, so that a menu opened there does not leave the button drawn as
    // pressed.
    const Part pressed = m_pressed;
    m_pressed = PartNone;
    update();
    // Released outside the part pressed: no click.
    if (pressed == PartNone || HitTest(event->position().toPoint()) != pressed)
        return;
    if (pressed == PartButton && onButton)
        onButton(mapToGlobal(ButtonRect().bottomRight()));
}
