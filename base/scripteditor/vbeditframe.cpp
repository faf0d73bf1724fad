/*
 * Builds the window round one script editor and ties its bars and panes to the document and view
 * inside it. OnCreateFrame makes the bars before any binding is known. ApplyToolbarMode must
 * follow once the document has its owner, because it hides buttons by mode, gives the class bar
 * its document and connects the caret panes; showing the window comes last. Closing goes through
 * PreQtEvent, which lets the document ask first and then sets m_closing, after which the owner is
 * left alone and further close events ask nothing.
 */
#include "base/scripteditor/vbeditframe.h"

#include "base/foundation/messages.h"
#include "base/foundation/utilities.h"
#include "base/scripteditor/findinfiles.h"
#include "base/scripteditor/vbclassbar.h"
#include "base/scripteditor/vbeditdoc.h"
#include "base/scripteditor/vbeditids.h"
#include "base/scripteditor/vbeditview.h"
#include "base/scripteditor/vbfinddialog.h"
#include "base/ui/appdata.h"
#include "base/ui/lockkeys.h"
#include "base/ui/lookfeel.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

const QString kPlacementEntry = QStringLiteral("ModuleWindowPos");
constexpr DWORD kMaximizeWindowsOption = 0x8;

// A press on the drop-down arrow of a button that has no menu of its own runs `open`: the
// button's menu is a popup of the resources that its command shows.
class ArrowPress : public QObject {
public:
    // The button is the filter's parent, so the filter is deleted together with the button it
    // watches.
    ArrowPress(QToolButton* button, std::function<void()> open) : QObject(button), m_open(std::move(open)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button || event->type() != QEvent::MouseButtonPress)
            return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        const int arrow = button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
        // The arrow part is the right end of the button, as wide as the style says: on a button 40
        // wide with an arrow of 12, a press at x = 28 or beyond opens the menu, and one at 27
        // stays an ordinary click.
        if (press->button() != Qt::LeftButton || press->position().x() < button->width() - arrow)
            return false;
        m_open();
        // The press is swallowed, so the button neither looks for a menu of its own nor fires its
        // action as well.
        return true;
    }

private:
    std::function<void()> m_open;
};

} // namespace

BEGIN_MESSAGE_MAP(CVBEditFrame, CSingleFrameWnd)
ON_MESSAGE(WM_VBEDIT_GOTO, OnGoto)
ON_COMMAND(ID_VBEDIT_INSERT, OnInsertButton)
END_MESSAGE_MAP()

CVBEditDoc* CVBEditFrame::Doc()
{
    return dynamic_cast<CVBEditDoc*>(GetActiveDocument());
}

void CVBEditFrame::OnCreateFrame()
{
    QMainWindow* window = mainWindow();
    m_toolBar = LoadToolBar(IDR_VBEDIT_TOOLBAR);
    if (m_toolBar) {
        // The insert button drops its menu down.
        for (QAction* a : m_toolBar->actions())
            if (a->data().toUInt() == ID_VBEDIT_INSERT)
                if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(a))) {
                    // No menu is set on the button; the mode only gives it a separate arrow part,
                    // whose presses the filter takes.
                    button->setPopupMode(QToolButton::MenuButtonPopup);
                    AfxInstallEventFilter(button, new ArrowPress(button, [this] { OnInsertButton(); }));
                }
    }
    m_classBar = new CVBClassBar(window);
    // The break puts the class bar on a row of its own under the tool bar.
    window->addToolBarBreak();
    window->addToolBar(m_classBar);
    CreateStatusBar();
    m_position = new QLabel(window);
    m_position->setMinimumWidth(120);
    window->statusBar()->addPermanentWidget(m_position);
    m_spare = new QLabel(window);
    m_spare->setObjectName(QStringLiteral("pane52204"));
    window->statusBar()->addPermanentWidget(m_spare);
    m_overtype = new QLabel(window);
    // Room for the overtype text is reserved from the start, so the neighbouring panes do not
    // shift when the text comes and goes.
    m_overtype->setMinimumWidth(m_overtype->fontMetrics().horizontalAdvance(CResources::LoadString(IDS_VBEDIT_OVERTYPE))
                                + 8);
    window->statusBar()->addPermanentWidget(m_overtype);
    m_lockKeys = new CLockKeyPanes(window->statusBar(), true);

    WindowPlacementFields p;
    // A stored rectangle that is empty or inverted counts as none, and the default size is used.
    if (extReadWindowPlacement(p, kPlacementEntry) && p.right > p.left && p.bottom > p.top)
        window->setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
    else
        window->resize(720, 520);
}

// Call it once for each frame, after the document has its owner: hidden buttons are not shown
// again here, a separator is removed for good, and every call connects the panes anew.
void CVBEditFrame::ApplyToolbarMode(int mode)
{
    const auto hide = [this](UINT id) {
        if (!m_toolBar)
            return;
        for (QAction* a : m_toolBar->actions())
            if (a->data().toUInt() == id)
                a->setVisible(false);
    };
    const auto dropFirstSeparator = [this] {
        if (!m_toolBar)
            return;
        for (QAction* a : m_toolBar->actions())
            if (a->isSeparator()) {
                // Only the first separator goes; returning at once also ends the walk over the
                // actions after the removal.
                m_toolBar->removeAction(a);
                return;
            }
    };
    switch (mode) {
    case 0:
        hide(ID_VBEDIT_OWNER);
        m_classBar->hide();
        break;
    case 1:
        hide(ID_FILE_SAVE);
        hide(ID_VBEDIT_RUN);
        dropFirstSeparator();
        break;
    case 2: hide(ID_VBEDIT_RUN); break;
    case 3:
    case 4:
        m_classBar->hide();
        hide(ID_VBEDIT_OWNER);
        hide(ID_VBEDIT_RUN);
        dropFirstSeparator();
        break;
    // An unknown mode leaves before the class bar gets a document and before the panes are
    // connected.
    default: return;
    }
    // The class bar works only with a document that has an owner; for the others it is given null.
    if (CVBEditDoc* doc = Doc())
        m_classBar->SetDocument(doc->m_pOwner ? doc : nullptr);
    // The caret's place in the status bar follows the caret.
    if (CVBEditDoc* doc = Doc())
        if (CVBEditView* edit = doc->EditView()) {
            QObject::connect(edit, &QPlainTextEdit::cursorPositionChanged, m_position,
                             [this, edit] { m_position->setText(edit->PositionText()); });
            // The signal comes only when the caret moves, so the first position is written by
            // hand.
            m_position->setText(edit->PositionText());
            QObject::connect(edit, &CVBEditView::overwriteToggled, m_overtype, [this](bool on) {
                m_overtype->setText(on ? CResources::LoadString(IDS_VBEDIT_OVERTYPE) : QString());
            });
        }
}

void CVBEditFrame::ShowEditor()
{
    QMainWindow* window = mainWindow();
    if (extGetAppData()->m_dwOptions & kMaximizeWindowsOption)
        window->showMaximized();
    else if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void CVBEditFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CSingleFrameWnd::OnActivate(nState, pWndOther, bMinimized);
    CVBEditDoc* doc = Doc();
    // A closing window loses activation too. Without the m_closing test, edits the user has just
    // declined to save could still mark the owner as modified.
    if (!doc || !doc->m_pOwner || m_closing)
        return;
    // The list is refilled on every return to the window, since the owner's objects may have
    // changed while another window was in front.
    if (nState != WA_INACTIVE)
        m_classBar->RefillObjects();
    else if (doc->IsTextModified())
        doc->m_pOwner->SetModifiedFlag(TRUE); // the owner knows its script has unsaved edits
}

LRESULT CVBEditFrame::OnGoto(WPARAM wParam, LPARAM lParam)
{
    // The meaning of lParam depends on wParam: an object's value for the events request, a pointer
    // to the hit for a find hit. A null hit is ignored.
    if (wParam == EDITOR_GOTO_EVENTS) {
        m_classBar->ShowObject(quintptr(lParam));
    } else if (wParam == EDITOR_GOTO_FIND_HIT && lParam) {
        const auto& hit = *reinterpret_cast<const FIND_IN_FILES_RESULT*>(lParam);
        if (CVBEditDoc* doc = Doc())
            if (CVBEditView* edit = doc->EditView())
                edit->SelectAt(hit.line, hit.column, hit.length);
    }
    return 0;
}

void CVBEditFrame::OnInsertButton()
{
    if (!m_toolBar)
        return;
    // The menu drops from the bottom left of the tool bar unless the insert button has a widget to
    // hang it from.
    QPoint at = m_toolBar->mapToGlobal(QPoint(0, m_toolBar->height()));
    for (QAction* a : m_toolBar->actions())
        if (a->data().toUInt() == ID_VBEDIT_INSERT)
            if (QWidget* button = m_toolBar->widgetForAction(a))
                at = button->mapToGlobal(QPoint(0, button->height()));
    extTrackPopupMenu(IDR_VBEDIT_POPUP, 1, this, at, 0, false);
}

bool CVBEditFrame::PreQtEvent(QEvent* event)
{
    if (event->type() != QEvent::Close)
        return CSingleFrameWnd::PreQtEvent(event);
    CVBEditDoc* doc = Doc();
    // A second close event while the document is still waiting to be closed must not ask again or
    // schedule another OnCloseDocument.
    if (m_closing || !doc)
        return false;
    if (!doc->SaveModified()) {
        event->ignore();
        return true;
    }
    // Set only after the user has agreed, so a cancelled close can be tried again, and before the
    // steps below, which may themselves cause activation changes.
    m_closing = true;
    SavePlacement(kPlacementEntry);
    // The find dialog is shared by the editors; it is closed only when it belongs to this window.
    if (CVBFindDialog* find = CVBFindDialog::Current(); find && find->parentWidget() == mainWindow())
        find->close();
    // The frame goes with its document, once its own close event is over.
    QTimer::singleShot(0, mainWindow(), [doc] { doc->OnCloseDocument(); });
    return false;
}
