/*
 * Keeps the application state that the whole process shares and lends it to other layers. The
 * constructor registers the object as the source of format patterns and fills the script host
 * hooks; the destructor takes both back. InitInstance reads the options from the user profile and
 * ExitInstance writes them out, while fonts, image lists, cursors and the report sign are fetched
 * on first use and kept. For the Windows menu, OnUpdateWindowsMenu records the window behind each
 * item, and DoMenuCommand looks the picked item up there.
 */
#include "base/ui/appdata.h"

#include "base/foundation/messages.h"
#include "base/ui/lookfeel.h"

#include "base/foundation/utilities.h"
#include "base/script/scriptdebugger.h"
#include "base/script/scripthost.h"
#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "platform/ui/docview.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QPointer>

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kProgramSuffix = QStringLiteral("- Земвик 7.4");

COLORREF toColorRef(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

COLORREF paletteColour(QPalette::ColorRole role)
{
    return toColorRef(QApplication::palette().color(role));
}

// A missing entry and a stored 0 both read as 0 and give the default code.
CCrcPattern patternFromProfile(const QString& entry)
{
    int code = GetUserProfile().GetProfileInt(kOptions, entry, 0);
    return CCrcPattern(code == 0 ? CCrcPattern::DefaultCode : DWORD(code));
}

// The frame that a menu belongs to, for the items the Windows menu adds.
HWND frameOfMenu(QObject* o)
{
    // A menu is a widget too, so menus are stepped over; otherwise a popup would answer with its
    // own window. The climb stops at the first other widget.
    for (; o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o); w && !qobject_cast<QMenu*>(w))
            return w->window();
    return nullptr;
}

} // namespace

CAppData::CAppData() : m_crText(0), m_crBorder(0)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        m_crText = paletteColour(QPalette::WindowText);
        m_crBorder = paletteColour(QPalette::Shadow);
    }
    // GetUIFont reads the profile only while this mark stands, so a font given to SetUIFont first
    // is kept.
    m_logFont.lfFaceName[0] = 10; // not read yet
    extSetAppPatternSource(this);
    installScriptHost();
}

CAppData::~CAppData()
{
    extGetScriptHostHooks() = CScriptHostHooks();
    extSetAppPatternSource(nullptr);
    ReleaseGlobal();
}

// The script sites ask the application state through hooks of their own layer.
void CAppData::installScriptHost()
{
    // The lambdas look at the members when called, so a later SetGlobal or ActivateView takes
    // effect without installing the hooks again.
    CScriptHostHooks& host = extGetScriptHostHooks();
    host.globalObject = [this] { return m_pGlobal; };
    host.globalName = [this] { return m_strGlobalName; };
    host.activeWindow = [this]() -> HWND { return m_pActiveWnd ? m_pActiveWnd->GetSafeHwnd() : nullptr; };
    host.enableModeless = [this](BOOL enable) {
        if (!m_pActiveWnd || !m_pActiveWnd->GetSafeHwnd())
            return;
        // The active window is switched by itself, then the registered ones through EnableAll. The
        // modal owner is remembered on disabling and forgotten on enabling.
        m_pActiveWnd->EnableWindow(enable);
        EnableAll(enable);
        m_pModalOwner = enable ? nullptr : m_pActiveWnd;
    };
    host.debugging = [this] { return (m_dwOptions & CScriptDebugger::kScriptDebuggingOption) != 0; };
}

CAppData* extGetAppData()
{
    return &zemState<CAppData>();
}

// --- options --------------------------------------------------------------------------------

void CAppData::InitInstance()
{
    CProfileStore& p = GetUserProfile();
    // Each colour's present value is its own fallback, so a missing entry changes nothing. The
    // fill colour 0xFFFFFFFF passes through int as -1 and comes back unchanged.
    m_crText = COLORREF(p.GetProfileInt(kOptions, QStringLiteral("TextColor"), int(m_crText)));
    m_crFill = COLORREF(p.GetProfileInt(kOptions, QStringLiteral("FillColor"), int(m_crFill)));
    m_crBorder = COLORREF(p.GetProfileInt(kOptions, QStringLiteral("BorderColor"), int(m_crBorder)));
    m_dwOptions = DWORD(p.GetProfileInt(kOptions, QStringLiteral("Generic"), int(kDefaultOptionFlags)));
    m_sumPattern = patternFromProfile(QStringLiteral("FormatSum"));
    m_qtyPattern = patternFromProfile(QStringLiteral("FormatQty"));
    m_pricePattern = patternFromProfile(QStringLiteral("FormatPrice"));
}

void CAppData::ExitInstance()
{
    extDeleteSharedFonts();
    CProfileStore& p = GetUserProfile();
    // Colours taken from the palette are written too, so after the first exit they come from the
    // profile and no longer follow the palette.
    p.WriteProfileInt(kOptions, QStringLiteral("TextColor"), int(m_crText));
    p.WriteProfileInt(kOptions, QStringLiteral("FillColor"), int(m_crFill));
    p.WriteProfileInt(kOptions, QStringLiteral("BorderColor"), int(m_crBorder));
    SaveOptions();
    p.WriteProfileInt(kOptions, QStringLiteral("FormatSum"), int(m_sumPattern.GetCode()));
    p.WriteProfileInt(kOptions, QStringLiteral("FormatQty"), int(m_qtyPattern.GetCode()));
    p.WriteProfileInt(kOptions, QStringLiteral("FormatPrice"), int(m_pricePattern.GetCode()));
}

void CAppData::SaveOptions()
{
    GetUserProfile().WriteProfileInt(kOptions, QStringLiteral("Generic"), int(m_dwOptions));
}

CCrcPattern CAppData::GetAppPattern(AppPatternKind kind) const
{
    switch (kind) {
    case AppPatternKind::Quantity: return m_qtyPattern;
    case AppPatternKind::Price: return m_pricePattern;
    default: return m_sumPattern;
    }
}

// --- fonts ----------------------------------------------------------------------------------

QFont CAppData::GetUIFont()
{
    // There are two caches: m_logFont holds the description and m_uiFont the font built from it.
    // SetUIFont drops only the built font, so the next call rebuilds it without reading the
    // profile.
    if (!m_uiFont) {
        if (m_logFont.lfFaceName[0] == 10) {
            QByteArray data;
            GetUserProfile().GetProfileBinary(kOptions, QStringLiteral("UIFont"), data);
            if (!m_logFont.FromBytes(data))
                m_logFont = AfxLogFontFromFont(QApplication::font());
        }
        m_uiFont = AfxFontFromLogFont(m_logFont);
    }
    return *m_uiFont;
}

void CAppData::SetUIFont(const LOGFONT& lf)
{
    // The shared bold font stays as first made: windows that took it keep one look.
    m_uiFont.reset();
    m_logFont = lf;
    GetUserProfile().WriteProfileBinary(kOptions, QStringLiteral("UIFont"), lf.ToBytes());
    // Sent last, so that a window which answers by calling GetUIFont already gets the new font.
    BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_UI_FONT, 0);
}

CCharFormat& CAppData::GetDefaultSheetCharFormat()
{
    if (!m_sheetFormat) {
        m_sheetFormat.emplace();
        m_sheetFormat->LoadFromProfile(QStringLiteral("DefaultSheetFont"));
    }
    return *m_sheetFormat;
}

void CAppData::SetDefaultSheetCharFormat(const LOGFONT& lf)
{
    // Starting from the loaded format keeps what SetLogfont does not touch: the mask, the offset
    // and the text colour.
    CCharFormat& cf = GetDefaultSheetCharFormat();
    cf.SetLogfont(lf);
    cf.SaveToProfile(QStringLiteral("DefaultSheetFont"));
}

// --- image lists and cursors ----------------------------------------------------------------

namespace {

// Fills the list on its first request. A negative overlayImage means no overlay; otherwise that
// image becomes overlay 1, as image 69 does in the tree list.
CImageList& lazyList(CImageList& list, UINT bitmap, COLORREF mask, int overlayImage)
{
    if (!list.IsCreated()) {
        // A missing bitmap leaves the list empty but usable.
        if (!list.Create(bitmap, 16, 0, mask))
            list.Create(16, 16);
        else if (overlayImage >= 0)
            list.SetOverlayImage(overlayImage, 1);
    }
    return list;
}

} // namespace

CImageList& CAppData::GetTreeImageList()
{
    return lazyList(m_treeImages, 6509, CLR_DEFAULT, 69);
}
CImageList& CAppData::GetScriptImageList()
{
    return lazyList(m_scriptImages, 6500, CLR_DEFAULT, 16);
}
CImageList& CAppData::GetSys16ImageList()
{
    return lazyList(m_sysImages, 6511, CLR_DEFAULT, -1);
}
CImageList& CAppData::GetTreeStateImageList()
{
    return lazyList(m_treeStateImages, 6512, RGB(128, 0, 128), -1);
}

std::optional<QCursor> CAppData::GetCommonCursor(int type)
{
    // The order must follow CommonCursorType: CursorSplitH is 0 and takes 7301, CursorSplitV is 1
    // and takes 7300.
    static const UINT ids[6] = {7301, 7300, 7302, 7304, 7305, 7306};
    if (type < 0 || type > 5)
        return std::nullopt;
    // The separate flag makes each resource load at most once, whatever the load returned.
    if (!m_cursorsLoaded[size_t(type)]) {
        m_cursors[size_t(type)] = CResources::LoadCursor(ids[type]);
        m_cursorsLoaded[size_t(type)] = true;
    }
    return m_cursors[size_t(type)];
}

// --- global object, templates, broadcasting -------------------------------------------------

void CAppData::SetGlobal(IUnknown* pGlobal, const QString& name)
{
    // The new reference is taken first because the same object may be set again: releasing it
    // first could drop the last reference and destroy it.
    if (pGlobal)
        pGlobal->AddRef();
    ReleaseGlobal();
    m_pGlobal = pGlobal;
    m_strGlobalName = name;
}

void CAppData::ReleaseGlobal()
{
    if (m_pGlobal)
        m_pGlobal->Release();
    m_pGlobal = nullptr;
    m_strGlobalName.clear();
}

void CAppData::AddTemplate(CDocTemplate* pTemplate)
{
    // The pointer is borrowed and BroadcastMessage follows it, so a template must be removed
    // before it is destroyed.
    m_templates.push_back(pTemplate);
}

void CAppData::RemoveTemplate(CDocTemplate* pTemplate)
{
    auto it = std::find(m_templates.begin(), m_templates.end(), pTemplate);
    if (it != m_templates.end())
        m_templates.erase(it);
}

LRESULT CAppData::BroadcastMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A frame is found through its document's first view, and a document without one is skipped.
    // Handlers must not add or remove templates, because this loop walks the live vector.
    for (CDocTemplate* t : m_templates) {
        for (CDocument* doc : t->Documents()) {
            CView* view = doc->GetFirstView();
            CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
            if (!frame)
                continue;
            frame->SendMessage(message, wParam, lParam);
            frame->SendMessageToDescendants(message, wParam, lParam);
        }
    }
    return 0;
}

void CAppData::EnableAll(int bEnable)
{
    AfxGetEnableMap().EnableAll(bEnable);
}

// --- window list and the Windows menu -------------------------------------------------------

void CAppData::AddToWindowList(HWND hWnd)
{
    m_windowList.push_back(hWnd);
}

void CAppData::RemoveFromWindowList(HWND hWnd)
{
    auto it = std::find(m_windowList.begin(), m_windowList.end(), hWnd);
    if (it != m_windowList.end())
        m_windowList.erase(it);
}

QString extWindowListTitle(const QString& windowText)
{
    QString t = windowText;
    t.remove(kProgramSuffix);
    return t.trimmed();
}

void CAppData::OnUpdateWindowsMenu(CCmdUI* pCmdUI)
{
    QAction* anchor = pCmdUI ? pCmdUI->m_pAction : nullptr;
    auto* menu = anchor ? qobject_cast<QMenu*>(anchor->parent()) : nullptr;
    if (!menu)
        return;
    // Drop the old items, remembering where they stood.
    QAction* before = nullptr;
    const QList<QAction*> actions = menu->actions();
    int pos = int(actions.indexOf(anchor));
    // New items go before the first action after the anchor that is not a window item. If there is
    // none, the pointer stays null and insertAction appends.
    for (int k = pos + 1; k < actions.size(); ++k) {
        UINT id = AfxActionId(actions[k]);
        if (id < ID_WINDOW_FIRST || id > ID_WINDOW_LAST) {
            before = actions[k];
            break;
        }
    }
    // The loop runs over a copy of the action list, so removing from the menu does not disturb it.
    // deleteLater keeps each action alive until control returns to the event loop.
    for (QAction* a : actions) {
        UINT id = AfxActionId(a);
        if (id >= ID_WINDOW_FIRST && id <= ID_WINDOW_LAST) {
            menu->removeAction(a);
            a->deleteLater();
        }
    }
    m_menuWindows.clear();
    HWND frame = frameOfMenu(menu);
    QWidget* active = QApplication::activeWindow();
    for (HWND h : m_windowList) {
        // There are nine ids, 33330 to 33338, one for each of the access keys 1 to 9.
        if (m_menuWindows.size() >= 9)
            break;
        if (!IsWindow(h) || !h->isVisible())
            continue;
        // Ids count the items shown, not the registered windows. If the second of three windows is
        // hidden, the first gets 33330 and key 1, and the third gets 33331 and key 2.
        const UINT id = ID_WINDOW_FIRST + UINT(m_menuWindows.size());
        QString title = extWindowListTitle(h->windowTitle());
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        // The title is put in last, so a "%1" inside it is not taken for a placeholder.
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(m_menuWindows.size() + 1).arg(title), menu);
        a->setData(id);
        a->setCheckable(true);
        a->setChecked(h == active);
        menu->insertAction(before, a);
        // The frame may be gone by the time the item is picked, hence the check inside the lambda.
        QObject::connect(a, &QAction::triggered, [frame, id] {
            if (IsWindow(frame))
                ::SendMessage(frame, WM_COMMAND, id, 0);
        });
        m_menuWindows.push_back(h);
    }
}

void CAppData::DoMenuCommand(UINT nID)
{
    if (nID < ID_WINDOW_FIRST || nID > ID_WINDOW_LAST)
        return;
    // The item numbers count the windows the menu showed (hidden ones are not listed), so the
    // command activates the window of the item the user picked.
    const size_t index = nID - ID_WINDOW_FIRST;
    // Id 33331 gives index 1, the second item. An id beyond the items of the last update is
    // ignored.
    if (index >= m_menuWindows.size())
        return;
    HWND h = m_menuWindows[index];
    if (!IsWindow(h))
        return;
    if (h->isMinimized())
        h->showNormal();
    h->raise();
    h->activateWindow();
    h->setFocus(Qt::OtherFocusReason);
}

void CAppData::OnUpdateMenuCommand(UINT nID, CCmdUI* pCmdUI)
{
    // Hidden windows count here, so this command can be enabled while the menu lists a single
    // window.
    if (nID == ID_WINDOW_LIST && pCmdUI)
        pCmdUI->Enable(m_windowList.size() > 1);
}

// --- modes, help, properties ----------------------------------------------------------------

void CAppData::ActivateView(CWnd* pWnd, int bActivate)
{
    // Deactivation clears the pointer whichever window it names, so the old window's call must
    // come before the new one's.
    m_pActiveWnd = bActivate ? pWnd : nullptr;
}

void CAppData::SetMainHelpFile(const QString& name)
{
    m_strMainHelpPath = extCreateAppPathWithName(name);
}

void CAppData::SetScriptHelpFile(const QString& name)
{
    m_strScriptHelpPath = extCreateAppPathWithName(name);
}

QString CAppData::GetProperty(const QString& name) const
{
    auto it = m_properties.find(name);
    return it == m_properties.end() ? QString() : it->second;
}

void CAppData::SetProperty(const QString& name, const QString& value)
{
    m_properties[name] = value;
}

QString CAppData::GetReportSign()
{
    // An empty sign is a valid value, so a flag and not emptiness tells whether the profile was
    // read.
    if (!m_bReportSignRead) {
        m_strReportSign = GetUserProfile().GetProfileString(kOptions, QStringLiteral("SignReport"));
        m_bReportSignRead = true;
    }
    return m_strReportSign;
}

void CAppData::SetReportSign(const QString& text)
{
    QString t = text;
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    m_strReportSign = t;
    m_bReportSignRead = true;
    GetUserProfile().WriteProfileString(kOptions, QStringLiteral("SignReport"), t);
}

// --- free functions -------------------------------------------------------------------------

bool extIsReadOnly()
{
    return (extGetAppData()->m_dwMode & 1) != 0;
}
bool extIsSimpleCurrencyMode()
{
    return extGetAppData()->m_bSimpleCurrency;
}
LONG extGetMyCompanyID()
{
    return extGetAppData()->m_nMyCompanyID;
}

namespace {

QString askMainWindow(WPARAM what, LONG id)
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd)
        return {};
    CMainWndRequest request;
    request.id = id;
    // SendMessage returns only after the main window has handled the request, so a record on the
    // stack will do. A zero result means no answer, and the text is then dropped.
    LRESULT r = main->SendMessage(WM_ZEM_MAINREQUEST, what, reinterpret_cast<LPARAM>(&request));
    return r ? request.text : QString();
}

} // namespace

QString extGetMyCompanyName()
{
    return askMainWindow(MAIN_REQUEST_OWN_COMPANY, extGetMyCompanyID());
}
QString extGetUserName()
{
    return askMainWindow(MAIN_REQUEST_USER_NAME, 1);
}

CWnd* extGetActiveWnd()
{
    CWnd* w = extGetAppData()->m_pActiveWnd;
    // The CWnd object can outlast its window; callers then get null. The object itself must still
    // exist, since its handle is read.
    return w && IsWindow(w->m_hWnd) ? w : nullptr;
}

COLORREF extGetCaptionColor()
{
    return paletteColour(QPalette::Dark);
}

int extGetAccountImage(LONG id, SHORT type, SHORT subType)
{
    if (id == 0)
        return 1;
    switch (type) {
    case 0: return 30;
    case 1: return 31;
    // Subtype 1 gives 32, for example; a subtype other than 0, 1 or 2 gives 34, the same image as
    // type 3.
    case 2: return subType == 0 ? 8 : subType == 1 ? 32 : subType == 2 ? 33 : 34;
    case 3: return 34;
    case -2: return 41;
    case -1: return 77;
    default: return 8;
    }
}

int extGetAgentImage(LONG id, SHORT type, LONG)
{
    if (id == 0)
        return 2;
    switch (type) {
    case 0: return 10;
    case 1: return 14;
    case 2: return 35;
    case 3: return 15;
    case 4: return 16;
    case 5: return id == extGetMyCompanyID() ? 94 : 36;
    default: return 0;
    }
}

LONG extGetDefaultAccountPlan()
{
    return extGetAppData()->ViewInfoTable().GetDefaultAccountPlan();
}

namespace {
QString formatWith(const CCrcPattern& p, const COleCurrency& amount, bool forEditor)
{
    // The editor form does not use the pattern, so the three functions below return the same text
    // for an amount when their flag is true.
    return forEditor ? CCrcPattern::FormatForEditor(amount) : p.Format(amount);
}
} // namespace

QString extFormatSum(const COleCurrency& a, bool e)
{
    return formatWith(extGetAppData()->m_sumPattern, a, e);
}
QString extFormatQuant(const COleCurrency& a, bool e)
{
    return formatWith(extGetAppData()->m_qtyPattern, a, e);
}
QString extFormatPrice(const COleCurrency& a, bool e)
{
    return formatWith(extGetAppData()->m_pricePattern, a, e);
}
