/*
 * Provides four independent helpers: a one-column list whose selected id enables commands, a link
 * label, a popup tip and an icon lookup for files. The link turns hot on mouse movement, polls the
 * cursor to cool down, and posts its control id as a command when clicked. The tip measures its
 * text first, since both its size and its position depend on the result. The icon lookup adds a
 * picture to a small and a large list together and remembers the shared index by extension.
 */
#include "base/controls/smallctrls.h"

#include "base/ui/appdata.h"
#include "platform/core/context.h"
#include "platform/ui/resources.h"

#include <QApplication>
#include <QCursor>
#include <QStyle>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

// --- single-column list -----------------------------------------------------------------------

BOOL CSingleColumnList::Create(QWidget* parent, const QRect& rect, int id)
{
    auto* l = new QTreeWidget(parent);
    l->setRootIsDecorated(false);
    l->setHeaderHidden(true);
    l->setColumnCount(1);
    // The single column stretches to the width of the view, so there is nothing to scroll sideways
    // to.
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->header()->setStretchLastSection(true);
    AfxAttachNew(*this, l, rect, id);
    return TRUE;
}

QTreeWidget* CSingleColumnList::list() const
{
    return qobject_cast<QTreeWidget*>(m_hWnd);
}

// The id is kept in the item's Qt::UserRole data, column 0. With several items selected the first
// one counts. A null list or an empty selection gives 0, so an item with id 0 cannot be told from
// no selection.
long _get_list_selection_id(QTreeWidget* list)
{
    if (!list)
        return 0;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? 0 : long(selected.first()->data(0, Qt::UserRole).toLongLong());
}

void _update_list_selection_id(CCmdUI* pCmdUI, QTreeWidget* list)
{
    pCmdUI->Enable(_get_list_selection_id(list) != 0);
}

// --- hyperlink label --------------------------------------------------------------------------

namespace {
enum : UINT { IDS_LINK_DEFAULT_TEXT = 49880 }; // what a link label reads until it is given a text
} // namespace

CHLinkWindow::CHLinkWindow() : m_strText(CResources::LoadString(IDS_LINK_DEFAULT_TEXT)) {}

void CHLinkWindow::SetText(const QString& text)
{
    // Without a window the text is just kept, and the first paint picks it up.
    m_strText = text;
    if (m_hWnd)
        m_hWnd->update();
}

void CHLinkWindow::SetHot(bool hot)
{
    // Each mouse move ends up here, so an unchanged state must not repaint or restart the timer.
    if (hot == m_bHot)
        return;
    m_bHot = hot;
    if (!m_hWnd)
        return;
    m_hWnd->update();
    if (hot) {
        if (!m_timer) {
            // Leaving is found by polling: within about 100 ms of the cursor going outside,
            // SetHot(false) repaints and stops the timer. The timer is a child of the window and
            // goes away with it.
            m_timer = new QTimer(m_hWnd);
            m_timer->setInterval(100);
            QObject::connect(m_timer, &QTimer::timeout, m_hWnd, [this] {
                if (!m_hWnd->rect().contains(m_hWnd->mapFromGlobal(QCursor::pos())))
                    SetHot(false);
            });
        }
        m_timer->start();
        m_hWnd->setCursor(Qt::PointingHandCursor);
    } else if (m_timer) {
        m_timer->stop();
    }
}

void CHLinkWindow::OnMouseMove(QPoint, Qt::MouseButtons)
{
    SetHot(true);
}

void CHLinkWindow::OnLButtonDown(QPoint)
{
    if (!m_bHot)
        return;
    CWnd* target = m_pTarget ? m_pTarget : GetParent();
    // Sent in the form of a menu command, with the control id in wParam, so the target handles it
    // like any other command.
    if (target)
        target->PostMessage(WM_COMMAND, WPARAM(GetDlgCtrlID()), 0);
}

void CHLinkWindow::OnPaint(QPainter& dc)
{
    QRect rc;
    GetClientRect(rc);
    const QPalette& pal = m_hWnd->palette();
    dc.fillRect(rc, pal.color(QPalette::Base));
    dc.setPen(pal.color(QPalette::Dark));
    // drawRect paints one pixel beyond the width and height, so the rectangle is shrunk by 1 to
    // keep the right and bottom edges inside.
    dc.drawRect(rc.adjusted(0, 0, -1, -1));
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setUnderline(m_bHot);
    dc.setFont(font);
    dc.setPen(m_bHot ? QColor(255, 140, 0) : QColor(0, 0, 255));
    const QRect text = rc.adjusted(2, 1, -2, -1);
    // The text is shortened with the font it is drawn in and to the inset width: a label 100 wide
    // leaves 96 for text.
    dc.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(m_strText, Qt::ElideRight, text.width()));
}

// --- popup tip --------------------------------------------------------------------------------

QFont CPopupTip::GetFont() const
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

QWidget* CPopupTip::widget() const
{
    return m_label;
}

void CPopupTip::Measure()
{
    if (m_strText.isEmpty())
        return;
    // Lines wrap at 511 pixels. The font must be the one the label uses, or the text would not
    // fit. The extra 10 and 4 leave room for frame and margin: text of 120 by 16 gives a tip of
    // 130 by 20. Empty text keeps the previous size.
    const QRect r =
        QFontMetrics(GetFont()).boundingRect(QRect(0, 0, 511, 100), Qt::TextWordWrap | Qt::TextExpandTabs, m_strText);
    m_size = QSize(r.width() + 10, r.height() + 4);
}

bool CPopupTip::CreatePopupTip(QWidget* parent, const QString& text, QPoint point)
{
    // An existing label is reused and keeps its first parent; SetText comes before Move because
    // Move needs the new height.
    if (m_label) {
        SetText(text);
        Move(point);
        return true;
    }
    m_strText = text;
    Measure();
    m_label = new QLabel(text, parent, Qt::ToolTip | Qt::FramelessWindowHint);
    m_label->setAttribute(Qt::WA_ShowWithoutActivating);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->setAlignment(Qt::AlignCenter);
    // Text that looks like markup is shown as written, which also matches the plain-text
    // measurement.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(GetFont());
    m_label->setFrameShape(QFrame::Box);
    QPalette pal = m_label->palette();
    // The label fills its background from the Window role, so the tooltip colours are copied to
    // the roles it really uses.
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, m_crText.isValid() ? m_crText : pal.color(QPalette::ToolTipText));
    m_label->setPalette(pal);
    m_label->setAutoFillBackground(true);
    m_label->resize(m_size);
    Move(point);
    m_label->show();
    return true;
}

// Resizing keeps the top left corner, so a taller text grows downwards until Move is called again.
void CPopupTip::SetText(const QString& text)
{
    m_strText = text;
    Measure();
    if (m_label) {
        m_label->setText(text);
        m_label->resize(m_size);
        m_label->update();
    }
}

void CPopupTip::Move(QPoint point)
{
    // The point is the tip's bottom left corner on the screen: for y 200 and a height of 20 the
    // top lies at 180.
    if (m_label)
        m_label->move(point.x(), point.y() - m_label->height());
}

void CPopupTip::DestroyPopupTip()
{
    delete m_label;
    // Lets the next CreatePopupTip build a new label.
    m_label = nullptr;
}

// --- file icons -------------------------------------------------------------------------------

namespace {
// The image index of each extension met so far, seeded with the program's own document kinds.
struct ShellIconCache {
    // These indexes are returned without adding a picture, so both lists need the matching images
    // at 1 to 4 beforehand.
    std::map<QString, int> indexes = {{QStringLiteral("zfm"), 1}, {QStringLiteral("zfc"), 1},
                                      {QStringLiteral("zdg"), 2}, {QStringLiteral("zdc"), 2},
                                      {QStringLiteral("zsh"), 3}, {QStringLiteral("zsc"), 3},
                                      {QStringLiteral("zvb"), 4}, {QStringLiteral("zvc"), 4}};
};
} // namespace

int extAddShellIcon(const QString& path, CHashedImageList& lists)
{
    // The cache stores bare indexes and not the lists they belong to, so calls sharing it have to
    // pass the same pair.
    std::map<QString, int>& cache = zemState<ShellIconCache>().indexes;
    const QString ext = path.right(3);
    // Such files can each carry a picture of their own, so they bypass the cache and add an image
    // on each call.
    const bool always = ext.compare(QLatin1String("EXE"), Qt::CaseInsensitive) == 0
                        || ext.compare(QLatin1String("ICO"), Qt::CaseInsensitive) == 0;
    if (!always)
        if (auto it = cache.find(ext); it != cache.end())
            return it->second;
    // A file of a type the desktop does not know has no icon of its own: nothing is kept.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // 0 is the answer for no icon.
    if (mime.isDefault())
        return 0;
    QIcon icon = QFileIconProvider().icon(QFileInfo(path));
    // The fallbacks go from specific to general: the type's theme icon, its generic theme icon,
    // then the style's plain file icon.
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // An icon may come smaller than a list's images (a theme's only size): it is scaled to fit, as
    // a list takes no image narrower than its own.
    const auto fit = [&icon](const CImageList& list) {
        const QSize size = list.ImageSize();
        QPixmap pixmap = icon.pixmap(size);
        return pixmap.size() == size ? pixmap : pixmap.scaled(size);
    };
    const int a = lists.first.Add(fit(lists.first));
    const int b = lists.second.Add(fit(lists.second));
    // One index has to serve both lists. If both return 12 the result is 12; if they differ or
    // adding failed it is 0, which is cached for the extension as well.
    const int index = a == b && a >= 0 ? a : 0;
    if (!always)
        cache[ext] = index;
    return index;
}
