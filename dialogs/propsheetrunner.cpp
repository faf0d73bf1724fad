/*
 * Opens a list of dialog files and runs them together in one modal sheet, turning the sheet's
 * notifications into events for each dialog's script. Documents and pages are built first as owned
 * pairs, so one file that fails to open stops the whole run before a window appears. While the
 * modal loop runs, an application-wide key filter hands key presses to the page they belong to.
 * The scriptable object only gathers settings beforehand; the calls that act on a live sheet work
 * through a pointer that is set just for the length of that loop.
 */
#include "dialogs/propsheetrunner.h"

#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/dialoglib.h"
#include "outside/cmlib/cmlib.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

// ---- the page ----

BEGIN_MESSAGE_MAP(CPropertyPageRunner, CHCPropertyPage)
ON_COMMAND(ID_DLG_PRESS_CANCEL, OnNothing)
ON_COMMAND(ID_DLG_FIRE_FNKEY, OnFireFnKey)
ON_COMMAND_RANGE(ID_DLG_POPUP_FIRST, ID_DLG_POPUP_LAST, OnPopupCommand)
ON_MESSAGE(WM_DLG_COMMIT_ITEM, OnCommitItem)
ON_COMMAND(ID_DLG_COMMIT_ITEM, OnFocusFirstGrid)
ON_MESSAGE(WM_HELP, OnHelpInfo)
ON_MESSAGE(WM_BMENU_TRACKING, OnMenuTracking)
END_MESSAGE_MAP()

CPropertyPageRunner::CPropertyPageRunner(int index) : CHCPropertyPage(kFirstPageTemplate + UINT(index)) {}

const DWORD* CPropertyPageRunner::GetHelpIDs()
{
    static const DWORD none[] = {0, 0};
    return none;
}

BOOL CPropertyPageRunner::OnInitDialog()
{
    // The base class initialises with m_bSnap off; the page's own value is put back right after.
    const bool snap = m_bSnap;
    m_bSnap = false;
    CHCPropertyPage::OnInitDialog();
    m_bSnap = snap;
    if (CAppData* app = extGetAppData())
        app->AddToWindowList(m_hWnd);
    // The units and font must be set before the items are made: CreateItemWindows gives each
    // control the font stored here.
    SetupUnitMapping(m_hWnd->font());
    int defaultId = 0;
    QWidget* first = CreateItemWindows(m_pDoc, m_hWnd, defaultId);
    // The script starts once the controls exist, so its load event can reach them. It may also
    // close the sheet, which is why m_hWnd is tested again before each later step.
    if (StartScript(m_pDoc) && m_hWnd)
        m_pDoc->DoRecalc();
    if (first && m_hWnd)
        first->setFocus(Qt::OtherFocusReason);
    return TRUE;
}

bool CPropertyPageRunner::PreTranslateKey(QKeyEvent* e)
{
    // Escape reaches no cancel button on a page: the sheet's own Cancel applies.
    if (const DWORD fnKey = FnKeyOf(e)) {
        // The key is only posted here, so the script's event runs later from the message queue and
        // not inside the key filter. Shift+F5, for example, is stored as 1 in the high word and
        // 116 in the low word.
        PostFnKey(fnKey);
        return true;
    }
    return false;
}

BOOL CPropertyPageRunner::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A non-zero lParam is the control's widget. Commands without one, such as the posted function
    // key, go straight to the message map.
    if (lParam && RouteItemCommand(wParam, lParam))
        return TRUE;
    return CHCPropertyPage::OnCommand(wParam, lParam);
}

BOOL CPropertyPageRunner::OnSetActive()
{
    m_pDoc->FireEvent(dlgOnSetActive);
    PostFocusFirstGrid();
    return CHCPropertyPage::OnSetActive();
}

BOOL CPropertyPageRunner::OnKillActive()
{
    // The script receives the variant by reference and may leave any type in it. A value that does
    // not convert to a Boolean keeps the page active, just as True does; a number such as 5
    // converts to True and so refuses too.
    COleVariant cancel;
    cancel.vt = VT_BOOL;
    cancel.boolVal = VARIANT_FALSE;
    m_pDoc->FireEvent(dlgOnKillActive, {DispRef(&cancel)});
    if (FAILED(VariantChangeType(&cancel, &cancel, 0, VT_BOOL)) || cancel.boolVal != VARIANT_FALSE)
        return FALSE;
    return CHCPropertyPage::OnKillActive();
}

BOOL CPropertyPageRunner::OnQueryCancel()
{
    // The edit in progress is committed first, so that the script's answer about closing is based
    // on the current values.
    CommitFocusedItem(m_pDoc);
    if (!AskCanClose(m_pDoc))
        return FALSE;
    return CHCPropertyPage::OnQueryCancel();
}

BOOL CPropertyPageRunner::OnApply()
{
    m_pDoc->FireEvent(dlgOnApply);
    return CHCPropertyPage::OnApply();
}

LRESULT CPropertyPageRunner::wizardMove(DISPID event)
{
    // Starts at 0, so a script that does not handle the event lets the wizard move on.
    COleVariant ret(LONG(0));
    m_pDoc->FireEvent(event, {DispRef(&ret)});
    if (FAILED(VariantChangeType(&ret, &ret, 0, VT_I4)))
        return -1;
    const LONG n = ret.lVal;
    const int pages = m_pSheet ? m_pSheet->GetPageCount() : 0;
    if (n == 0 || n == -1)
        return n;
    // A page number becomes that page's template id: 3 in a sheet of five gives 803 - 1 + 3 = 805,
    // the id buildPages gave to index 2. A number outside the range, such as 7, counts as 0 and
    // moves on.
    if (n >= 1 && n <= pages)
        return LRESULT(kFirstPageTemplate - 1 + UINT(n));
    return 0;
}

LRESULT CPropertyPageRunner::OnWizardNext()
{
    return wizardMove(dlgOnWizardNext);
}

LRESULT CPropertyPageRunner::OnWizardBack()
{
    return wizardMove(dlgOnWizardBack);
}

BOOL CPropertyPageRunner::OnWizardFinish()
{
    m_pDoc->FireEvent(dlgOnWizardFinish);
    return CHCPropertyPage::OnWizardFinish();
}

void CPropertyPageRunner::CancelSheet()
{
    if (m_pSheet)
        m_pSheet->EndDialog(IDCANCEL);
}

void CPropertyPageRunner::EndSheetAfterPending(int result)
{
    // Pumping can run handlers that destroy this page's window. The QPointer then turns null and
    // the sheet is left alone.
    QPointer<QWidget> window = m_hWnd;
    AfxPumpPostedMessages();
    if (window && m_pSheet)
        m_pSheet->EndDialog(result);
}

void CPropertyPageRunner::OnDestroy()
{
    if (CAppData* app = extGetAppData())
        app->RemoveFromWindowList(m_hWnd);
    // Stops the script engine and detaches the items, but does not free the document, which its
    // PageDescriptor still owns.
    ReleaseDocument();
    CHCPropertyPage::OnDestroy();
}

// ---- the sheet window ----

CRunPropertySheet::CRunPropertySheet(const QString& caption, CWnd* parent) : CHCPropertySheet(caption, parent)
{
    // Taken before the sheet makes itself the active window in OnInitDialog; OnDestroy puts this
    // value back.
    if (CAppData* app = extGetAppData())
        m_pPrevActive = app->m_pActiveWnd;
}

BOOL CRunPropertySheet::OnInitDialog()
{
    const BOOL result = CHCPropertySheet::OnInitDialog();
    if (CAppData* app = extGetAppData())
        app->m_pActiveWnd = this;
    return result;
}

void CRunPropertySheet::OnDestroy()
{
    if (CAppData* app = extGetAppData()) {
        app->m_pActiveWnd = m_pPrevActive;
        app->m_pModalOwner = m_pPrevActive;
    }
    CHCPropertySheet::OnDestroy();
}

namespace {

// Members are destroyed in reverse order, so the page goes before the document it points to. The
// document is let go through ExternalRelease, not delete.
struct PageDescriptor {
    std::unique_ptr<CDialogDoc, void (*)(CDialogDoc*)> doc{nullptr, [](CDialogDoc* d) { d->ExternalRelease(); }};
    std::unique_ptr<CPropertyPageRunner> page;
};

// Opens each file into a page; false (and nothing kept) when one fails.
bool buildPages(const QStringList& files, CCmdTarget* parent, std::vector<PageDescriptor>& pages)
{
    for (int i = 0; i < files.size(); ++i) {
        PageDescriptor d;
        d.doc.reset(new CDialogDoc);
        if (!d.doc->OnOpenDocument(files[i])) {
            pages.clear();
            return false;
        }
        d.doc->SetPathName(files[i], TRUE);
        d.doc->m_pParent = parent;
        d.page = std::make_unique<CPropertyPageRunner>(i);
        // Page and document point to each other with plain pointers. They stay valid when the
        // vector moves its descriptors, since only the owning pointers move and not the objects.
        d.page->m_pDoc = d.doc.get();
        d.doc->m_pPageRunner = d.page.get();
        DialogTemplate t = CDialogRunSite::DocumentTemplate(*d.doc);
        // Must equal the id passed to the page's constructor, because wizardMove computes jump
        // targets from the same numbering.
        t.id = kFirstPageTemplate + UINT(i);
        t.caption = d.doc->m_strCaption;
        d.page->InitModalIndirect(t);
        pages.push_back(std::move(d));
    }
    return true;
}

// The caller owns the pages and must keep them until this returns; the sheet is local and so is
// gone before them.
int runPages(std::vector<PageDescriptor>& pages, const QString& caption, CWnd* parent, bool wizard, bool hideApply,
             CRunPropertySheet** running)
{
    CRunPropertySheet sheet(caption, parent);
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
    if (hideApply)
        sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    for (PageDescriptor& d : pages)
        sheet.AddPage(d.page.get());
    if (wizard)
        sheet.SetWizardMode();
    // The filter sees key presses of the whole application, so the target decides the page. A
    // popup menu is a window of its own, which isAncestorOf does not look beyond; F1 in one is
    // therefore tried separately through HelpKeyInPopup.
    const QPointer<QObject> keys = MakeDialogKeyFilter([&pages](QWidget* target, QKeyEvent* e) {
        for (PageDescriptor& d : pages) {
            if (d.page->m_hWnd && d.page->m_hWnd->isAncestorOf(target))
                return d.page->PreTranslateKey(e);
            if (d.page->m_hWnd && d.page->HelpKeyInPopup(target, e))
                return true;
        }
        return false;
    });
    if (running)
        *running = &sheet;
    const int result = sheet.DoModal();
    if (running)
        *running = nullptr;
    // The filter's handler refers to the pages, so it must be gone before they are. If the filter
    // was already destroyed, the QPointer is null and the delete does nothing.
    delete keys.data();
    // The page windows go with the sheet; the pages and documents after them.
    for (PageDescriptor& d : pages)
        d.doc->m_pPageRunner = nullptr;
    return result;
}

} // namespace

void RunDialogPropertySheet(const QStringList& paths, const QString& caption, CWnd* parent)
{
    std::vector<PageDescriptor> pages;
    if (!buildPages(paths, nullptr, pages))
        return;
    runPages(pages, caption, parent, false, false, nullptr);
}

// ---- the script's object ----

CDlgPropertySheet::CDlgPropertySheet()
{
    EnableAutomation();
}

CDlgPropertySheet::~CDlgPropertySheet()
{
    if (m_pMap)
        m_pMap->Release();
}

void CDlgPropertySheet::OnFinalRelease()
{
    if (m_pMap) {
        m_pMap->Release();
        // Cleared because the destructor releases a map that is still set, and it must not be
        // released twice.
        m_pMap = nullptr;
    }
    CCmdTarget::OnFinalRelease();
}

HRESULT CDlgPropertySheet::GetTypeLib(LCID, ITypeLib** lib)
{
    return GetDialogTypeLib(lib);
}

const DispatchMap& CDlgPropertySheet::dispatchMap()
{
    // Built on the first call and shared by all objects of the class. The ids 1 to 10 are each
    // used once, so a new member needs another number.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgPropertySheet"), IID_IDlgPropertySheet);
        using S = CDlgPropertySheet;
        DispatchMapBuilder<S>(m)
            .method(u"DoModal", 1, &S::DoModal)
            .property(u"Caption", 2, &S::GetCaption, &S::SetCaption)
            .method(u"AddPage", 3, &S::AddPage, {u"FileName"})
            .property(u"WizardMode", 4, &S::GetWizardMode, &S::SetWizardMode)
            .method(u"SetWizardButtons", 5, &S::SetWizardButtons, {u"Flags"})
            .method(u"SetFinishText", 6, &S::SetFinishText, {u"Text"})
            .readOnly(u"Map", 7, &S::GetMap)
            .method(u"HideApply", 8, &S::HideApply)
            .method(u"ActivatePage", 9, &S::ActivatePage, {u"Page"})
            .method(u"CancelToClose", 10, &S::CancelToClose);
        return m;
    }();
    return map;
}

LONG CDlgPropertySheet::DoModal()
{
    // Without pages nothing is shown and the script gets IDCANCEL; a page that fails to open gives
    // 0 instead.
    if (m_arrFiles.isEmpty())
        return IDCANCEL;
    std::vector<PageDescriptor> pages;
    if (!buildPages(m_arrFiles, this, pages))
        return 0;
    // The files are opened afresh on each run, while the map lives on with this object. Wizard
    // mode and the Apply setting are passed by value, so changing them during a run affects only
    // the next one.
    return runPages(pages, m_strCaption, nullptr, m_bWizardMode, m_bHideApply, &m_pRunningSheet);
}

bool CDlgPropertySheet::AddPage(const QString& fileName)
{
    // Checked before the name is resolved, so a seventeenth call throws even for a file that does
    // not exist. The file itself is not opened until DoModal.
    if (m_arrFiles.size() >= kMaxSheetPages)
        ThrowDialogError(DLG_E_TOO_MANY_PAGES);
    QString full;
    if (!CRedirect().GetFullName(fileName, full, true))
        return false;
    m_arrFiles.push_back(full);
    return true;
}

void CDlgPropertySheet::requireRunning() const
{
    // Callers use m_pRunningSheet directly after this check, so it has to come first in each of
    // them.
    if (!m_pRunningSheet)
        ThrowDialogError(DLG_E_SHEET_NOT_RUNNING);
}

void CDlgPropertySheet::SetWizardButtons(LONG flags)
{
    requireRunning();
    // Only the low four bits reach the sheet: 0x13 becomes 0x3.
    m_pRunningSheet->SetWizardButtons(DWORD(flags) & 0xF);
}

void CDlgPropertySheet::SetFinishText(const QString& text)
{
    requireRunning();
    m_pRunningSheet->SetFinishText(text);
}

IDispatch* CDlgPropertySheet::GetMap()
{
    // Made on first use and kept, so later calls return the same map. The caller gets a reference
    // of its own, or null if the map could not be created.
    if (!m_pMap)
        m_pMap = mcmCreateMapObject();
    if (m_pMap)
        m_pMap->AddRef();
    return m_pMap;
}

void CDlgPropertySheet::ActivatePage(LONG page)
{
    requireRunning();
    if (page < 1 || page > m_pRunningSheet->GetPageCount())
        ThrowDialogError(DLG_E_INVALID_VALUE);
    // Scripts count pages from 1 and the sheet from 0, so page 1 becomes index 0.
    m_pRunningSheet->SetActivePage(int(page - 1));
}

void CDlgPropertySheet::CancelToClose()
{
    requireRunning();
    m_pRunningSheet->CancelToClose();
}
