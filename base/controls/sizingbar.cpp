/*
 * Wraps a dock widget as a control bar that remembers separate sizes for horizontal docking,
 * vertical docking and floating. Create builds the dock, its content and the link to the window
 * object; DockTo then places it and applies the remembered length. Later resizes flow back from
 * the dock into those sizes, which ClampLength uses as the current length. The result bar fills
 * the content with a list whose lines carry a value, 0 standing for no target.
 */
#include "base/controls/sizingbar.h"

#include "base/controls/customctrl.h"
#include "base/ui/appdata.h"

#include <QDockWidget>
#include <QListWidget>
#include <QMainWindow>
#include <QResizeEvent>
#include <QScrollBar>

namespace {

// Keeps the bar's sizes in step with the user's resizing and docking.
class SizingDock : public QDockWidget {
public:
    SizingDock(CSizingControlBar* bar, const QString& title, QWidget* parent) : QDockWidget(title, parent), m_bar(bar)
    {}
    // Set to null by the bar's destructor, so a dock that outlives its bar stops writing sizes
    // into it.
    CSizingControlBar* m_bar;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QDockWidget::resizeEvent(e);
        if (!m_bar)
            return;
        // Floating is tested first because IsHorz is FALSE for a floating bar too. Docked, just
        // the size across the edge is kept: a bar on the left at 150 by 600 sets the width of
        // m_szVert to 150 and leaves its height.
        if (isFloating())
            m_bar->m_szFloat = e->size();
        else if (m_bar->IsHorz())
            m_bar->m_szHorz.setHeight(std::max(m_bar->m_nMinHeight, e->size().height()));
        else
            m_bar->m_szVert.setWidth(std::max(m_bar->m_nMinWidth, e->size().width()));
    }
};

} // namespace

CSizingControlBar::~CSizingControlBar()
{
    // SizingDock has no Q_OBJECT, so qobject_cast cannot find it.
    if (auto* d = dynamic_cast<SizingDock*>(m_hWnd))
        d->m_bar = nullptr;
}

QDockWidget* CSizingControlBar::dock() const
{
    return qobject_cast<QDockWidget*>(m_hWnd);
}

BOOL CSizingControlBar::Create(QMainWindow* frame, QSize size, UINT id, const QString& title)
{
    m_szHorz = m_szVert = m_szFloat = size;
    auto* d = new SizingDock(this, title, frame);
    // QMainWindow saves and restores dock layouts by object name, so the id has to be unique
    // within the frame.
    d->setObjectName(QStringLiteral("bar%1").arg(id));
    QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetClosable;
    if (m_bMovable)
        features |= QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    d->setFeatures(features);
    d->setMinimumSize(m_nMinWidth, m_nMinHeight);
    if (QWidget* content = CreateContent(d))
        d->setWidget(content);
    AfxAttachNew(*this, d, QRect(), int(id));
    return TRUE;
}

void CSizingControlBar::DockTo(Qt::DockWidgetArea area)
{
    auto* frame = qobject_cast<QMainWindow*>(m_hWnd ? m_hWnd->parentWidget() : nullptr);
    if (!frame)
        return;
    frame->addDockWidget(area, dock());
    const bool horz = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    // resizeDocks works on docks already in the layout, so it follows addDockWidget. Top and
    // bottom bars are sized by height, side bars by width.
    frame->resizeDocks({dock()}, {horz ? m_szHorz.height() : m_szVert.width()}, horz ? Qt::Vertical : Qt::Horizontal);
}

BOOL CSizingControlBar::IsHorz() const
{
    auto* frame = qobject_cast<QMainWindow*>(m_hWnd ? m_hWnd->parentWidget() : nullptr);
    if (!frame || !dock() || dock()->isFloating())
        return FALSE;
    const Qt::DockWidgetArea area = frame->dockWidgetArea(dock());
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

int CSizingControlBar::ClampLength(int length) const
{
    auto* frame = qobject_cast<QMainWindow*>(m_hWnd ? m_hWnd->parentWidget() : nullptr);
    const bool horz = IsHorz();
    const int current = horz ? m_szHorz.height() : m_szVert.width();
    const int extent = frame ? (horz ? frame->height() : frame->width()) : 0;
    // With a side bar 200 wide, a frame 800 wide and a minimum of 32, 1500 becomes 1000 and 10
    // becomes 32. Without a frame the bar cannot grow past its current length.
    return std::max(horz ? m_nMinHeight : m_nMinWidth, std::min(length, current + extent));
}

// --- result bar -------------------------------------------------------------------------------

QWidget* CResultBar::CreateContent(QWidget* parent)
{
    m_list = new QListWidget(parent);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setUniformItemSizes(true);
    if (CAppData* app = extGetAppData())
        m_list->setFont(app->GetUIFont());
    QObject::connect(m_list, &QListWidget::itemDoubleClicked, m_list, [this](QListWidgetItem*) {
        // The command is read at click time, so it may be set after Create. Posting lets the list
        // finish the double click before a handler runs that might clear it.
        if (m_nGotoCmd)
            if (CWnd* parent = GetParent())
                parent->PostMessage(WM_COMMAND, WPARAM(m_nGotoCmd), 0);
    });
    return m_list;
}

void CResultBar::WriteLog(const QString& text, long data)
{
    if (!m_list)
        return;
    auto* item = new QListWidgetItem(text, m_list);
    item->setData(Qt::UserRole, qlonglong(data));
    // Makes GetData return this line's value right after the write.
    m_list->setCurrentItem(item);
    const int width = m_list->fontMetrics().horizontalAdvance(text);
    if (width > m_nExtent)
        m_nExtent = width;
    m_list->scrollToItem(item);
    // Paints at once, so lines appear even while the caller is busy and no events are processed.
    m_list->repaint();
}

void CResultBar::Clear()
{
    if (!m_list)
        return;
    m_list->clear();
    m_nExtent = 0;
    m_list->repaint();
}

DWORD CResultBar::GetData() const
{
    const QListWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    // The current line can be deselected, so both states are checked. A line written with data 0
    // reads the same as no selection, and CanGoto is then false.
    return item && item->isSelected() ? DWORD(item->data(Qt::UserRole).toLongLong()) : 0;
}

bool CResultBar::CanGoto() const
{
    return GetData() != 0;
}
