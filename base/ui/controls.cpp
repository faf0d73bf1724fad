#include "base/ui/controls.h"

#include "platform/ui/docview.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QTreeWidget>

QTreeWidget* CListCtrlWithArrows::list() const
{
    return qobject_cast<QTreeWidget*>(m_hWnd);
}

void CListCtrlWithArrows::SetCaptions(UINT nIDCaptions)
{
    SetCaptions(AfxLoadString(nIDCaptions));
}

void CListCtrlWithArrows::SetCaptions(const QString& captions)
{
    m_strCaptions = captions;
    if (QTreeWidget* l = list()) {
        const QStringList captions = m_strCaptions.split(QLatin1Char('|'));
        l->setColumnCount(int(captions.size()));
        l->setHeaderLabels(captions);
        l->setRootIsDecorated(false);
    }
}

void CListCtrlWithArrows::SetSortMode(int column, bool ascending)
{
    m_nSortColumn = column;
    m_bSortAscending = ascending;
    if (QTreeWidget* l = list()) {
        l->header()->setSortIndicatorShown(column >= 0);
        if (column >= 0)
            l->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

int CListCtrlWithArrows::GetHeaderWidth(int column) const
{
    const QString caption = m_strCaptions.split(QLatin1Char('|')).value(column);
    if (caption.isEmpty())
        return 0;
    const QFont font = list() ? list()->font() : QFont();
    return QFontMetrics(font).horizontalAdvance(caption) + 8 + (column == m_nSortColumn ? 16 : 0);
}

void CListCtrlWithArrows::InvalidateHeader()
{
    if (QTreeWidget* l = list())
        l->header()->viewport()->update();
}

CMeter::CMeter(UINT nIDCaption, int lower, int upper) : CMeter(AfxLoadString(nIDCaption), lower, upper) {}

CMeter::CMeter(const QString& caption, int lower, int upper)
{
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!frame || !frame->HasStatusBar() || !frame->mainWindow())
        return;
    QStatusBar* bar = frame->mainWindow()->statusBar();
    m_label = new QLabel(caption, bar);
    m_bar = new QProgressBar(bar);
    m_bar->setRange(lower, upper);
    m_bar->setValue(lower);
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(bar->fontMetrics().height());
    m_bar->setMaximumWidth(250);
    bar->insertWidget(0, m_label);
    bar->insertWidget(1, m_bar, 1);
    // Shown at once, even while the caller keeps the event loop busy.
    m_label->repaint();
    m_bar->repaint();
}

CMeter::~CMeter()
{
    delete m_bar;
    delete m_label;
}

int CMeter::SetPos(int position)
{
    if (!m_bar)
        return -1;
    int previous = m_bar->value();
    m_bar->setValue(position);
    return previous;
}
