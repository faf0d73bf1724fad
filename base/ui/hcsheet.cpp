#include "base/ui/hcsheet.h"

#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "platform/core/profilestore.h"
#include "platform/ui/docview.h"

#include <QEvent>
#include <QPushButton>
#include <QSizeGrip>
#include <QTabBar>
#include <QTabWidget>

BEGIN_MESSAGE_MAP(CHCPropertySheet, CPropertySheet)
ON_COMMAND(IDHELP, OnHelpButton)
ON_MESSAGE(WM_HELPPROMPTADDR, OnHelpPromptAddr)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CHCPropertySheet::CHCPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage)
{}

CHCPropertySheet::CHCPropertySheet(const QString& caption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(caption, pParentWnd, iSelectPage)
{}

CHCPropertySheet::CHCPropertySheet(const QString& caption, CWnd* pParentWnd, UINT iSelectPage, const QPixmap& watermark,
                                   const QPixmap& header)
    : CPropertySheet(caption, pParentWnd, iSelectPage), m_bitmap(watermark.isNull() ? header : watermark)
{
    // A wizard keeps the window title it is given at creation: the caption text stays empty.
    m_strCaption.clear();
    SetWizardMode();
}

QString CHCPropertySheet::GetHelpPath()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pszHelpFilePath : QString();
}

QString CHCPropertySheet::GetMainHelpFile()
{
    return extGetAppData()->m_strMainHelpPath;
}

const DWORD* CHCPropertySheet::HelpIDs()
{
    // The sheet's own controls have no help: the platform answers so.
    static const DWORD empty[2] = {0, 0};
    return empty;
}

int CHCPropertySheet::DoModal()
{
    CAppData* app = extGetAppData();
    app->EnableAll(0);
    app->m_pModalOwner = app->m_pActiveWnd;
    int result = CPropertySheet::DoModal();
    app->m_pModalOwner = nullptr;
    app->EnableAll(1);
    return result;
}

void CHCPropertySheet::RegisterSnapControls()
{
    m_snap.m_pOwner = this;
    m_snap.Add(AFX_IDC_TAB_CONTROL, 15);
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP})
        m_snap.Add(UINT(id), 12);
}

BOOL CHCPropertySheet::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    if (QTabWidget* tabs = tabControl()) {
        // One row of tabs that scrolls; without a desktop theme the tabs are drawn flat.
        tabs->setUsesScrollButtons(true);
        tabs->tabBar()->setExpanding(false);
        if (!CThemeHelper::IsAppThemed())
            tabs->setDocumentMode(true);
    }
    if (m_bSnap)
        RegisterSnapControls();
    if (!m_strCaption.isEmpty())
        m_hWnd->setWindowTitle(m_strCaption);
    InstallSupport(this, false);
    m_menuManager.Install(this);
    return TRUE;
}

bool CHCPropertySheet::PreQtEvent(QEvent* event)
{
    // The pages follow the application's idle pass: asked for as the sheet is shown, and after
    // each command and control change of the sheet and its pages, each page change and each input.
    if (event->type() == QEvent::Show)
        AfxRequestIdleUpdate();
    return CPropertySheet::PreQtEvent(event);
}

void CHCPropertySheet::OnKickIdle()
{
    if (CPropertyPage* page = GetActivePage(); page && page->m_hWnd)
        page->SendMessage(WM_KICKIDLE, 0, 0);
}

void CHCPropertySheet::OnSize(UINT nType, int cx, int cy)
{
    if (m_bSnap && m_hWnd && nType != SIZE_MINIMIZED) {
        m_snap.OnSize(cx, cy); // the pages follow the tab control through its layout
        if (auto* grip = m_hWnd->findChild<QSizeGrip*>(QStringLiteral("sheetGrip")))
            grip->move(cx - grip->width(), cy - grip->height());
    }
    if (m_hWnd)
        m_hWnd->update();
}

void CHCPropertySheet::OnHelpButton()
{
    CPropertyPage* page = GetActivePage();
    if (!page || !page->m_hWnd)
        return;
    LRESULT context = page->SendMessage(WM_HELPHITTEST, 0, 0);
    if (!context)
        return;
    QString file = GetMainHelpFile();
    if (file.isEmpty())
        file = GetHelpPath();
    if (CWinApp* app = AfxGetApp())
        app->HtmlHelpOrWinHelp(file, HELP_CONTEXT, std::uintptr_t(context));
}

LRESULT CHCPropertySheet::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    OnKickIdle();
    return 0;
}

LRESULT CHCPropertySheet::OnHelpPromptAddr(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(&m_nHelpPromptContext);
}

// --- resizable sheet ------------------------------------------------------------------------

CHCPropertySheetSnap::CHCPropertySheetSnap(const QString& caption, CWnd* pParentWnd, UINT iSelectPage)
    : CHCPropertySheet(caption, pParentWnd, iSelectPage)
{}

void CHCPropertySheetSnap::EnableSnap2(const QString& sizeEntry)
{
    if (m_bSnapEnabled || !m_hWnd)
        return;
    m_bSnapEnabled = true;
    m_bSnap = true;
    m_strSizeEntry = sizeEntry;
    RegisterSnapControls();
    QRect r;
    GetWindowRect(r);
    m_minTrackSize = r.size();
    // Every such sheet has a sizing border: interactive resizing stops at the initial size.
    m_minClientSize = m_hWnd->size();
    m_hWnd->setMinimumSize(m_minClientSize);
    m_hWnd->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* grip = new QSizeGrip(m_hWnd);
    grip->setObjectName(QStringLiteral("sheetGrip"));
    grip->resize(16, 16);
    grip->move(m_hWnd->width() - 16, m_hWnd->height() - 16);
    grip->show();
}

void CHCPropertySheetSnap::RestoreSize()
{
    if (m_bSizeRestored || !m_hWnd)
        return;
    m_bSizeRestored = true;
    const QString stored = GetUserProfile().GetProfileString(GetSnapSection(), m_strSizeEntry);
    if (stored.isEmpty())
        return;
    const QStringList parts = stored.split(QLatin1Char(','));
    if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty())
        return;
    const int width = parts[0].toInt(), height = parts[1].toInt();
    if (width < 1 || height < 1)
        return;
    // Applied as stored: only interactive resizing is held at the minimum. The window may not
    // be held below its size, so the minimum rises with it (OnSize) up to the tracking size.
    m_hWnd->setMinimumSize(0, 0);
    // The size alone: a sheet not shown yet is placed over its owner when it is.
    m_hWnd->winId(); // the native window exists now, so the frame's size is known
    QRect r(QPoint(), QSize(width, height));
    extFitToScreen(r);
    m_hWnd->resize(r.size() - (m_hWnd->frameGeometry().size() - m_hWnd->size()));
    holdMinimum();
}

void CHCPropertySheetSnap::holdMinimum()
{
    if (!m_bSnapEnabled || !m_hWnd)
        return;
    const QSize hold = m_minClientSize.boundedTo(m_hWnd->size()).expandedTo(m_hWnd->minimumSize());
    if (hold != m_hWnd->minimumSize())
        m_hWnd->setMinimumSize(hold);
}

void CHCPropertySheetSnap::OnSize(UINT nType, int cx, int cy)
{
    CHCPropertySheet::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED)
        holdMinimum();
}

void CHCPropertySheetSnap::OnKickIdle()
{
    for (QPushButton* b : m_hWnd->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        int id = b->property("zemCtrlId").toInt();
        if (id == IDOK)
            b->setEnabled(IsOKEnabled());
        else if (id == IDCANCEL)
            b->setEnabled(true);
    }
    CHCPropertySheet::OnKickIdle();
}

void CHCPropertySheetSnap::OnDestroy()
{
    if (!m_strSizeEntry.isEmpty() && m_hWnd) {
        QRect r;
        GetWindowRect(r);
        GetUserProfile().WriteProfileString(GetSnapSection(), m_strSizeEntry,
                                            QStringLiteral("%1,%2").arg(r.width()).arg(r.height()));
    }
}
