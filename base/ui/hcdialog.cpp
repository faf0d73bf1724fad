/*
 * Gives dialogs and property pages their shared behaviour (context help, tips, background,
 * snapping controls, a kept size) and wraps Qt's colour, font and file dialogs behind the
 * platform's DoModal. On initialisation a dialog or page calls InstallSupport, which puts one
 * event filter on its controls; F1 and right clicks then travel from the filter to HelpForControl
 * and on to the application's help. A snapping dialog reads its size in SetupSnap and writes it in
 * OnDestroy, both as the whole window's size. The common dialogs change their stored choice only
 * when the user accepts.
 */
#include "base/ui/hcdialog.h"

#include "base/ui/appdata.h"
#include "base/ui/filefolder.h"
#include "base/ui/hcsheet.h"
#include "base/ui/lookfeel.h"
#include "platform/core/profilestore.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"
#include "platform/ui/wnd.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDialog>
#include <QStandardPaths>
#include <QFileInfo>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSizeGrip>

// --- shared support -------------------------------------------------------------------------

// Right clicks on controls ask for context help (edit boxes keep their own menu, as on the
// platform, where the edit control answers WM_CONTEXTMENU itself).
class CHCSupportFilter : public QObject {
public:
    CHCSupportFilter(CHCDialogSupport* support, QObject* parent) : QObject(parent), m_support(support) {}
    // True swallows the event, so the control never sees an F1 press or a right click that was
    // turned into a help request; false lets everything else through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            // F1 asks for help on the control that has the focus (WM_HELP).
            m_support->HelpForControl(qobject_cast<QWidget*>(watched), false);
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && CWnd::FromHandle(w)->GetClassName() != QLatin1String("EDIT")) {
                m_support->HelpForControl(w, true);
                return true;
            }
        }
        return false;
    }
    // Not owned. The filter itself is a child of the dialog's widget and goes with it.
    CHCDialogSupport* m_support;
};

// Covers direct children that carry a control id. The dialog is noted even when it has no window
// yet, but nothing is installed then.
void CHCDialogSupport::InstallSupport(CWnd* dlg, bool askStatics)
{
    m_dlg = dlg;
    QWidget* w = dlg ? dlg->m_hWnd : nullptr;
    if (!w)
        return;
    auto* filter = new CHCSupportFilter(this, w);
    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!c->property("zemCtrlId").isValid())
            continue;
        AfxInstallEventFilter(c, filter);
        if (m_bToolTips) {
            // The second line of the string with the control's id is its tip.
            int id = c->property("zemCtrlId").toInt() & 0xFFFF;
            // Section 1 is the text after the first line break: "Opens a file\nOpen" gives the tip
            // "Open". A string of one line gives no tip.
            QString tip = id ? AfxLoadString(UINT(id)).section(QLatin1Char('\n'), 1, 1) : QString();
            if (!tip.isEmpty())
                c->setToolTip(tip.left(79));
        }
    }
    // Without a desktop theme the dialog gets the shared light background; a static control that
    // answers message WM_ZEM_KEEPCOLOURS keeps its own colours.
    if (!CThemeHelper::IsAppThemed()) {
        QPalette pal = w->palette();
        pal.setBrush(QPalette::Window, extGetBackBrush());
        for (QLabel* l : w->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            // A static says yes by answering with the message's own number. Property pages pass
            // askStatics as false, so their statics are not asked.
            if (askStatics && ::SendMessage(l, WM_ZEM_KEEPCOLOURS, 0, 0) == LRESULT(WM_ZEM_KEEPCOLOURS)) {
                l->setPalette(l->palette());
                l->setAutoFillBackground(true);
            }
        }
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
}

// F1 with a prompt context set opens that topic, whatever control has the focus. Otherwise the
// control's id is looked up in the table from HelpIDs; a right click differs in that it skips
// controls in the lock list and those with id 0.
void CHCDialogSupport::HelpForControl(QWidget* control, bool contextMenu)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    if (!contextMenu && m_nHelpPromptContext) {
        app->WinHelp(m_nHelpPromptContext, HELP_CONTEXT);
        return;
    }
    if (contextMenu && std::find(m_lockList.begin(), m_lockList.end(), control) != m_lockList.end())
        return;
    const DWORD* table = HelpIDs();
    if (!table || !control)
        return;
    const int id = control->property("zemCtrlId").toInt();
    // The low 16 bits are read as signed, so 0xFFFF becomes -1, the id of plain statics on the
    // platform, and 0xFFFE becomes -2; neither has help.
    const auto id16 = short(id & 0xFFFF);
    if (id16 == -1 || id16 == -2 || (contextMenu && id == 0))
        return;
    // The help engine gets the control's context from the table (0 when it has none).
    DWORD context = 0;
    // The table holds pairs of id and context and ends with an id of 0; without that end the loop
    // would run past it. The whole id is compared here, not its low 16 bits, and of two entries
    // for one id the later wins.
    for (const DWORD* p = table; p[0]; p += 2)
        if (p[0] == DWORD(id))
            context = p[1];
    app->HtmlHelpOrWinHelp(HelpPath(), contextMenu ? HELP_CONTEXTMENU : HELP_WM_HELP, context);
}

// Does nothing until InstallSupport has noted the dialog.
void CHCDialogSupport::UpdatePopupMenu(QMenu* menu)
{
    if (m_dlg)
        extUpdatePopupMenu(menu, m_dlg);
}

// Makes a dialog read-only while it can still be closed. Edit boxes become read-only rather than
// disabled, so their text can still be selected and copied; buttons other than OK and Cancel are
// disabled, and controls of other classes are left alone.
void AfxDisableControls(CWnd* pDlg)
{
    if (!pDlg || !pDlg->m_hWnd)
        return;
    for (QWidget* c : pDlg->m_hWnd->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        CWnd* w = CWnd::FromHandle(c);
        const QString cls = w->GetClassName();
        if (cls.compare(QLatin1String("EDIT"), Qt::CaseInsensitive) == 0) {
            w->SendMessage(EM_SETREADONLY, TRUE, 0);
        } else if (cls.compare(QLatin1String("BUTTON"), Qt::CaseInsensitive) == 0) {
            int id = w->GetDlgCtrlID();
            if (id != IDOK && id != IDCANCEL)
                w->EnableWindow(FALSE);
        }
    }
}

// --- CHCDialog ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CHCDialog, CDialog)
ON_COMMAND(IDCLOSE, OnCloseCommand)
ON_MESSAGE(WM_HELPPROMPTADDR, OnHelpPromptAddr)
END_MESSAGE_MAP()

CHCDialog::CHCDialog() : CDialog(0, nullptr) {}

CHCDialog::CHCDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}

QString CHCDialog::GetHelpPath()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pszHelpFilePath : QString();
}

// Call this before OnInitDialog, where SetupSnap reads these values once. The minimum size is in
// dialog units, not pixels; an empty entry name means the size is not kept.
void CHCDialog::EnableSnap(const QString& sizeEntry, QSize minSize)
{
    m_bSnap = true;
    m_strSizeEntry = sizeEntry;
    m_minSizeDlu = minSize;
}

int CHCDialog::DoModal()
{
    CAppData* app = extGetAppData();
    app->EnableAll(0);
    // Taken before the modal loop starts, as the active window can change while the dialog is up.
    app->m_pModalOwner = app->m_pActiveWnd;
    int result = CDialog::DoModal();
    app->m_pModalOwner = nullptr;
    app->EnableAll(1);
    return result;
}

BOOL CHCDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* caption = GetDlgItem(IDC_BOLD_CAPTION))
        extSetCyrillicFontBold(caption);
    SetupSnap();
    InstallSupport(this, true);
    m_menuManager.Install(this);
    // TRUE leaves the first focus to the platform; a handler that sets the focus itself returns
    // FALSE.
    return TRUE;
}

void CHCDialog::SetDlgItemBold(UINT nID)
{
    if (CWnd* w = GetDlgItem(int(nID)))
        extSetCyrillicFontBold(w);
}

// Works with two measures that must not be mixed: the client area, which Qt's resize and minimum
// size take, and the whole window with its frame, in which the minimum track size and the kept
// size are counted. frameExtra converts between them.
void CHCDialog::SetupSnap()
{
    if (!m_bSnap || !m_hWnd)
        return;
    m_snap.m_pOwner = this;
    // The snap object needs its owner first, because this call registers the controls with it.
    OnAddSnapControls();

    QRect minClient(0, 0, m_minSizeDlu.width(), m_minSizeDlu.height());
    // Turns dialog units into pixels in place, by the dialog's font.
    MapDialogRect(minClient);
    m_hWnd->winId(); // the native window exists now, so the frame's size is known
    const QSize frameExtra = m_hWnd->frameGeometry().size() - m_hWnd->size();
    // With a frame that adds 16 by 39, a client minimum of 300 by 200 gives a track minimum of 316
    // by 239.
    m_minTrackSize = minClient.size() + frameExtra;
    if (m_hWnd->isWindow()) {
        // A top-level dialog that snaps can be resized, down to its minimum, by a size grip; a
        // page inside another dialog just follows its placeholder.
        m_hWnd->setMinimumSize(minClient.size());
        // QWIDGETSIZE_MAX is Qt's "no limit", so a maximum set earlier cannot stop the dialog from
        // growing.
        m_hWnd->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_grip = new QSizeGrip(m_hWnd);
        m_grip->resize(16, 16);
        m_grip->move(m_hWnd->width() - 16, m_hWnd->height() - 16);
    }

    if (m_strSizeEntry.isEmpty())
        return;
    const QString stored = GetUserProfile().GetProfileString(GetSnapSection(), m_strSizeEntry);
    const QStringList parts = stored.split(QLatin1Char(';'));
    if (stored.isEmpty() || parts.size() < 2)
        return;
    // A part that is not a number reads as 0 and so ends up at the minimum, as does a size kept
    // from before the minimum grew.
    const int width = std::max(parts[0].trimmed().toInt(), m_minTrackSize.width());
    const int height = std::max(parts[1].trimmed().toInt(), m_minTrackSize.height());
    // The size alone: the dialog is not placed yet, and a move would pin it to the screen's corner
    // instead of over its owner, where it is placed when shown.
    QRect r(QPoint(), QSize(width, height));
    extFitToScreen(r);
    // A kept "640;480" with a frame of 16 by 39 resizes the client area to 624 by 441. Without the
    // subtraction the dialog would grow by its frame each time it is opened.
    m_hWnd->resize(r.size() - frameExtra);
}

// A minimised window is skipped, since laying out the controls for its tiny size would disturb
// them. The grip is then put back into the lower right corner: at width 400 a grip of 16 sits at x
// 384.
void CHCDialog::OnSize(UINT nType, int cx, int cy)
{
    if (!m_bSnap || nType == SIZE_MINIMIZED || !m_hWnd)
        return;
    m_snap.OnSize(cx, cy);
    if (m_grip)
        m_grip->move(cx - m_grip->width(), cy - m_grip->height());
    m_hWnd->update();
}

void CHCDialog::OnDestroy()
{
    // The kept size is the whole window's, written however the dialog ends.
    if (!m_strSizeEntry.isEmpty() && m_hWnd) {
        QRect r;
        // Has to run before the base class's OnDestroy, while the window can still be measured.
        GetWindowRect(r);
        GetUserProfile().WriteProfileString(GetSnapSection(), m_strSizeEntry,
                                            QStringLiteral("%1;%2").arg(r.width()).arg(r.height()));
    }
    CDialog::OnDestroy();
}

void CHCDialog::OnClose()
{
    EndDialog(IDCANCEL);
}

// Ends with IDCANCEL, so callers of DoModal get the same result from a Close button as from Cancel
// or the title bar.
void CHCDialog::OnCloseCommand()
{
    EndDialog(IDCANCEL);
}

// Answers with the address of the field, not its value, so the sender can read or set the prompt
// context that HelpForControl uses. The address is good only while the dialog object lives.
LRESULT CHCDialog::OnHelpPromptAddr(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(&m_nHelpPromptContext);
}

// For dialogs with nothing left to confirm: OK is both disabled and hidden, and Cancel turns into
// Close.
void CHCDialog::CancelToClose()
{
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(FALSE);
        ok->ShowWindow(0);
    }
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) {
        cancel->SetWindowText(AfxLoadString(IDS_CLOSE));
        // The button's click now arrives as IDCLOSE, which OnCloseCommand handles.
        cancel->SetDlgCtrlID(IDCLOSE);
        SendMessage(DM_SETDEFID, IDCANCEL, 0);
    }
}

// On the platform the range runs from 3 (IDABORT) to 7 (IDNO), so Abort, Retry, Ignore, Yes and No
// reach OnAnswer, while OK (1) and Cancel (2) stay with the base classes.
BEGIN_MESSAGE_MAP(CHCDialogYesNo, CHCDialog)
ON_COMMAND_RANGE(IDABORT, IDNO, OnAnswer)
END_MESSAGE_MAP()

// --- CHCPropertyPage ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CHCPropertyPage, CPropertyPage)
ON_MESSAGE(WM_HELPPROMPTADDR, OnHelpPromptAddr)
END_MESSAGE_MAP()

CHCPropertyPage::CHCPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CPropertyPage(nIDTemplate, nIDCaption)
{
    // Set here because a page has no SetupSnap to do it later.
    m_snap.m_pOwner = this;
}

QString CHCPropertyPage::GetHelpPath()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pszHelpFilePath : QString();
}

BOOL CHCPropertyPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // A page snaps when its sheet does, or when its own flag was already set; a sheet of another
    // class leaves the flag as it is.
    if (auto* sheet = dynamic_cast<CHCPropertySheet*>(m_pSheet); sheet && sheet->m_bSnap)
        m_bSnap = true;
    if (CWnd* caption = GetDlgItem(IDC_BOLD_CAPTION))
        extSetCyrillicFontBold(caption);
    InstallSupport(this, false);
    m_menuManager.Install(this);
    return TRUE;
}

void CHCPropertyPage::OnSize(UINT, int cx, int cy)
{
    if (m_bSnap && m_hWnd)
        m_snap.OnSize(cx, cy);
}

LRESULT CHCPropertyPage::OnHelpPromptAddr(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(&m_nHelpPromptContext);
}

// --- common dialogs -------------------------------------------------------------------------

namespace {
// Falls back to the main window when the given parent is null or has no window; with neither, the
// dialog opens without an owner.
QWidget* ownerOf(CWnd* p)
{
    if (p && p->m_hWnd)
        return p->m_hWnd;
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}
} // namespace

int CColorDialogEx::DoModal()
{
    CModalBracket bracket;
    auto& custom = AfxCustomColors();
    for (int k = 0; k < 16; ++k)
        QColorDialog::setCustomColor(k, AfxColor(custom[size_t(k)]));
    QColorDialog dlg(AfxColor(m_color), ownerOf(m_pParent));
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    int r = dlg.exec();
    // Read back before the result is tested, so custom colours mixed in a cancelled dialog are
    // kept as well. Only the chosen colour depends on OK.
    for (int k = 0; k < 16; ++k)
        custom[size_t(k)] = AfxColorRef(QColorDialog::customColor(k));
    if (r != QDialog::Accepted)
        return IDCANCEL;
    m_color = AfxColorRef(dlg.selectedColor());
    return IDOK;
}

// A null initial font starts the dialog from the application's font.
CFontDialogEx::CFontDialogEx(const LOGFONT* initial, CWnd* pParent) : m_pParent(pParent)
{
    m_lf = initial ? *initial : AfxLogFontFromFont(QApplication::font());
}

int CFontDialogEx::DoModal()
{
    CModalBracket bracket;
    QFontDialog dlg(AfxFontFromLogFont(m_lf), ownerOf(m_pParent));
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    LOGFONT lf = AfxLogFontFromFont(dlg.selectedFont());
    // A QFont carries no character set, so the earlier one is carried over whatever face was
    // picked.
    lf.lfCharSet = m_lf.lfCharSet;
    m_lf = lf;
    return IDOK;
}

CFileDialogEx::CFileDialogEx(BOOL bOpenFileDialog, const QString& defExt, const QString& fileName, DWORD dwFlags,
                             const QString& filter, CWnd* pParent)
    : m_bOpen(bOpenFileDialog), m_defExt(defExt), m_fileName(fileName), m_filter(filter), m_dwFlags(dwFlags),
      m_pParent(pParent)
{}

// Settings come first, then the derived class's controls, then the loop. On Cancel neither the
// flags, the paths nor the remembered folder change.
int CFileDialogEx::DoModal()
{
    CModalBracket bracket;
    QFileDialog dlg(ownerOf(m_pParent));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Multiple selection counts only when opening; a save dialog accepts any name, existing or
    // not.
    dlg.setFileMode(!m_bOpen                             ? QFileDialog::AnyFile
                    : (m_dwFlags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
    if (!m_defExt.isEmpty())
        dlg.setDefaultSuffix(m_defExt);
    // An absolute name brings its own folder; an empty or relative one starts in the remembered
    // folder, which is set before the name is selected in it.
    if (!QFileInfo(m_fileName).isAbsolute())
        dlg.setDirectory(extFileDialogFolder());
    if (!m_fileName.isEmpty())
        dlg.selectFile(m_fileName);
    if (!m_filter.isEmpty()) {
        // The platform's "Text|*.txt|All|*.*|" pairs become Qt's "Text (*.txt)" filters.
        QStringList parts = m_filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        QStringList filters;
        // A description that shows patterns of its own ("Модули (*.zvb)") shows them once, the
        // ones that filter: Qt reads the patterns from the last parentheses.
        for (int k = 0; k + 1 < parts.size(); k += 2) {
            QString description = parts[k].trimmed();
            // With open > 0, a description that is nothing but parentheses is kept whole instead
            // of becoming empty.
            if (const qsizetype open = description.lastIndexOf(QLatin1Char('('));
                open > 0 && description.endsWith(QLatin1Char(')')))
                description = description.left(open).trimmed();
            const QString patterns = QString(parts[k + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
            filters << QStringLiteral("%1 (%2)").arg(description, patterns);
        }
        dlg.setNameFilters(filters);
    }
    CustomizeDialog(dlg);
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    // Must run while dlg lives: the check boxes that a derived class added are its children and
    // are destroyed with it.
    ReadBack();
    m_paths = dlg.selectedFiles();
    if (!m_paths.isEmpty())
        extRememberFileDialogFolder(m_paths.front());
    return IDOK;
}

// Adds the template's check boxes to Qt's own file dialog. This relies on the dialog being
// non-native and laid out in a grid; without the grid or the template no box is added and ReadBack
// leaves the flag alone. The order in the template matters, because ReadBack finds the boxes by
// index.
void CFileDialogExWithFullPath::CustomizeDialog(QFileDialog& dlg)
{
    auto t = CResources::LoadDialog(TemplateId());
    auto* grid = qobject_cast<QGridLayout*>(dlg.layout());
    if (!t || !grid)
        return;
    for (const ControlTemplate& c : t->controls) {
        if (c.kind != QLatin1String("AUTOCHECKBOX") && c.kind != QLatin1String("CHECKBOX"))
            continue;
        auto* box = new QCheckBox(c.text, &dlg);
        box->setProperty("zemCtrlId", c.id);
        // rowCount grows with each box, so every box gets a new row below the last, across all
        // columns.
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
        m_boxes.push_back(box);
    }
}

void CFileDialogExWithFullPath::ReadBack()
{
    if (!m_boxes.empty())
        m_bFullPath = m_boxes[0]->isChecked();
}

// The base class reads the first box and this one the second; with fewer than two boxes m_bSecond
// keeps its value.
void CFileDialogExWithFullPathMulti::ReadBack()
{
    CFileDialogExWithFullPath::ReadBack();
    if (m_boxes.size() > 1)
        m_bSecond = m_boxes[1]->isChecked();
}
