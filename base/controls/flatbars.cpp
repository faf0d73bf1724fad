/*
 * Wraps Qt bars in window objects: each Create makes the widget and attaches it, and later calls
 * find it again by casting m_hWnd. A tool-bar button carries its command id as its action's data,
 * and that id serves the lookups and the update handlers. Load also keeps the plain images of the
 * colour buttons, so that UpdateColourStrips can paint on a fresh copy whenever a colour changes.
 * The caption strip puts a label and such a tool bar in the place of a dialog's static, and works
 * its buttons through the tool bar's own methods.
 */
#include "base/controls/flatbars.h"

#include "base/controls/customctrl.h"
#include "base/controls/fontmaps.h"
#include "base/ui/lookfeel.h"
#include "base/ui/appdata.h"
#include "platform/ui/resources.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// A COLORREF proper keeps its top byte zero, so all bits set cannot be mistaken for a real colour,
// not even white (0x00FFFFFF).
constexpr COLORREF kNoColour = 0xFFFFFFFF;

COLORREF stripColour(UINT cmd)
{
    // Without application data there is no current colour, and the buttons keep their plain
    // images.
    CAppData* app = extGetAppData();
    if (!app)
        return kNoColour;
    switch (cmd) {
    case ID_FILL_COLOUR: return app->m_crFill;
    case ID_TEXT_COLOUR: return app->m_crText;
    case ID_BORDER_COLOUR: return app->m_crBorder;
    default: return kNoColour;
    }
}

// The image with a 4-pixel colour strip along its bottom.
QIcon withStrip(const QIcon& plain, QSize size, COLORREF colour)
{
    if (colour == kNoColour)
        return plain;
    QIcon out;
    // Both images are drawn here because QIcon would otherwise make the disabled one by greying
    // the normal one, strip included.
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        QPixmap pm = plain.pixmap(size, mode);
        // An icon without an image gives a null pixmap, which cannot be painted on; an empty one
        // of the full size still shows the strip.
        if (pm.isNull()) {
            pm = QPixmap(size);
            pm.fill(Qt::transparent);
        }
        QPainter p(&pm);
        const QRect strip(0, pm.height() - 4, pm.width(), 4);
        const QPalette pal = QApplication::palette();
        if (mode == QIcon::Disabled) {
            p.fillRect(strip, pal.color(QPalette::Dark));
        } else if (AfxColor(colour) == pal.color(QPalette::Button)) {
            // A strip of the button's own colour would not show: a frame instead.
            p.setPen(pal.color(QPalette::WindowText));
            // A one-pixel pen paints one column and one row beyond the rectangle's size, hence the
            // shrinking: on a 16 by 16 image the frame then covers columns 0 to 15 and rows 12 to
            // 15.
            p.drawRect(strip.adjusted(0, 0, -1, -1));
        } else {
            p.fillRect(strip, AfxColor(colour));
        }
        // Painting ends before the icon takes its copy, since the two then share the pixmap's
        // data.
        p.end();
        out.addPixmap(pm, mode);
    }
    return out;
}

} // namespace

// --- tool bar ---------------------------------------------------------------------------------

CFlatToolBar::~CFlatToolBar() = default;

BOOL CFlatToolBar::Create(QWidget* parent, UINT id)
{
    auto* tb = new QToolBar(parent);
    tb->setMovable(false);
    tb->setFloatable(false);
    // QMainWindow tells its tool bars apart by object name when it saves and restores their state.
    // The default id 0xE800 gives "toolbar59392".
    tb->setObjectName(QStringLiteral("toolbar%1").arg(id));
    AfxAttachNew(*this, tb, QRect(), int(id));
    return TRUE;
}

QToolBar* CFlatToolBar::bar() const
{
    // The cast gives null when nothing is attached or the widget is no tool bar; the methods below
    // test for that.
    return qobject_cast<QToolBar*>(m_hWnd);
}

BOOL CFlatToolBar::LoadToolBar2(UINT id)
{
    return Load(id, 0);
}

BOOL CFlatToolBar::LoadToolBar3(UINT id, UINT bitmapId)
{
    return Load(id, bitmapId);
}

BOOL CFlatToolBar::Load(UINT id, UINT bitmapId)
{
    QToolBar* tb = bar();
    auto templ = CResources::LoadToolBar(id);
    // Both are checked before anything is cleared, so a failed load leaves the old buttons in
    // place.
    if (!tb || !templ)
        return FALSE;
    tb->clear();
    // The kept images go together with their buttons; otherwise a second load would list the same
    // commands twice.
    m_plainIcons.clear();
    const QSize image(templ->cx, templ->cy);
    tb->setIconSize(image);
    // Images of another bitmap: a strip of 16-pixel images, one per button that is not a separator.
    const QPixmap strip = bitmapId ? CResources::LoadBitmap(bitmapId) : QPixmap();
    // Counts buttons only, to match the strip: for the commands A, 0, B the images are 0 and 1,
    // and B's is cut out at x = 16.
    int index = 0;
    for (UINT cmd : templ->commands) {
        if (cmd == 0) {
            tb->addSeparator();
            continue;
        }
        QIcon icon;
        // A null strip, also when a bitmap was asked for but came back empty, falls back to the
        // command's own image.
        if (!strip.isNull())
            icon = QIcon(strip.copy(16 * index, 0, 16, strip.height()));
        else
            icon = QIcon(CResources::CommandImage(cmd));
        ++index;
        const QString tip = AfxLoadString(cmd);
        // The command's string has two parts with a line break between them: the status text, then
        // the short text that the button shows as its tip. Without a line break the second part is
        // empty.
        QAction* a = tb->addAction(icon, tip.section(QLatin1Char('\n'), 1, 1));
        // FindAction and OnUpdateCommandUI know the button by this value alone.
        a->setData(cmd);
        a->setStatusTip(tip.section(QLatin1Char('\n'), 0, 0));
        // The receiver is looked up at each press, so m_pOwner may be set or changed after
        // loading. Having the tool bar as context ends the connection with it.
        QObject::connect(a, &QAction::triggered, tb, [this, cmd] {
            // Commands go to the bar's owner, else its nearest parent window.
            if (m_pOwner) {
                m_pOwner->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(cmd), 0), 0);
                return;
            }
            // Climbs from the bar's parent and passes over plain Qt containers that have no window
            // object. When no parent has one, the command is dropped.
            for (QWidget* w = m_hWnd ? m_hWnd->parentWidget() : nullptr; w; w = w->parentWidget())
                if (CWnd* owner = CWnd::FromHandlePermanent(w)) {
                    owner->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(cmd), 0), 0);
                    return;
                }
        });
        if (cmd == ID_FILL_COLOUR || cmd == ID_TEXT_COLOUR || cmd == ID_BORDER_COLOUR)
            m_plainIcons.emplace_back(cmd, icon);
        // The button is 7 pixels larger than its image each way: 16 by 16 gives 23 by 23.
        // extToolbarSetDropDownByID counts with the same 7.
        if (QToolButton* b = FindButton(cmd))
            b->setFixedSize(image.width() + 7, image.height() + 7);
    }
    // The buttons were added with plain images; their first strips come here, once m_plainIcons is
    // complete.
    UpdateColourStrips();
    return TRUE;
}

int CFlatToolBar::GetButtonCountNoSep() const
{
    int n = 0;
    if (QToolBar* tb = bar())
        for (QAction* a : tb->actions())
            n += a->isSeparator() ? 0 : 1;
    return n;
}

// A separator has no data, which reads as 0, so it is passed over: a search for command 0 must not
// answer with one.
QAction* CFlatToolBar::FindAction(UINT cmd) const
{
    if (QToolBar* tb = bar())
        for (QAction* a : tb->actions())
            if (!a->isSeparator() && a->data().toUInt() == cmd)
                return a;
    return nullptr;
}

QToolButton* CFlatToolBar::FindButton(UINT cmd) const
{
    QAction* a = FindAction(cmd);
    return a ? qobject_cast<QToolButton*>(bar()->widgetForAction(a)) : nullptr;
}

// Paints on the plain image each time, not on the last result: a frame drawn over a filled strip
// would keep the old colour inside it, and a colour set to none could not take the strip away.
void CFlatToolBar::UpdateColourStrips()
{
    QToolBar* tb = bar();
    if (!tb)
        return;
    for (const auto& [cmd, plain] : m_plainIcons)
        if (QAction* a = FindAction(cmd))
            a->setIcon(withStrip(plain, tb->iconSize(), stripColour(cmd)));
}

void CFlatToolBar::OnUpdateCommandUI(CCmdTarget* target)
{
    QToolBar* tb = bar();
    if (!tb || !target)
        return;
    UINT index = 0;
    for (QAction* a : tb->actions()) {
        const UINT id = a->data().toUInt();
        if (a->isSeparator() || id == 0)
            continue;
        CCmdUI ui;
        ui.m_nID = id;
        // Counts the updated buttons, not the places in the bar: after a button and a separator,
        // the next button has index 1, not 2.
        ui.m_nIndex = index++;
        ui.m_pAction = a;
        ui.DoUpdate(target, TRUE);
    }
}

// False means either that the bar has no such button or that it already has the wanted style.
bool extToolbarSetDropDownByID(CFlatToolBar& bar, UINT cmd, bool on)
{
    QToolButton* b = bar.FindButton(cmd);
    if (!b)
        return false;
    const QToolButton::ToolButtonPopupMode mode = on ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup;
    if (b->popupMode() == mode)
        return false;
    b->setPopupMode(mode);
    // The menu is made once and stays with the button when the arrow is taken away, so turning it
    // on again finds the same menu. As the button's child it is deleted with it.
    if (on && !b->menu()) {
        // The arrow shows for a button with a menu; the owner fills it when it opens.
        auto* menu = new QMenu(b);
        b->setMenu(menu);
    }
    // Load fixed the button's size, so the room for the arrow must be added by hand: a 16-pixel
    // image gives 23 plus the style's arrow width, and 23 again when it is turned off.
    b->setFixedWidth(on ? bar.bar()->iconSize().width() + 7 + b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator)
                        : bar.bar()->iconSize().width() + 7);
    bar.bar()->update();
    return true;
}

// --- status bar -------------------------------------------------------------------------------

BOOL CFlatStatusBar::Create(QWidget* parent)
{
    auto* sb = new QStatusBar(parent);
    sb->setSizeGripEnabled(false);
    // Must come before SetStatusText2, which reaches the bar through m_hWnd.
    AfxAttachNew(*this, sb, QRect(), 0xE801);
    sb->setFixedHeight(FixedHeight());
    SetStatusText2(nullptr);
    return TRUE;
}

QStatusBar* CFlatStatusBar::statusBar() const
{
    return qobject_cast<QStatusBar*>(m_hWnd);
}

// Comes to 23 pixels. CStatusBarEx derives the height of its pane icons from it, 21.
int CFlatStatusBar::FixedHeight() const
{
    // 15 for the text, the bar's and the panes' borders.
    return 15 + 2 * 2 + 2 * 1 + 2;
}

BOOL CFlatStatusBar::SetIndicators(const UINT* ids, int count)
{
    QStatusBar* sb = statusBar();
    if (!sb)
        return FALSE;
    // Deleting a label also takes it out of the bar. The list is emptied at once, so Pane cannot
    // return a deleted label.
    for (auto& [id, label] : m_panes)
        delete label;
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(AfxLoadString(ids[i]), sb);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Plain);
        label->setContentsMargins(2, 0, 2, 0);
        // A permanent widget stays visible beside a message; one added with addWidget would be
        // hidden by the message, which is nearly always there.
        sb->addPermanentWidget(label);
        m_panes.emplace_back(ids[i], label);
    }
    return TRUE;
}

QLabel* CFlatStatusBar::Pane(UINT id) const
{
    for (const auto& [pid, label] : m_panes)
        if (pid == id)
            return label;
    return nullptr;
}

void CFlatStatusBar::SetStatusText2(const QString* text)
{
    QStatusBar* sb = statusBar();
    if (!sb)
        return;
    // Shown without a time limit, so the text stays until the next call replaces it.
    sb->showMessage(text ? *text : AfxLoadString(kIdleMessage));
    sb->repaint();
}

QString CFlatStatusBar::GetStatusText() const
{
    return statusBar() ? statusBar()->currentMessage() : QString();
}

BOOL CStatusBarEx::SetIndicators(const UINT* ids, int count)
{
    // The base goes first because it makes the labels that Pane finds. It also deletes the old
    // ones, and their icons with them, so a repeated call does not pile up icons.
    if (!CFlatStatusBar::SetIndicators(ids, count))
        return FALSE;
    const std::pair<UINT, UINT> icons[] = {{ID_INDICATOR_DESIGN_POS, IDI_INDICATOR_POSITION},
                                           {ID_INDICATOR_DESIGN_SIZE, IDI_INDICATOR_SIZE}};
    for (const auto& [pane, icon] : icons) {
        QLabel* label = Pane(pane);
        const QIcon i = CResources::LoadIcon(icon);
        // A pane that is not among the ids, or whose icon is missing, keeps its plain text.
        if (!label || i.isNull())
            continue;
        // The icon stands at the pane's left and its text follows it: a label of its own, since
        // a label's picture would take the place of its text.
        auto* image = new QLabel(label);
        image->setObjectName(QStringLiteral("paneIcon"));
        image->setPixmap(i.pixmap(15, 14));
        image->setGeometry(2, 0, 15, FixedHeight() - 2);
        image->setAlignment(Qt::AlignCenter);
        const QMargins m = label->contentsMargins();
        // The left margin becomes 19: a gap of 2, the icon's 15 and another 2, so the text is
        // centred in what is left and does not run under the icon.
        label->setContentsMargins(2 + 15 + 2, m.top(), m.right(), m.bottom());
    }
    return TRUE;
}

// --- splitter ---------------------------------------------------------------------------------

BOOL CFlatSplitterWnd::Create(QWidget* parent, Qt::Orientation orientation)
{
    auto* s = new QSplitter(orientation, parent);
    s->setHandleWidth(5);
    // The user cannot drag a pane down to nothing.
    s->setChildrenCollapsible(false);
    s->setStyleSheet(QStringLiteral("QSplitter::handle { background: palette(button); }"));
    AfxAttachNew(*this, s, QRect(), 0xE900);
    return TRUE;
}

QSplitter* CFlatSplitterWnd::splitter() const
{
    return qobject_cast<QSplitter*>(m_hWnd);
}

// --- caption and buttons ----------------------------------------------------------------------

namespace {

// The strip's caption gives way to the buttons: where it has not the room, it ends in "..." and
// its tool tip holds it whole.
class ElidedBarCaption : public QLabel {
public:
    using QLabel::QLabel;
    // A width of 0 lets the layout squeeze the caption as far as the buttons need.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Shortened anew at each painting for the current width, while text() stays whole, so a
        // wider strip brings the full caption back.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        setToolTip(shown == text() ? QString() : text());
        p.setPen(palette().color(foregroundRole()));
        p.drawText(contentsRect(), int(alignment()), shown);
    }
};

} // namespace

CButtonsCtrl::~CButtonsCtrl() = default;

BOOL CButtonsCtrl::SubclassDlgItem(int id, CWnd* dialog)
{
    QWidget* old = dialog ? dialog->GetDlgItemWidget(id) : nullptr;
    if (!old)
        return FALSE;
    auto* strip = new QWidget(old->parentWidget());
    // The text is read while the static is still in place. It overrides a caption set before this
    // call.
    if (CWnd* was = CWnd::FromHandle(old))
        m_strCaption = was->GetWindowText();
    AfxReplaceDlgItem(old, strip);
    AfxAttachNew(*this, strip, QRect(), id);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Button);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new ElidedBarCaption(m_strCaption, strip);
    // The caption's own width does not count; with its stretch of 1 it takes what the buttons
    // leave.
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_caption, 1);
    m_toolBar.Create(strip);
    // Without an owner, the search for a receiver would begin at the strip itself.
    m_toolBar.m_pOwner = dialog;
    // Lasts only when the load below fails; a loaded resource sets its own image size.
    m_toolBar.bar()->setIconSize(QSize(16, 16));
    m_toolBar.LoadToolBar2(m_nToolBarId);
    m_toolBar.bar()->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred); // all its buttons shown
    layout->addWidget(m_toolBar.bar());
    // The strip is as high as its buttons, keeping its bottom edge.
    const QRect g = strip->geometry();
    const int h = std::max(m_toolBar.bar()->sizeHint().height(), m_caption->sizeHint().height());
    // QRect's bottom is top + height - 1, hence the + 1: a static at top 100 and 12 high ends at
    // 111, and with h = 23 the new top is 89, which again ends at 111.
    strip->setGeometry(g.left(), g.bottom() + 1 - h, g.width(), h);
    strip->show();
    return TRUE;
}

void CButtonsCtrl::SetWindowText2(const QString& caption)
{
    m_strCaption = caption;
    // There is no label before SubclassDlgItem has run.
    if (m_caption)
        m_caption->setText(caption);
}

QRect CButtonsCtrl::GetItemRect(UINT cmd) const
{
    QToolButton* b = m_toolBar.FindButton(cmd);
    // Empty when the strip has no button for the command.
    return b ? QRect(b->mapToGlobal(QPoint(0, 0)), b->size()) : QRect();
}

void CButtonsCtrl::HideAll()
{
    if (m_hWnd)
        m_hWnd->hide();
}

void CButtonsCtrl::SetDropDownByID(UINT cmd)
{
    extToolbarSetDropDownByID(m_toolBar, cmd, true);
}

void CButtonsCtrl::OnUpdateCommandUI(CCmdTarget* target)
{
    m_toolBar.OnUpdateCommandUI(target);
}
