/*
 * Implements the document that stands for the open database. Opening runs through openSteps, where
 * the rights and access list must be loaded before the masks, menu and buttons that depend on
 * them; OnWorkareaLoaded then runs the module and fires the load events. The work period in
 * m_period is changed by menu commands, which end in periodChanged so that open lists are read
 * again. Closing fires its event while the data is still there, then releases caches and the data
 * source. Other windows get objects and texts through the two request handlers.
 */
#include "program/shell/workarea.h"

#include "base/addins/addinsmanager.h"
#include "base/foundation/messages.h"
#include "base/foundation/utilities.h"
#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "base/web/httpserver.h"
#include "data/access/acl.h"
#include "data/access/menuactions.h"
#include "data/access/rights.h"
#include "data/reference/agents.h"
#include "data/session/bookcaches.h"
#include "data/session/datasource.h"
#include "outside/cmlib/cmlib.h"
#include "outside/forms/formmanager.h"
#include "platform/com/connpoint.h"
#include "platform/com/typeinfo.h"
#include "platform/core/contexthook.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"
#include "program/shell/mainapp.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/elementkinds.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workareaperiod.h"
#include "base/scripteditor/vbeditids.h"

#include <QComboBox>
#include <QDate>
#include <QMenu>

namespace {

// Option bits of the application state.
constexpr DWORD kOptNoClosePrompt = 0x10; // bit 4
constexpr DWORD kOptHideHelpPanel = 0x200000; // bit 21
constexpr DWORD kOptPooled = 0x20000000; // bit 29

// Message 0x4A1's kind for a new period object.
constexpr long kPeriodObjectKind = 12;

// The rights are asked of the database element as a whole, with `group` choosing the set of flags:
// 1 feeds m_items, 3 feeds m_tabs, and 4 covers the designer and the actions button.
bool granted(long group, DWORD flag)
{
    return extAclIsItemFlagSimple(etDatabase, group, ACL_COMMON_FLAGS(flag));
}

// Adds the actions from `next` on whose level is `depth` to the menu, an action one level deeper
// turning the item before it into a pop-up; stops at a lower level. False for any other jump.
bool fillActionLevel(const std::vector<CWorkArea::CAction>& actions, QMenu* menu, long depth, size_t& next)
{
    // The item that a deeper level would turn into a pop-up. It is null at the start, after a
    // separator and after a finished pop-up, so a deeper action there is refused. Levels 0, 1, 1,
    // 0 give a pop-up with two entries followed by a plain item; levels 0, 2 fail.
    QAction* last = nullptr;
    while (next < actions.size()) {
        const CWorkArea::CAction& action = actions[next];
        if (action.level == depth) {
            if (action.text == QLatin1String("-")) {
                menu->addSeparator();
                last = nullptr;
            } else {
                // A caret in the stored text separates the shortcut: QMenu shows what follows a
                // tab in the shortcut column.
                QString text = action.text.isEmpty() ? QStringLiteral(" ") : action.text;
                last = menu->addAction(text.replace(QLatin1Char('^'), QLatin1Char('\t')));
                // The id carries the action's index in the whole list, separators and pop-ups
                // included, so OnMenuAction can get it back by subtraction. Actions past the end
                // of the id range are shown without an id.
                if (next <= ID_MENU_ACTION_LAST - ID_MENU_ACTION_FIRST)
                    last->setData(UINT(ID_MENU_ACTION_FIRST + next));
            }
            ++next;
        } else if (action.level == depth + 1 && last) {
            // The order matters: the item supplies the title and the insertion place, so it can be
            // removed and deleted only afterwards. Its command id goes with it, so a pop-up's own
            // action cannot be chosen.
            auto* sub = new QMenu(last->text(), menu);
            menu->insertMenu(last, sub);
            menu->removeAction(last);
            delete last;
            last = nullptr;
            // `next` is shared by reference: the nested call moves it past the entries it used,
            // and this loop goes on from there.
            if (!fillActionLevel(actions, sub, depth + 1, next))
                return false;
        } else if (action.level < depth) {
            return true;
        } else {
            return false;
        }
    }
    return true;
}

QString periodMenuDate()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

CWorkArea* extGetWorkArea()
{
    return ContextWindow<CWorkArea>::Get();
}

// ID_BROWSE_PERIOD shares OnUpdatePeriod with the range of periods, which is why that handler
// tests the id.
BEGIN_MESSAGE_MAP(CWorkArea, CScriptDocument)
ON_COMMAND_RANGE(ID_PERIOD_FIRST, ID_PERIOD_LAST, OnPeriodCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_PERIOD_FIRST, ID_PERIOD_LAST, OnUpdatePeriod)
ON_COMMAND(ID_BROWSE_PERIOD, OnBrowsePeriod)
ON_UPDATE_COMMAND_UI(ID_BROWSE_PERIOD, OnUpdatePeriod)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_PERIOD, OnUpdateIndicatorPeriod)
ON_COMMAND(ID_WORKAREA_LOADED, OnLoadedCommand)
ON_COMMAND(ID_WORKAREA_LOADED_KEEP, OnLoadedCommand)
ON_COMMAND_RANGE(ID_MENU_ACTION_FIRST, ID_MENU_ACTION_LAST, OnMenuAction)
ON_COMMAND(ID_VBEDIT_OWNER, OnReconnect)
ON_COMMAND(ID_VBEDIT_MODULE_SAVED, OnReconnect)
END_MESSAGE_MAP()

CWorkArea::CWorkArea()
{
    m_named.Set(this);
    extGetAppData()->m_pWorkArea = this;
    EnableAutomation();
    EnableConnections();
    AddConnectionPoint(IID_IWorkareaEvents);
    m_pMap = mcmCreateMapObject();
}

CWorkArea::~CWorkArea()
{
    // OnCloseDocument stops the server only if it finds something open, so this covers a document
    // destroyed by another route.
    CHttpServer::Stop();
    if (m_pMap)
        m_pMap->Release();
    // The application's pointer is reset only when Forget() returns true; it is not cleared
    // unconditionally.
    if (m_named.Forget())
        extGetAppData()->m_pWorkArea = nullptr;
}

CWorkArea::ModuleLookup& CWorkArea::WorkareaModuleHook()
{
    return zemHook<CWorkArea, ModuleLookup>();
}

CWorkArea::ConfigUpdates& CWorkArea::ConfigUpdatesHook()
{
    return zemHook<CWorkArea, ConfigUpdates>();
}

void CWorkArea::GetGUID(GuidType kind, GUID& guid)
{
    // A kind other than the first two gets the event interface's id.
    guid = kind == guidDispatch ? IID_IWorkarea : kind == guidClass ? CLSID_Workarea : IID_IWorkareaEvents;
}

void CWorkArea::FillMembersList(QComboBox* combo)
{
    // The cast to CCmdTarget comes before the conversion to an integer, because a base class
    // pointer may differ from `this`. Whoever reads the item must convert it back to CCmdTarget*,
    // not to CWorkArea*.
    if (combo)
        combo->addItem(GetTopLevelName(), QVariant::fromValue(quintptr(static_cast<CCmdTarget*>(this))));
}

BOOL CWorkArea::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

bool CWorkArea::IsDatabaseOpen() const
{
    return m_bOpen && extGetIDataSource()->IsOpen();
}

BOOL CWorkArea::OnOpenDocument(const QString& path)
{
    if (openSteps(path))
        return TRUE;
    return FALSE;
}

// The steps depend on their order. A failure before the data source is open returns directly;
// later ones go through `fail`, which closes it again.
bool CWorkArea::openSteps(const QString& path)
{
    CIDataSource* ds = extGetIDataSource();
    CMainFrame* frame = extGetMainFrame();
    CMainApp* app = extGetMainApp();
    // Logon is asked for only when the window is to be shown; otherwise the opening goes straight
    // to the data source.
    if (m_bShowOnOpen && frame) {
        frame->RestorePlacementAndShow();
        if (!CIDataSource::Logon())
            return false;
        frame->ShowProjectButton();
    }
    if (!ds->Open(path)) {
        if (app)
            app->m_bOpenFailed = true;
        return false;
    }
    // An administration add-in serves administrators: anyone else is told (unless the machine's
    // settings keep quiet about it), and the add-in stays off for the rest of the run.
    if (CAddInsManager::IsAdminPresent() && !extIsAdminMode()) {
        if (extGetExtensionDWordKey(QStringLiteral("LockAdminMsg")) == 0)
            AfxMessageBox(CResources::LoadString(IDS_NOT_ADMIN), MB_OK | MB_ICONINFORMATION, IDS_NOT_ADMIN);
        CAddInsManager::ForgetAdmin();
    }
    const auto fail = [ds] {
        ds->Close();
        return false;
    };
    if (!ds->LoadUserRights())
        return fail();
    ds->ClearACL();
    if (!ds->LoadACL())
        return fail();
    CAppData* state = extGetAppData();
    state->SetMyCompanyID(ds->SysParams.MyCompany);
    // Right 1 being disabled ends the opening, while right 2 being disabled only sets a mode bit
    // and lets it go on.
    if (extIsRightForUserDisabled(1, true))
        return fail();
    if (extIsRightForUserDisabled(2, false))
        state->m_dwMode |= 1;
    // Design mode can only be taken away here: a user who has the flag keeps the setting as it
    // was, on or off.
    if (!granted(4, 0x2))
        state->m_bDesignMode = false;
    if (state->m_bDesignMode)
        CFormManager::EnableDesigner();
    else
        CFormManager::DisableDesigner();
    // Must come before ShowActionsButton, which depends on whether m_actions is empty.
    loadMenuActions();
    if (frame) {
        frame->ShowProjectButton();
        frame->ShowActionsButton(granted(4, 0x20) && (!m_actions.empty() || CAddInsManager::HasActionsMenu()));
    }
    loadMasks();
    CRedirect::Reset();
    CRedirect::SetDataPath(path);
    // Used when the system parameters name no company: the first of the user's own companies takes
    // its place.
    if (state->m_nMyCompanyID == 0)
        state->SetMyCompanyID(SHORT_AGENT_INFO::DB_GetFirstMyCompanyID());
    // An empty hook is allowed and skipped. When set, it runs with the rights, masks and company
    // already in place, but before the period is loaded.
    if (const ConfigUpdates& update = ConfigUpdatesHook())
        update();
    m_period.LoadFromRegistry();
    if (m_bShowOnOpen && app) {
        ExternalAddRef(); // outlives the automation client that asked for it
        SetPathName(path);
        app->FinishDatabaseOpen();
    }
    // No step from here on can fail, so a refused opening never gets as far as starting the
    // server.
    CHttpServer::Start();
    if (app && app->m_bPooledConnections)
        ds->SetConnectionPool();
    return true;
}

void CWorkArea::loadMasks()
{
    // Starts with everything allowed and clears the bits not granted, so bits outside the two
    // lists stay set. If only 0x4 is refused in group 3, m_tabs is kAllBits without 0x4. No right
    // narrows m_panels here; OnWorkareaLoaded may clear a bit of it.
    m_panels = m_items = m_tabs = kAllBits;
    for (DWORD mask : {0x1u, 0x2u, 0x4u, 0x8u, 0x10u, 0x20u, 0x40u})
        if (!granted(1, mask))
            m_items &= ~mask;
    for (DWORD mask : {0x1u, 0x2u, 0x4u, 0x8u})
        if (!granted(3, mask))
            m_tabs &= ~mask;
}

void CWorkArea::loadMenuActions()
{
    // Rows arrive through OnRow, so `into` must be set before QueryAll. Their order is kept
    // because it carries meaning: fillActionLevel reads the nesting from it, and the command ids
    // are positions in this list.
    struct Query : DBC_MENU_ACTIONS {
        std::vector<CAction>* into = nullptr;
        void OnRow(MENU_ACTION_INFO& a) override { into->push_back({a.Caption, a.Action, a.Level}); }
    } query;
    m_actions.clear();
    query.into = &m_actions;
    query.QueryAll();
}

void CWorkArea::OnWorkareaLoaded()
{
    // The module runs before the events below are fired, so its code can already be in place to
    // handle them. With no hook, no module or no text, the events are fired all the same.
    if (const ModuleLookup& lookup = WorkareaModuleHook()) {
        const QString module = lookup();
        QString text;
        if (!module.isEmpty() && LoadCodeFile(module, text) && !text.isEmpty() && SUCCEEDED(CreateEngine()))
            RunScript(text, module);
    }
    // Done after loadMasks, which would set the bit again, and before FireQueryUI, so handlers
    // find the reduced mask.
    if (extGetAppData()->m_dwOptions & kOptHideHelpPanel)
        m_panels &= ~DWORD(0x10);
    FireQueryUI();
    if (CMainFrame* frame = extGetMainFrame())
        frame->UpdateCompanyLink();
    FireOnLoad();
}

void CWorkArea::OnReconnect()
{
    if (AfxMessageBox(IDS_RECONNECT, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    CMainFrame* frame = extGetMainFrame();
    if (!frame)
        return;
    // Closed without its own question (the user has just answered one), then the most recent
    // book, this one, opened again.
    CAppData* state = extGetAppData();
    // Only this one bit is saved and put back, so other options changed during the close survive.
    // If it was already set, `saved` is 0x10 and it stays set; otherwise `saved` is 0 and it is
    // cleared. SendMessage returns after the close has been handled, so the bit holds throughout.
    const DWORD saved = state->m_dwOptions & kOptNoClosePrompt;
    state->m_dwOptions |= kOptNoClosePrompt;
    frame->SendMessage(WM_COMMAND, ID_CLOSE_DATABASE);
    state->m_dwOptions = (state->m_dwOptions & ~kOptNoClosePrompt) | saved;
    // Closing may have destroyed this document, so it is looked up again and no member is used
    // from here on.
    CWorkArea* area = extGetWorkArea();
    if (area && area->IsDatabaseOpen())
        return; // something refused to close
    frame->SendMessage(WM_COMMAND, ID_FILE_MRU_FIRST);
}

bool CWorkArea::SaveModified()
{
    // The close goes ahead without a question when nothing is open or when either the option bit,
    // which OnReconnect sets for a while, or this document's own flag turns the question off.
    if (!m_bOpen || !extGetIDataSource()->IsOpen() || (extGetAppData()->m_dwOptions & kOptNoClosePrompt)
        || m_bNoClosePrompt)
        return true;
    const QString text = CResources::LoadString(IDS_CLOSE_DATABASE).arg(GetTitle());
    // The second button is the default, so pressing Enter at once cancels the close.
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, IDS_CLOSE_DATABASE) == IDOK;
}

void CWorkArea::ReleaseCaches()
{
    // The script timer stops first, so that it does not fire while the caches are being released.
    if (CMainFrame* frame = extGetMainFrame())
        frame->SetScriptTimer(0);
    ReleaseBookCaches();
    m_reportHash.RemoveAll();
    CAppData* state = extGetAppData();
    // Reset before UpdateCompanyLink, so the frame refreshes its link with the company already
    // cleared.
    state->SetMyCompanyID(0);
    if (CMainFrame* frame = extGetMainFrame())
        frame->UpdateCompanyLink();
}

void CWorkArea::DeleteContents()
{
    // Views are told before the data source closes, so they can let go of its data. Unlike
    // OnCloseDocument, this fires no event and does not save the period.
    UpdateAllViews(nullptr, HINT_DATABASE_CLOSED);
    extGetIDataSource()->Close();
    m_panels = m_items = m_tabs = kAllBits;
    ReleaseCaches();
}

void CWorkArea::OnCloseDocument()
{
    if (m_bOpen || extGetIDataSource()->IsOpen()) {
        // Fired first, while the data source, caches and period are still intact for the handlers.
        FireBeforeClose();
        CHttpServer::Stop();
        m_period.SaveToRegistry();
        UpdateAllViews(nullptr, HINT_DATABASE_CLOSED);
        ReleaseCaches();
        m_actions.clear();
        if (extGetIDataSource()->IsOpen())
            extGetIDataSource()->Close();
        extGetIDataSource()->SysParams.Clear();
        extGetAppData()->m_properties.clear();
        extGetAppData()->BroadcastMessage(WM_ZEM_DOCSCHANGED, DOCS_ALL, 0);
        // Cleared before the base class call, which comes last because closing a document in MFC
        // can delete it.
        m_bOpen = false;
    }
    CScriptDocument::OnCloseDocument();
}

void CWorkArea::SetTitle(const QString& title)
{
    QString t = title;
    // A caret stands for a quotation mark in the incoming title. The extension goes with its dot,
    // so "Book.udl" becomes "Book".
    t.replace(QLatin1Char('^'), QLatin1Char('"'));
    if (t.right(3).compare(QLatin1String("udl"), Qt::CaseInsensitive) == 0)
        t.chop(4);
    CDocument::SetTitle(t);
}

const std::vector<ACCEL>* CWorkArea::GetDefaultAccelerator()
{
    // The keyboard tables come from the process's own resources and never change.
    static const std::vector<ACCEL> web = CResources::LoadAccelerators(IDR_WEBINTERFACE);
    static const std::vector<ACCEL> work = CResources::LoadAccelerators(IDR_WORKAREA);
    // The web layout has its table even with no database open; the other layouts get one only
    // while m_bOpen is set. The result points to static data and is not the caller's to free.
    CMainFrame* frame = extGetMainFrame();
    if (frame && frame->GetLayoutMode() == CMainFrame::LayoutWeb)
        return &web;
    return m_bOpen ? &work : nullptr;
}

// ---- work period ---------------------------------------------------------------------------

void CWorkArea::SetWorkPeriod(UINT id)
{
    // The index comes from the id's place in its block: ID_PERIOD_FIRST gives month 1, and the
    // first id after ID_PERIOD_MONTH_LAST gives quarter 1. For a month id the quarter value is
    // meaningless and goes unused. Halves count from ID_PERIOD_NOW in the same way, so renumbering
    // the ids changes the periods. An id matching no branch leaves the period alone.
    const int month = int(id - ID_PERIOD_FIRST) + 1;
    const int quarter = int(id - ID_PERIOD_MONTH_LAST);
    if (id <= ID_PERIOD_MONTH_LAST)
        m_period.SetMonthDisp(month);
    else if (id <= ID_PERIOD_QUARTER_LAST)
        m_period.SetQuartDisp(quarter);
    else if (id == ID_PERIOD_YEAR)
        m_period.SetYear();
    else if (id == ID_PERIOD_NOW)
        m_period.SetNow();
    else if (id == ID_PERIOD_HALF_FIRST || id == ID_PERIOD_HALF_LAST)
        m_period.SetHalfDisp(int(id - ID_PERIOD_NOW));
    else if (id == ID_PERIOD_NINE_MONTHS)
        m_period.SetNineMonthDisp();
    else if (id == ID_PERIOD_ALL_DATA)
        m_period.SetAllDataDisp();
    else if (id == ID_PERIOD_LAST_30 || id == ID_PERIOD_LAST_60)
        m_period.SetLast(id == ID_PERIOD_LAST_30 ? 30 : 60);
}

bool CWorkArea::IsWorkPeriodChecked(UINT id) const
{
    // Mirrors the arithmetic of SetWorkPeriod, and the two must change together or the wrong item
    // is marked. A period of the Last kind with a day count other than 30 or 60 marks neither
    // item.
    const CPeriod& p = m_period;
    if (id <= ID_PERIOD_MONTH_LAST)
        return p.GetKind() == CPeriod::Month && p.GetIndex() == int(id - ID_PERIOD_FIRST) + 1;
    if (id <= ID_PERIOD_QUARTER_LAST)
        return p.GetKind() == CPeriod::Quarter && p.GetIndex() == int(id - ID_PERIOD_MONTH_LAST);
    switch (id) {
    case ID_PERIOD_YEAR: return p.GetKind() == CPeriod::Year;
    case ID_PERIOD_NOW: return p.IsNow();
    case ID_PERIOD_HALF_FIRST:
    case ID_PERIOD_HALF_LAST: return p.GetKind() == CPeriod::Half && p.GetIndex() == int(id - ID_PERIOD_NOW);
    case ID_PERIOD_NINE_MONTHS: return p.GetKind() == CPeriod::NineMonths;
    case ID_PERIOD_ALL_DATA: return p.GetKind() == CPeriod::AllData;
    case ID_PERIOD_LAST_30: return p.GetKind() == CPeriod::Last && p.GetDays() == 30;
    case ID_PERIOD_LAST_60: return p.GetKind() == CPeriod::Last && p.GetDays() == 60;
    default: return false;
    }
}

QString CWorkArea::WorkPeriodItemText(UINT id) const
{
    // The placeholders are replaced as plain text, not by printf formatting, so the resource
    // strings must contain exactly "%d" and "%s". Other ids return an empty string, which tells
    // OnUpdatePeriod to keep the item's text.
    if (id == ID_PERIOD_YEAR)
        return CResources::LoadString(IDS_YEAR_ITEM).replace(QLatin1String("%d"), QString::number(m_period.GetYear()));
    if (id == ID_PERIOD_NOW)
        return CResources::LoadString(IDS_TODAY_ITEM).replace(QLatin1String("%s"), periodMenuDate());
    return QString();
}

void CWorkArea::OnPeriodCommand(UINT id)
{
    // The menu items are disabled without a database, but a command sent directly would still
    // arrive here.
    if (!IsDatabaseOpen())
        return;
    SetWorkPeriod(id);
    periodChanged();
}

void CWorkArea::OnBrowsePeriod()
{
    if (!IsDatabaseOpen())
        return;
    CMainFrame* frame = extGetMainFrame();
    // Browse edits m_period itself; the lists are read again only if it returns true.
    if (m_period.Browse(frame ? frame->widget() : nullptr))
        periodChanged();
}

void CWorkArea::periodChanged()
{
    // This only warns: a locked period stays selected, and the lists are read again either way.
    CheckAllowedPeriod();
    // The open journal and document lists show the work period's documents: they are read anew
    // at once, as after any change of the documents.
    if (CAppData* app = extGetAppData())
        app->BroadcastMessage(WM_ZEM_DOCSCHANGED, DOCS_REREAD, 0);
}

void CWorkArea::OnUpdatePeriod(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsDatabaseOpen());
    // The browse item is neither a radio choice nor a changing text, so being enabled is all it
    // needs.
    if (pCmdUI->m_nID == ID_BROWSE_PERIOD)
        return;
    pCmdUI->SetRadio(IsDatabaseOpen() && IsWorkPeriodChecked(pCmdUI->m_nID));
    const QString text = WorkPeriodItemText(pCmdUI->m_nID);
    if (!text.isEmpty())
        pCmdUI->SetText(text);
}

void CWorkArea::OnUpdateIndicatorPeriod(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(m_bOpen ? m_period.GetBarTitle() : CResources::LoadString(ID_INDICATOR_PERIOD));
}

void CWorkArea::CheckAllowedPeriod()
{
    const CDBSysParams& sys = extGetIDataSource()->SysParams;
    // A date of zero counts as no limit, the same as an invalid one.
    const auto isSet = [](const COleDateTime& d) { return d.GetStatus() == COleDateTime::valid && d.m_dt != 0; };
    const double first = m_period.GetStartOf().m_dt, last = m_period.GetEndOf().m_dt;
    const bool hasStart = isSet(sys.StartDate), hasEnd = isSet(sys.EndDate);
    bool locked = false;
    // With both limits, the period is locked only if it lies wholly outside them. For limits of 1
    // and 31 March, 15 February to 15 March overlaps and passes, while April starts after the end
    // and is reported.
    if (hasStart && hasEnd)
        locked = last < sys.StartDate.m_dt || first > sys.EndDate.m_dt;
    else if (hasStart)
        locked = last <= sys.StartDate.m_dt;
    else if (hasEnd)
        locked = first > sys.EndDate.m_dt;
    if (locked)
        AfxMessageBox(IDS_PERIOD_LOCKED, MB_OK | MB_ICONERROR);
}

// ---- element requests -----------------------------------------------------------------------

LRESULT CWorkArea::GetObjectRequest(WPARAM wParam, LPARAM lParam)
{
    // The answer is an interface pointer carried as an LRESULT, with 0 for a request that is not
    // understood or names no element.
    const auto* request = reinterpret_cast<const CObjectRequest*>(lParam);
    if (wParam != GETOBJECT_REQUEST || !request)
        return 0;
    switch (request->kind) {
    case etFolder:
    case etAccount:
    case etAgent:
    case etEntity:
    case etBinder:
        if (request->id == 0)
            return 0;
        return reinterpret_cast<LRESULT>(CElementRegistry::GetDisp(request->kind, request->id));
    // Passing true adds a reference for the caller. The new period object below passes false,
    // because the reference it was created with is handed over instead.
    case etDatabase: return reinterpret_cast<LRESULT>(GetIDispatch(true));
    case kPeriodObjectKind:
        // A period object of its own, starting as a copy of the work period.
        return reinterpret_cast<LRESULT>((new CWorkPeriodDisp(&m_period))->GetIDispatch(false));
    default: return 0;
    }
}

LRESULT CWorkArea::GetTextRequest(WPARAM wParam, LPARAM lParam)
{
    auto* request = reinterpret_cast<CMainWndRequest*>(lParam);
    // Returns 1 when the text has been filled in, even with an empty one, and 0 when the request
    // cannot be answered.
    if (!request)
        return 0;
    // Tested before the kind, so requests for the database path or the user name also need a
    // nonzero id to get their text.
    if (request->id == 0) {
        request->text.clear();
        return 1;
    }
    const long kind = long(wParam);
    switch (kind) {
    case etFolder:
    case etAgent:
    case etEntity:
    case etMisc:
    case etBinder:
    case etTemplate: {
        CNode* node = CElementRegistry::GetNode(request->id, kind);
        request->text = node->m_name;
        return 1;
    }
    case etAccount: {
        CNode* node = CElementRegistry::GetNode(request->id, kind);
        // Accounts answer with their label, where the kinds above give the plain name.
        request->text = node->GetLabel();
        return 1;
    }
    case etDatabase: request->text = GetPathName(); return 1;
    case MAIN_REQUEST_OWN_COMPANY: {
        CNode* node = CElementRegistry::GetNode(request->id, etAgent);
        // A company whose node is missing gives an empty text, but the request still counts as
        // answered.
        request->text = node->IsMissing() ? QString() : node->m_name;
        return 1;
    }
    case MAIN_REQUEST_USER_NAME: {
        if (!extGetIDataSource()->IsOpen())
            return 0;
        const QString user = extGetIDataSource()->UserName;
        request->text = user.isEmpty() ? QStringLiteral("admin") : user;
        return 1;
    }
    default: {
        // Kinds not handled above go to the function found for them, the only place where the
        // request's `word` is used; no function means no answer.
        const auto name = AreaReferenceName(kind);
        if (!name)
            return 0;
        request->text = name(request->id, request->word);
        return 1;
    }
    }
}

// ---- user menu actions ----------------------------------------------------------------------

int CWorkArea::FillActionsMenu(QMenu* menu)
{
    if (m_actions.empty() || !menu)
        return 0;
    size_t next = 0;
    // A level below 0 makes the filling stop early yet return true, so leftover actions are
    // checked for as well. On either error the whole menu is emptied rather than left half built.
    if (!fillActionLevel(m_actions, menu, 0, next) || next < m_actions.size()) {
        menu->clear();
        AfxMessageBox(CResources::LoadString(IDS_MENU_ERROR), MB_OK | MB_ICONERROR, IDS_MENU_ERROR);
        return 0;
    }
    // Counts the stored actions, so separators and pop-up titles are included.
    return int(m_actions.size());
}

// An action names a form, sheet, dialog or module file: it opens in its library.
void CWorkArea::OnMenuAction(UINT id)
{
    // The subtraction is unsigned, so an id below the range would become a huge number and fail
    // the bounds test. That test also covers a list that has been cleared or has shrunk since the
    // menu was filled.
    const size_t n = id - ID_MENU_ACTION_FIRST;
    if (n >= m_actions.size() || m_actions[n].action.isEmpty())
        return;
    if (CMainApp* app = extGetMainApp())
        app->OpenFileByExtension(m_actions[n].action);
}
