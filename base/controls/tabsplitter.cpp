/*
 * Places the content, tab row and scroll bars, and carries out the user's changes to tabs that
 * belong to the virtual tab source. Tab rectangles are kept unscrolled: painting subtracts
 * m_nOffset from them and hit testing adds it. After a change to the tabs CalcTabs has to run
 * before EnsureTabVisible, which reads the rectangles; Update does both in that order. The strip
 * paints the row and turns mouse and key input into scrolling, activation or a drag of the
 * divider, working directly on the splitter's fields.
 */
#include "base/controls/tabsplitter.h"

#include "base/controls/tabpages.h"
#include "base/foundation/commandids.h"
#include "platform/ui/resources.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

namespace {

// The splitter's window: lays out the content, the tab row and the scroll bars on each resize.
class SplitterHost : public QWidget {
public:
    explicit SplitterHost(QWidget* parent) : QWidget(parent) {}
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (onResize)
            onResize();
    }
};

int scrollExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

} // namespace

CTabSplitter::CTabSplitter()
{
    // CalcTabs measures the texts with this font and the strip paints with it, so a change must
    // reach both or the texts no longer fit their tabs.
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPointSize(7);
}

CTabSplitter::~CTabSplitter()
{
    // The scroll bars are Qt children of the host and are not deleted here.
    delete m_strip;
}

QString CTabSplitter::GetTabPrefix()
{
    return AfxLoadString(IDS_TAB_PREFIX);
}

BOOL CTabSplitter::Create(QWidget* parent, QWidget* content, int tabAreaWidth)
{
    auto* host = new SplitterHost(parent);
    AfxAttachNew(*this, host, QRect(), 0xE900);
    m_content = content;
    if (content)
        content->setParent(host);
    m_hbar = new QScrollBar(Qt::Horizontal, host);
    m_vbar = new QScrollBar(Qt::Vertical, host);
    m_strip = new CTabStrip(this);
    m_strip->Create(host, QRect(), 0);
    m_strip->widget()->setFont(m_font);
    m_strip->widget()->setFocusPolicy(Qt::NoFocus);
    m_strip->widget()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Reacts between the scroll buttons and the divider. If the source shows no menu of its own,
    // the page dialog opens instead.
    QObject::connect(m_strip->widget(), &QWidget::customContextMenuRequested, host, [this](QPoint p) {
        if (p.x() > m_nTabsStart && p.x() < m_nTabArea - kGap && !OnTabContextMenu(m_strip->widget()->mapToGlobal(p)))
            SetupPages();
    });
    m_nTabArea = tabAreaWidth;
    // Hooked up after the bars and the strip exist, because Layout uses them without a null check.
    host->onResize = [this] { Layout(); };
    CalcTabs();
    return TRUE;
}

// The tab row and the horizontal bar share the bottom edge. With a width of 600 and bars of 16, an
// area of -1 becomes 200, the bar starts at 200 and is 384 wide, and the corner of 16 stays free.
void CTabSplitter::Layout()
{
    if (!m_hWnd)
        return;
    const int cx = m_hWnd->width(), cy = m_hWnd->height();
    const int bar = scrollExtent();
    // An area of -1 waits here for the first real width.
    if (cx > 0) {
        if (m_nTabArea == -1)
            m_nTabArea = cx / 3;
        // Leaves the horizontal bar some room: 600 - 48 - 5 = 547 at most. An area of zero or less
        // is set to this limit too.
        const int limit = cx - 3 * bar - kGap;
        if (m_nTabArea <= 0 || m_nTabArea > limit)
            m_nTabArea = std::max(0, limit);
    }
    if (m_content)
        m_content->setGeometry(0, 0, cx - bar, cy - bar);
    m_vbar->setGeometry(cx - bar, 0, bar, cy - bar);
    m_strip->widget()->setGeometry(0, cy - bar, m_nTabArea, bar);
    m_hbar->setGeometry(m_nTabArea, cy - bar, std::max(0, cx - bar - m_nTabArea), bar);
}

// Lays the visible tabs out from left to right, neighbours overlapping by 2 * kSlant. With bars of
// 16 and two texts 30 wide, the tabs span 32 to 82 and 74 to 124, and m_nTabsEnd is 120. Hidden
// tabs take no room and their rectangles are not renewed.
void CTabSplitter::CalcTabs()
{
    m_nButton = scrollExtent();
    m_nMinArea = 3 * m_nButton + kGap;
    m_nTabsStart = 2 * m_nButton;
    const QFontMetrics fm(m_font);
    int x = m_nTabsStart;
    for (int tab = 0, n = GetTabCount(); tab < n; ++tab) {
        if (!IsTabVisible(tab))
            continue;
        const int right = x + fm.horizontalAdvance(GetTabText(tab)) + 4 * kSlant + kExtra;
        SetTabRect(tab, x, right);
        x = right - 2 * kSlant;
    }
    m_nTabsEnd = x + kSlant;
}

void CTabSplitter::EnsureTabVisible(int tab)
{
    if (tab < 0 || tab >= GetTabCount() || !IsTabVisible(tab))
        return;
    const QRect r = GetTabRect(tab);
    const int right = r.left() + r.width();
    // A tab that reaches past the area is scrolled to its right end: with an area of 100, a tab
    // from 74 to 124 gives an offset of 28.
    if (right + kSlant > m_nTabArea)
        m_nOffset = std::max(0, right + kSlant - m_nTabArea);
    // Checked second so that the left edge wins when a tab is wider than the area.
    if (r.left() - m_nTabsStart < m_nOffset)
        m_nOffset = std::max(0, r.left() - m_nTabsStart);
    if (m_strip && m_strip->widget())
        m_strip->widget()->update();
}

void CTabSplitter::Update()
{
    CalcTabs();
    // A row that fits needs no scrolling; an offset left from a longer row would hide its start.
    if (m_nTabsEnd < m_nTabArea)
        m_nOffset = 0;
    EnsureTabVisible(GetActiveTab());
    if (m_strip && m_strip->widget())
        m_strip->widget()->update();
}

int CTabSplitter::GetVisibleCount()
{
    int n = 0;
    for (int tab = 0, count = GetTabCount(); tab < count; ++tab)
        n += IsTabVisible(tab) ? 1 : 0;
    return n;
}

void CTabSplitter::ChangeActive(int tab)
{
    // Announced before the switch, while the source still has the old tab active.
    OnTabChanging();
    SetActiveTab(tab);
    OnTabChanged();
}

void CTabSplitter::SelectVisibleTab()
{
    const int active = GetActiveTab();
    if (IsTabVisible(active))
        return;
    int tab = -1;
    // Looks to the left first and to the right only if nothing is visible there: with tab 2 hidden
    // and tabs 0 and 3 visible, 0 wins. The count check covers an active index left beyond the end
    // by a deletion.
    for (int t = active; t >= 0 && tab < 0; --t)
        if (t < GetTabCount() && IsTabVisible(t))
            tab = t;
    for (int t = active + 1; t < GetTabCount() && tab < 0; ++t)
        if (IsTabVisible(t))
            tab = t;
    if (tab < 0)
        tab = 0;
    if (tab != active)
        ChangeActive(tab);
}

bool CTabSplitter::ShowTab(int tab, bool show)
{
    // At least one tab has to stay visible.
    if (!show && GetVisibleCount() <= 1)
        return false;
    if (tab < 0 || tab >= GetTabCount())
        return false;
    if (show ? !CanShowTab(tab) : !CanHideTab(tab))
        return false;
    // Asking for the state the tab already has counts as success.
    if (IsTabVisible(tab) == show)
        return true;
    SetTabVisible(tab, show);
    if (!show)
        SelectVisibleTab();
    CalcTabs();
    EnsureTabVisible(GetActiveTab());
    return true;
}

bool CTabSplitter::RemoveTab(int tab, bool update)
{
    const int count = GetTabCount();
    if (tab < 0 || tab >= count || count <= 1 || GetVisibleCount() <= 1)
        return false;
    // Read before the deletion, since indices shift afterwards.
    const bool wasActive = tab == GetActiveTab();
    if (!DeleteTab(tab))
        return false;
    const int last = GetTabCount() - 1;
    // Removing the active last of three tabs can leave the index at 2 while the last is now 1.
    // That neighbour may be hidden, so SelectVisibleTab still follows.
    if (GetActiveTab() > last) {
        ChangeActive(last);
        Update();
    }
    if (wasActive)
        SelectVisibleTab();
    if (update)
        Update();
    return true;
}

void CTabSplitter::SetTabAreaSize(int width)
{
    if (width < 0 || !m_hWnd)
        return;
    // Keeps the minimum free on both sides, and the minimum wins in a window too narrow for both.
    // With a minimum of 53 and a width of 300, 10 becomes 53 and 290 becomes 247.
    width = std::max(m_nMinArea, std::min(width, m_hWnd->width() - m_nMinArea));
    if (width == m_nTabArea)
        return;
    m_nTabArea = width;
    Layout();
    m_nOffset = 0;
    EnsureTabVisible(GetActiveTab());
}

void CTabSplitter::SetupPages()
{
    CTabPagesDialog dlg(this);
    dlg.DoModal();
}

// A position below zero or past the last tab appends. An empty name is filled in only then: with
// three tabs it becomes the prefix and 4.
bool CTabSplitter::NewTab(int before, const QString& nameIn, bool flag, bool activate, bool validate)
{
    const int count = GetTabCount();
    const bool append = before < 0 || before >= count;
    QString name = nameIn;
    if (name.isEmpty() && append)
        name = QStringLiteral("%1 %2").arg(GetTabPrefix()).arg(count + 1);
    // Asked after the name is complete, so the source judges the name that will be used.
    if (validate && !CanAddTab(before, name))
        return false;
    if (append)
        AddTab(name, flag);
    else
        InsertTab(before, name, flag);
    // Without activation the row is neither measured nor repainted here, so the caller has to call
    // Update.
    if (activate) {
        ChangeActive(GetTabCount() - 1);
        Update();
    }
    return true;
}

bool CTabSplitter::RenameTab(int tab, const QString& name)
{
    if (tab < 0 || tab >= GetTabCount() || !SetTabText(tab, name))
        return false;
    // A new text changes the tab's width and shifts those after it.
    Update();
    return true;
}

QString CTabSplitter::GetTabName(int tab)
{
    return tab < 0 || tab >= GetTabCount() ? QString() : GetTabText(tab);
}

bool CTabSplitter::MoveTabBy(int tab, bool down)
{
    if (down ? tab >= GetTabCount() - 1 : tab <= 0)
        return false;
    if (!MoveTab(tab, down ? tab + 1 : tab - 1, down))
        return false;
    // After the move the active index may stand for a hidden tab.
    SelectVisibleTab();
    Update();
    return true;
}

// Moves the row by 10 pixels and returns false at the end, which also stops the strip's repeat
// timer. With m_nTabsEnd 120 and an area of 100, the right button goes on while 120 - offset is at
// least 95, so it stops at 30.
bool CTabSplitter::ScrollTabs(int button)
{
    if (button == 13) {
        if (m_nTabsEnd - m_nOffset < m_nTabArea - kGap)
            return false;
        m_nOffset += 10;
    } else {
        if (m_nOffset == 0)
            return false;
        m_nOffset = std::max(0, m_nOffset - 10);
    }
    if (m_strip && m_strip->widget())
        m_strip->widget()->update();
    return true;
}

// Looks at x alone and tests the divider first. The bounds are exclusive, so with buttons of 16
// the points 0, 16 and 32 belong to no button and give 0.
int CTabSplitter::HitTest(QPoint p) const
{
    if (p.x() > m_nTabArea - kGap && p.x() < m_nTabArea)
        return 2;
    if (p.x() > 0 && p.x() < m_nButton)
        return 12;
    if (p.x() > m_nButton && p.x() < 2 * m_nButton)
        return 13;
    return 0;
}

int CTabSplitter::TabAt(QPoint p)
{
    const int x = p.x() + m_nOffset;
    for (int tab = 0, n = GetTabCount(); tab < n; ++tab) {
        if (!IsTabVisible(tab))
            continue;
        const QRect r = GetTabRect(tab);
        // Where two tabs overlap the earlier one is found: with tabs 32 to 82 and 74 to 124 and an
        // offset of 10, point 68 becomes 78 and hits the first.
        if (r.left() < x && x < r.left() + r.width())
            return tab;
    }
    return -1;
}

void CTabSplitter::ClickTab(QPoint p)
{
    const int tab = TabAt(p);
    if (tab < 0)
        return;
    ChangeActive(tab);
    EnsureTabVisible(GetActiveTab());
}

// --- the tab row ------------------------------------------------------------------------------

void CTabStrip::OnLButtonDown(QPoint p)
{
    switch (m_owner->HitTest(p)) {
    case 2:
        m_bDragging = true;
        m_nDragFrom = m_owner->m_nTabArea;
        // The strip takes no focus, so without the grab Escape would not reach it during the drag.
        m_hWnd->grabKeyboard();
        return;
    case 12:
    case 13: {
        const int button = m_owner->HitTest(p);
        // The first step is taken at once; the timer then repeats it every 50 ms while the button
        // stays pressed.
        if (!m_owner->ScrollTabs(button))
            return;
        m_nPressed = button;
        if (!m_timer) {
            m_timer = new QTimer(m_hWnd);
            m_timer->setInterval(50);
            QObject::connect(m_timer, &QTimer::timeout, m_hWnd, [this] {
                // Ends the repeat once m_nPressed is cleared, by a release or by leaving the
                // button, or when the row can scroll no further.
                if (!m_nPressed || !m_owner->ScrollTabs(m_nPressed)) {
                    m_timer->stop();
                    m_nPressed = 0;
                    m_hWnd->update();
                }
            });
        }
        m_timer->start();
        m_hWnd->update();
        return;
    }
    default: m_owner->ClickTab(p); return;
    }
}

void CTabStrip::OnMouseMove(QPoint p, Qt::MouseButtons buttons)
{
    m_hWnd->setCursor(m_owner->HitTest(p) == 2 ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (m_nPressed && m_owner->HitTest(p) != m_nPressed) {
        m_nPressed = 0;
        m_hWnd->update();
    }
    if (!m_bDragging || !(buttons & Qt::LeftButton))
        return;
    const int x = p.x();
    const int client = m_owner->m_hWnd->width();
    // A position out of range is ignored, not clamped, so the divider stays at the last width
    // accepted.
    if (x >= 1 && x > m_owner->m_nMinArea && x < client - m_owner->m_nMinArea && x != m_owner->m_nTabArea) {
        m_owner->m_nTabArea = x;
        m_owner->Layout();
        // Starts again from zero so that the row is scrolled no further than the active tab needs
        // at the new width.
        m_owner->m_nOffset = 0;
        m_owner->EnsureTabVisible(m_owner->GetActiveTab());
    }
}

void CTabStrip::OnLButtonUp(QPoint)
{
    m_nPressed = 0;
    if (m_bDragging) {
        m_bDragging = false;
        m_hWnd->releaseKeyboard();
    }
    m_hWnd->update();
}

bool CTabStrip::OnKeyDown(int key, Qt::KeyboardModifiers)
{
    if (!m_bDragging || key != Qt::Key_Escape)
        return false;
    CancelDrag();
    return true;
}

void CTabStrip::OnRButtonDown(QPoint)
{
    if (m_bDragging)
        CancelDrag();
}

// With m_bDragging cleared, further moves with the left button held are ignored, and its release
// does not let go of the keyboard a second time.
void CTabStrip::CancelDrag()
{
    // Puts the old width back.
    m_bDragging = false;
    m_hWnd->releaseKeyboard();
    m_owner->m_nTabArea = m_nDragFrom;
    m_owner->m_nOffset = 0;
    m_owner->Layout();
    m_owner->EnsureTabVisible(m_owner->GetActiveTab());
}

void CTabStrip::OnLButtonDblClk(QPoint p)
{
    // No hit test is made here, so the source also gets points outside the tabs.
    if (!m_owner->OnTabDblClick(p))
        m_owner->SetupPages();
}

QString CTabStrip::ToolTipAt(QPoint point)
{
    if (m_owner->HitTest(point) != 0)
        return {};
    const int tab = m_owner->TabAt(point);
    return tab < 0 ? QString() : m_owner->GetTabToolTip(tab).left(80);
}

// Draws a trapezoid that is wider at the top, its sides sloping over 2 * kSlant pixels. The
// outline stays open at the top, so the active tab joins the content above it.
void CTabStrip::DrawTab(QPainter& dc, QRect r, const QString& text, bool active)
{
    const int s = CTabSplitter::kSlant;
    const int top = active ? r.top() : r.top() + 1;
    QPolygon shape;
    shape << QPoint(r.left(), top) << QPoint(r.left() + 2 * s, r.bottom()) << QPoint(r.right() - 2 * s, r.bottom())
          << QPoint(r.right(), top);
    QColor fill = m_hWnd->palette().color(QPalette::Button);
    if (active) {
        COLORREF colour = 0;
        // A COLORREF keeps red in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
        fill = m_owner->GetTabColor(colour)
                   ? QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF))
                   : m_hWnd->palette().color(QPalette::Base);
    }
    dc.setPen(Qt::NoPen);
    dc.setBrush(fill);
    dc.drawPolygon(shape);
    dc.setPen(m_hWnd->palette().color(QPalette::Dark));
    dc.setBrush(Qt::NoBrush);
    shape[0].setY(r.top());
    shape[3].setY(r.top());
    dc.drawPolyline(shape);
    dc.setPen(m_hWnd->palette().color(QPalette::ButtonText));
    dc.drawText(r.adjusted(s, 0, -s, 0), Qt::AlignCenter | Qt::TextSingleLine, text);
}

void CTabStrip::OnPaint(QPainter& dc)
{
    QRect rc;
    GetClientRect(rc);
    const QPalette& pal = m_hWnd->palette();
    dc.fillRect(rc, pal.color(QPalette::Button));
    dc.setFont(m_owner->m_font);
    const int offset = m_owner->m_nOffset;
    auto tabRect = [&](int tab) {
        const QRect r = m_owner->GetTabRect(tab);
        return QRect(r.left() - offset, rc.top(), r.width(), rc.height() - 1);
    };
    const int active = m_owner->GetActiveTab();
    dc.save();
    // Keeps tabs that are scrolled to the left from painting over the buttons.
    dc.setClipRect(QRect(m_owner->m_nTabsStart, 0, rc.width() - m_owner->m_nTabsStart, rc.height()));
    for (int tab = 0, n = m_owner->GetTabCount(); tab < n; ++tab)
        if (tab != active && m_owner->IsTabVisible(tab))
            DrawTab(dc, tabRect(tab), m_owner->GetTabText(tab), false);
    dc.setPen(pal.color(QPalette::Dark));
    // Drawn after the inactive tabs and before the active one, whose fill then covers the line and
    // the overlapping sides of its neighbours.
    dc.drawLine(rc.topLeft(), rc.topRight());
    if (active >= 0 && active < m_owner->GetTabCount())
        DrawTab(dc, tabRect(active), m_owner->GetTabText(active), true);
    dc.restore();
    // The scroll buttons, greyed when there is nothing to scroll that way.
    const int b = m_owner->m_nButton;
    const bool leftOn = offset != 0;
    // The same test as in ScrollTabs, so the arrow is grey exactly when a click on it would do
    // nothing.
    const bool rightOn = m_owner->m_nTabsEnd - offset >= m_owner->m_nTabArea - CTabSplitter::kGap;
    const struct {
        QRect r;
        QStyle::PrimitiveElement arrow;
        bool on;
        int id;
    } buttons[] = {{QRect(0, 0, b, rc.height()), QStyle::PE_IndicatorArrowLeft, leftOn, 12},
                   {QRect(b, 0, b, rc.height()), QStyle::PE_IndicatorArrowRight, rightOn, 13}};
    for (const auto& button : buttons) {
        QStyleOption opt;
        opt.initFrom(m_hWnd);
        opt.rect = button.r;
        opt.state = button.on ? (opt.state | QStyle::State_Enabled) : (opt.state & ~QStyle::State_Enabled);
        opt.state |= m_nPressed == button.id ? QStyle::State_Sunken : QStyle::State_Raised;
        dc.fillRect(button.r, pal.color(QPalette::Button));
        m_hWnd->style()->drawPrimitive(button.arrow, &opt, &dc, m_hWnd);
    }
    dc.setPen(pal.color(QPalette::Dark));
    // The button backgrounds have just covered the top edge, so its line is drawn again over them.
    dc.drawLine(0, 0, 2 * b, 0);
    // The divider at the right end.
    const QRect divider(m_owner->m_nTabArea - CTabSplitter::kGap, 0, CTabSplitter::kGap, rc.height());
    // Painted last, over tabs that run on beneath the divider.
    dc.fillRect(divider, pal.color(QPalette::Button));
    dc.setPen(pal.color(QPalette::Light));
    dc.drawLine(divider.left() + 1, 1, divider.left() + 1, rc.height() - 2);
    dc.setPen(pal.color(QPalette::Dark));
    dc.drawLine(divider.right(), 0, divider.right(), rc.height() - 1);
}
