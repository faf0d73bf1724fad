// The book: its pages, style tables, life cycle, modes and script host hooks.
#include "sheets/sheetdoc.h"

#include "outside/cmlib/cmlib.h"

#include "base/ui/appdata.h"
#include "platform/core/archive.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "sheets/page.h"
#include "sheets/sheetfind.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetold.h"
#include "base/scripteditor/vbeditids.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <iterator>

IMPLEMENT_SERIAL(CSheetDoc, CObject, 6)

namespace {

// {367CA171-33BA-11D2-95BC-0080480180F7} and its neighbours
constexpr GUID IID_IBook{0x367ca171, 0x33ba, 0x11d2, {0x95, 0xbc, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IBookEvents{0x367ca172, 0x33ba, 0x11d2, {0x95, 0xbc, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID CLSID_ShtBook{0x367ca173, 0x33ba, 0x11d2, {0x95, 0xbc, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

constexpr DWORD kOptSaveOnRun = 0x100; // the application's option: save before returning to run mode

} // namespace

COLORREF SheetStdColor(int index)
{
    // COLORREF holds blue in the high byte and red in the low one: 0xE0FFFF is red FF, green FF,
    // blue E0, a light yellow, and 0xFFFFE0 is a light cyan. An index outside 0 to 3 gives white.
    static constexpr COLORREF colours[4] = {0xF0F0F0, 0xE0FFFF, 0xFFFFFF, 0xFFFFE0};
    return index >= 0 && index < 4 ? colours[index] : 0xFFFFFF;
}

CSheetDoc::CSheetDoc()
{
    EnableAutomation();
    EnableConnections();
    AddConnectionPoint(IID_IBookEvents);
    EnableClassInfo(CLSID_ShtBook, IID_IBookEvents);
    // This font is also what "no style" means: AddFontFormat compares with it, and GetFontFormat
    // returns it for a missing key.
    m_defaultFont = extGetAppData()->GetDefaultSheetCharFormat();
    const CAppData* app = extGetAppData();
    m_moneyPattern = SheetPatternFromFormat(app->m_sumPattern.GetCode());
    m_qtyPattern = SheetPatternFromFormat(app->m_qtyPattern.GetCode());
    m_pricePattern = SheetPatternFromFormat(app->m_pricePattern.GetCode());
    m_altMoneyPattern = m_moneyPattern;
    m_pMap = mcmCreateMapObject();
}

CSheetDoc::~CSheetDoc()
{
    if (m_pMap)
        m_pMap->Release();
    CSheetFind::Instance().CloseDialog(this);
    m_undo.Clear();
    // The engine goes before the pages, since scripts reach page objects through GetItemDispatch.
    ReleaseEngine();
    DestroyPages();
}

void CSheetDoc::OnFinalRelease()
{
    // The destructor calls DestroyPages as well; whichever call comes second finds an empty list
    // and does nothing.
    DestroyPages();
    CScriptDocument::OnFinalRelease();
}

void CSheetDoc::DestroyPages()
{
    // A page a script still holds lives on outside the book.
    const std::vector<CSheetPage*> pages = std::move(m_pages);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly. The list is then
    // empty before the first page is released, and code run by a release finds no page that is
    // going away.
    m_pages.clear();
    for (CSheetPage* page : pages) {
        page->m_pDoc = nullptr;
        page->ExternalRelease();
    }
    m_nCurrentPage = 0;
}

// ---- pages ----

CSheetPage* CSheetDoc::GetCurrentPage() const
{
    // An empty book has no current page, so callers test for null. Otherwise the index is clamped,
    // and a stale one still names an existing page.
    if (m_pages.empty())
        return nullptr;
    return m_pages[std::clamp<int>(m_nCurrentPage, 0, static_cast<int>(m_pages.size()) - 1)];
}

QString CSheetDoc::PageCaption(int number) const
{
    return AfxLoadString(IDS_SHEET_PAGECAPTION).arg(number);
}

// The book holds a reference to the new page, given back by ExternalRelease in RemovePage or
// DestroyPages. A negative position, or one past the end, appends.
CSheetPage* CSheetDoc::AddPage(int position, const QString& caption)
{
    auto* page = new CSheetPage;
    page->m_pDoc = this;
    page->m_strCaption = caption;
    if (position < 0 || position >= static_cast<int>(m_pages.size()))
        m_pages.push_back(page);
    else
        m_pages.insert(m_pages.begin() + position, page);
    // The name is made after the insertion because MakePageName counts the pages: appending with
    // -1 to a book of two starts at "Sheet3".
    page->m_strName = MakePageName(position);
    page->RecalcTotals();
    SetModifiedFlag(TRUE);
    return page;
}

// Tries numbers upward until one is free. Inserting at position 0 while "Sheet1" and "Sheet2"
// exist gives "Sheet3". The search ends because the pages are finite in number.
QString CSheetDoc::MakePageName(int position) const
{
    for (int n = position < 0 ? static_cast<int>(m_pages.size()) : position + 1;; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        if (!FindPage(name))
            return name;
    }
}

CSheetPage* CSheetDoc::FindPage(const QString& name) const
{
    // Case is ignored because these names are also looked up for the script through
    // FindItemDispID. MakePageName relies on it too, so "SHEET1" blocks "Sheet1".
    for (CSheetPage* page : m_pages)
        if (page->m_strName.compare(name, Qt::CaseInsensitive) == 0)
            return page;
    return nullptr;
}

int CSheetDoc::GetPageIndex(const CSheetPage* page) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

bool CSheetDoc::RemovePage(int index, bool confirm)
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return false;
    if (confirm && AfxMessageBox(AfxLoadString(IDS_SHEET_REMOVEPAGE), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    CSheetPage* page = m_pages[index];
    // Undo is cleared before the page leaves, so that no step remains that could refer to it.
    m_undo.Clear();
    m_pages.erase(m_pages.begin() + index);
    // A script may still hold the page, so its link to the book is cut before the book's reference
    // is dropped.
    page->m_pDoc = nullptr;
    page->ExternalRelease();
    // The current page must always name a page.
    if (m_nCurrentPage >= static_cast<int>(m_pages.size()))
        m_nCurrentPage = std::max(0, static_cast<int>(m_pages.size()) - 1);
    SetModifiedFlag(TRUE);
    return true;
}

// Needs at least one page: with none, last is -1, and std::clamp requires a lower bound no greater
// than the upper.
void CSheetDoc::MovePage(int from, int to)
{
    const int last = static_cast<int>(m_pages.size()) - 1;
    from = std::clamp(from, 0, last);
    to = std::clamp(to, 0, last);
    if (from == to)
        return;
    CSheetPage* page = m_pages[from];
    m_pages.erase(m_pages.begin() + from);
    // The target is the position in the finished list. With pages A, B, C, moving 0 to 2 first
    // leaves B, C and then inserts at 2, giving B, C, A.
    m_pages.insert(m_pages.begin() + to, page);
    m_nCurrentPage = to;
    SetModifiedFlag(TRUE);
    RefreshTabs();
    UpdateAllViews(nullptr, kHintRedraw);
}

void CSheetDoc::SetCurrentPage(int index)
{
    if (index == m_nCurrentPage || index < 0 || index >= static_cast<int>(m_pages.size()))
        return;
    m_nCurrentPage = index;
    RefreshTabs();
    UpdateAllViews(nullptr, kHintLayout);
}

// Changes the index alone. Unlike SetCurrentPage it refreshes neither tabs nor views, so a caller
// that needs them redrawn has to do that itself.
void CSheetDoc::ActivatePage(CSheetPage* page)
{
    const int index = GetPageIndex(page);
    if (index >= 0 && index != m_nCurrentPage)
        m_nCurrentPage = index;
}

void CSheetDoc::RefreshTabs()
{
    if (CSheetFrame* frame = GetSheetFrame())
        frame->RefreshTabs();
}

// ---- style tables ----

namespace {
// Equal values share one key, so cells with the same look store the same number. A new value gets
// the lowest free key: with 0, 1 and 3 taken it becomes 2. The search is linear in the size of the
// table.
template <class Map, class Value>
WORD findOrAdd(Map& map, const Value& value)
{
    for (const auto& [key, entry] : map)
        if (entry == value)
            return key;
    WORD key = 0;
    while (map.count(key))
        ++key;
    if (key == kNoStyle)
        return 0; // a full table reuses its first entry rather than writing past the keys
    map.emplace(key, value);
    return key;
}
} // namespace

// A style equal to none is no entry: the cell counts as plain (blank when it has no value).
WORD CSheetDoc::AddFontFormat(const CCharFormat& format)
{
    if (format == m_defaultFont)
        return kNoStyle;
    return findOrAdd(m_fonts, format);
}

WORD CSheetDoc::AddInterior(const CInterior& interior)
{
    if (!interior.HasLines() && interior.back == 0xFFFFFFFF)
        return kNoStyle;
    return findOrAdd(m_interiors, interior);
}

// The counterpart of AddFontFormat: findOrAdd does not store a value under kNoStyle, so a cell
// with that key gets the default font here.
const CCharFormat& CSheetDoc::GetFontFormat(WORD key) const
{
    const auto it = m_fonts.find(key);
    return it == m_fonts.end() ? m_defaultFont : it->second;
}

// Null means that the key has no entry, so callers have to test before reading colours or lines.
const CInterior* CSheetDoc::GetInterior(WORD key) const
{
    const auto it = m_interiors.find(key);
    return it == m_interiors.end() ? nullptr : &it->second;
}

const CCharFormat& CSheetDoc::GetCellFont(int column, int row) const
{
    const CSheetPage* page = GetCurrentPage();
    const CCell6* cell = page ? page->GetCell(column, row) : nullptr;
    return cell ? GetFontFormat(cell->m_wFont) : m_defaultFont;
}

// ---- modified flag and title ----

void CSheetDoc::SetModifiedFlag(BOOL modified)
{
    // A running book changes only when its script asked for it (button flag bit 2).
    if (!m_bEditMode && !(m_nButtonFlags & 4))
        return;
    // Only setting the flag is dropped for read-only storage; clearing it still goes through.
    if (modified && m_bReadOnlyStorage)
        return;
    // The new, open and save methods call this base version directly, because the mode test above
    // would swallow their reset in a running book.
    CDocument::SetModifiedFlag(modified);
}

void CSheetDoc::SetPathName(const QString& path, BOOL addToRecent)
{
    // The book's path stays untouched here and only the title changes, so an empty path still
    // sends SaveModified to Save().
    if (IsOlderSheetPath(path)) {
        SetTitle(QFileInfo(path).fileName());
        return;
    }
    CScriptDocument::SetPathName(path, addToRecent);
    // Added after the base call, because setting the path also sets the title and would overwrite
    // the mark.
    if (m_bReadOnlyStorage)
        SetTitle(GetTitle() + QStringLiteral(" [RO]"));
}

// ---- the frame ----

CSheetFrame* CSheetDoc::GetSheetFrame() const
{
    // Null when the book has no frame or one of another type, as can happen when it runs without a
    // window of its own; callers test for it.
    return dynamic_cast<CSheetFrame*>(GetParentFrame());
}

bool CSheetDoc::IsFrameVisible() const
{
    const CSheetFrame* frame = GetSheetFrame();
    return frame && frame->m_hWnd && frame->m_hWnd->isVisible();
}

void CSheetDoc::ShowFrame(bool show)
{
    if (CSheetFrame* frame = GetSheetFrame(); frame && frame->m_hWnd)
        frame->m_hWnd->setVisible(show);
}

// ---- modes and running ----

void CSheetDoc::OnRunScript(bool switchFrame, bool show)
{
    // Lifts the stop left by a script error; otherwise Recalculate would keep returning early in
    // the new run.
    m_bEventsStopped = false;
    ReleaseEngine();
    ReleaseTypeInfo();
    // Each run starts from the bar as designed; the script sets what it wants anew.
    m_buttonBar.ClearRunValues();
    HRESULT hr = CreateEngine();
    if (switchFrame) {
        RefreshTabs();
        if (CSheetFrame* frame = GetSheetFrame())
            frame->UpdateLayout();
    }
    // The script runs only if an engine was created. A failure in either step still lets the frame
    // be shown, but skips the events and the recalculation below.
    if (SUCCEEDED(hr))
        hr = RunScript(m_strScript, GetPathName().isEmpty() ? AfxLoadString(IDS_SHEET_UNTITLED) : GetPathName());
    // The show argument counts only together with switchFrame, so the restart and rerun commands,
    // which pass false and true, leave the frame's visibility as it is.
    if (switchFrame && show)
        ShowFrame(true);
    if (FAILED(hr))
        return;
    // The order matters to scripts: load, then activation, then the page's event, and calculation
    // last, so formulas see what the handlers have set up.
    FireEvent(kEvOnLoad);
    FireEvent(kEvOnActivate);
    if (CSheetPage* page = GetCurrentPage())
        page->FireEvent(2);
    Recalculate();
}

// Compiled books are refused. Read-only storage merely brings a message and editing goes on,
// though SetModifiedFlag will not record changes. The application's design mode must be on as
// well.
void CSheetDoc::EnterEditMode()
{
    if (IsCompiled())
        return;
    if (m_bReadOnlyStorage)
        AfxMessageBox(AfxLoadString(IDS_SHEET_READONLY), MB_OK);
    if (m_bEditMode || !extGetAppData()->m_bDesignMode)
        return;
    m_bEditMode = true;
    m_buttonBar.ClearRunValues();
    if (CSheetPage* page = GetCurrentPage())
        page->m_nFlags |= CSheetPage::kFlagGrid | CSheetPage::kFlagHeadings;
    OnModeChanged();
    // From here on the book has no engine; the next OnRunScript creates a fresh one.
    ReleaseEngine();
    ReleaseTypeInfo();
    if (CSheetFrame* frame = GetSheetFrame())
        frame->UpdateLayout();
    UpdateAllViews(nullptr, kHintEditMode);
    UpdateAllViews(nullptr, kHintLayout);
}

// Saving comes first, while m_bEditMode is still set and the modified flag can still be raised.
// Then the mode changes, the engine is released and the script is restarted.
void CSheetDoc::LeaveEditMode()
{
    if (!m_bEditMode)
        return;
    // Called before the modified test, so that a change it brings in is covered by the save.
    TakeOverEditorText();
    if (IsModified() && (extGetAppData()->m_dwOptions & kOptSaveOnRun) && !GetPathName().isEmpty())
        OnSaveDocument(GetPathName());
    m_bEditMode = false;
    m_bReadOnlyCells = true;
    UpdateAllViews(nullptr, kHintRunMode);
    // Undoes what EnterEditMode switched on, again for the current page only.
    if (CSheetPage* page = GetCurrentPage())
        page->m_nFlags &= ~(CSheetPage::kFlagGrid | CSheetPage::kFlagHeadings);
    OnModeChanged();
    ReleaseEngine();
    ReleaseTypeInfo();
    CSheetFrame* frame = GetSheetFrame();
    // The window is the timer's context, so Qt drops the pending call if the window is destroyed
    // first. Without a window there is nothing to tie a timer to, and the restart runs at once.
    if (frame && frame->m_hWnd) {
        frame->UpdateLayout();
        // The restart runs after the current message, so a script that asked for it has returned.
        QTimer::singleShot(0, frame->m_hWnd, [this] { RunCommand(ID_SHEET_RESTART); });
    } else {
        RunCommand(ID_SHEET_RESTART);
    }
    UpdateAllViews(nullptr, kHintLayout);
}

void CSheetDoc::Recalculate()
{
    // Without an engine every formula would turn into an error value: the stored results stay.
    if (m_bEditMode || m_bLockRecalc || m_bEventsStopped || !HasEngine())
        return;
    // Passed by reference, so that a handler can write to it.
    VARIANT cancel = SheetFalse();
    FireEvent(kEvBeforeRecalc, {DispRef(&cancel)});
    // A script's True is stored as -1 in the 16 bits that iVal shares with boolVal, so testing for
    // non-zero accepts True as well as a small integer such as 1.
    if (cancel.iVal != 0)
        return;
    // Only the current page is calculated, and after a cancel neither this nor the closing event
    // happens.
    if (CSheetPage* page = GetCurrentPage())
        page->Recalc();
    FireEvent(kEvAfterRecalc);
}

// True means the id belongs to the book, even if the command had nothing to do, as with entering
// edit mode in a compiled book. False lets OnCmdMsg try the edit commands and then the base class.
bool CSheetDoc::RunCommand(UINT id)
{
    // A user button tells the script which one was pressed.
    if (id >= kUserButtonFirst && id <= kUserButtonLast) {
        // The index counts from zero: the button with id kUserButtonFirst + 2 arrives in the
        // script as 2.
        FireEvent(kEvOnBarClick, {COleVariant(LONG(id - kUserButtonFirst))});
        return true;
    }
    switch (id) {
    case ID_SHEET_RUN:
        // With Shift held, Run opens the designer instead, except for a compiled book, where it
        // does nothing.
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
            if (!IsCompiled())
                RunCommand(ID_SHEET_SHOW_EDIT);
        } else {
            OnRunScript(true, true);
        }
        return true;
    case ID_SHEET_RUN_HIDDEN: OnRunScript(true, false); return true;
    case ID_SHEET_SHOW_EDIT:
        RefreshTabs();
        EnterEditMode();
        ShowFrame(true);
        return true;
    case ID_SHEET_ENTER_EDIT: EnterEditMode(); return true;
    case ID_SHEET_LEAVE_EDIT: LeaveEditMode(); return true;
    case ID_SHEET_RECALC: Recalculate(); return true;
    case ID_SHEET_RESTART:
        // A restart takes over the editor's text and may save first. The rerun command below does
        // neither and runs m_strScript as it stands.
        TakeOverEditorText();
        if (IsModified() && (extGetAppData()->m_dwOptions & kOptSaveOnRun) && !GetPathName().isEmpty())
            OnSaveDocument(GetPathName());
        OnRunScript(false, true);
        return true;
    case ID_SHEET_RERUN:
        ReleaseTypeInfo();
        OnRunScript(false, true);
        return true;
    case ID_SHEET_REQUERY:
        // The same bit by which UpdateCommand enables the item, tested again because a command can
        // also come from a caller that never asked for its state.
        if (m_nButtonFlags & 1)
            FireEvent(kEvOnRequery);
        return true;
    case ID_SHEET_WHATTHIS:
        if (m_nButtonFlags & 2)
            FireEvent(kEvOnWhatThis);
        return true;
    case ID_SHEET_HEADINGS:
        if (CSheetPage* page = GetCurrentPage()) {
            page->m_nFlags ^= CSheetPage::kFlagHeadings;
            page->RecalcTotals();
            UpdateAllViews(nullptr, kHintEndEdit);
            UpdateAllViews(nullptr, kHintLayout);
        }
        return true;
    case ID_SHEET_AUTOFIT:
        if (CSheetPage* page = GetCurrentPage())
            page->AutoFit(QRect(0, 0, page->m_nColumns, page->m_nRows), 3);
        return true;
    case ID_FILE_SAVE: Save(); return true;
    case ID_SHEET_SCRIPT: OpenScriptEditor(false); return true;
    case ID_SHEET_GOTO_ERROR: OpenScriptEditor(true); return true;
    case ID_VBEDIT_OWNER: ReturnFromEditor(); return true;
    case ID_SHEET_SAVE_COMPILED: SaveCompiledAs(); return true;
    case ID_FILE_CLOSE:
        // After the current command: closing asks the script and the user first.
        if (CSheetFrame* frame = GetSheetFrame(); frame && frame->m_hWnd)
            QTimer::singleShot(0, frame->m_hWnd, [w = frame->m_hWnd] { w->close(); });
        return true;
    case ID_FILE_SAVE_AS: {
        // A copy under a new name: the book keeps its own path.
        const QString path = AskSavePath();
        // An empty path means that no name was chosen, and nothing is written.
        if (!path.isEmpty())
            OnSaveDocument(path);
        return true;
    }
    default: return false;
    }
}

// Has to name the ids RunCommand handles. One missing here would still run when sent, but menus
// and bars would find no handler for it and show it disabled.
bool CSheetDoc::IsBookCommand(UINT id)
{
    static constexpr UINT ids[] = {
        ID_SHEET_LEAVE_EDIT, ID_SHEET_ENTER_EDIT,    ID_SHEET_HEADINGS, ID_SHEET_RUN,      ID_SHEET_SHOW_EDIT,
        ID_SHEET_REQUERY,    ID_SHEET_AUTOFIT,       ID_SHEET_RECALC,   ID_SHEET_WHATTHIS, ID_SHEET_RUN_HIDDEN,
        ID_SHEET_RESTART,    ID_SHEET_RERUN,         ID_FILE_SAVE,      ID_FILE_SAVE_AS,   ID_SHEET_SCRIPT,
        ID_SHEET_GOTO_ERROR, ID_SHEET_SAVE_COMPILED, ID_FILE_CLOSE,     ID_VBEDIT_OWNER,
    };
    return (id >= kUserButtonFirst && id <= kUserButtonLast)
           || std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Covers only the commands whose state varies. For the others it returns false, and they are
// enabled because OnCmdMsg reports a handler for them.
bool CSheetDoc::UpdateCommand(UINT id, CCmdUI* cmdUI)
{
    switch (id) {
    case ID_SHEET_LEAVE_EDIT:
        cmdUI->Enable(TRUE);
        cmdUI->SetCheck(m_bEditMode ? 1 : 0);
        return true;
    case ID_SHEET_ENTER_EDIT:
        cmdUI->Enable(!IsCompiled());
        cmdUI->SetCheck(m_bEditMode ? 1 : 0);
        return true;
    case ID_SHEET_HEADINGS: {
        const CSheetPage* page = GetCurrentPage();
        cmdUI->Enable(page != nullptr);
        cmdUI->SetCheck(page && (page->m_nFlags & CSheetPage::kFlagHeadings) ? 1 : 0);
        return true;
    }
    case ID_SHEET_REQUERY: cmdUI->Enable((m_nButtonFlags & 1) != 0); return true;
    case ID_SHEET_WHATTHIS: cmdUI->Enable((m_nButtonFlags & 2) != 0); return true;
    case ID_FILE_SAVE: cmdUI->Enable(IsModified()); return true;
    default: return false;
    }
}

BOOL CSheetDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // pExtra tells the two uses of CN_COMMAND apart: null means carry it out, otherwise the
    // framework only asks who would. Without the test, opening a menu could run its commands.
    if (nCode == CN_COMMAND && !pExtra && (RunCommand(nID) || RunEditCommand(nID)))
        return TRUE;
    // Asked whether a handler exists: the menus and bars enable what the book carries out.
    if (nCode == CN_COMMAND && pExtra && (IsBookCommand(nID) || IsEditCommand(nID))) {
        static_cast<AFX_CMDHANDLERINFO*>(pExtra)->pTarget = this;
        return TRUE;
    }
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra
        && (UpdateCommand(nID, static_cast<CCmdUI*>(pExtra)) || UpdateEditCommand(nID, static_cast<CCmdUI*>(pExtra))))
        return TRUE;
    return CScriptDocument::OnCmdMsg(nID, nCode, pExtra);
}

void CSheetDoc::OnStopScriptError()
{
    if (m_bEditMode)
        return;
    // Stays up until the next OnRunScript, and holds off Recalculate in the meantime.
    m_bEventsStopped = true;
    // Entering edit mode releases the engine, which must not happen while that engine is still
    // inside its error handling, hence the timer.
    if (CSheetFrame* frame = GetSheetFrame(); frame && frame->m_hWnd)
        QTimer::singleShot(0, frame->m_hWnd, [this] { RunCommand(ID_SHEET_ENTER_EDIT); });
}

void CSheetDoc::OnGotoScriptError(const QString&, QPoint point)
{
    // Into the designer, then the editor at the error once the error handler has returned.
    m_bEventsStopped = true;
    // Kept in members because the editor is opened later, by the second of the two commands queued
    // below, after the first has entered edit mode.
    m_nErrorColumn = point.x();
    m_nErrorLine = point.y();
    if (CSheetFrame* frame = GetSheetFrame(); frame && frame->m_hWnd) {
        QTimer::singleShot(0, frame->m_hWnd, [this] { RunCommand(ID_SHEET_ENTER_EDIT); });
        QTimer::singleShot(0, frame->m_hWnd, [this] { RunCommand(ID_SHEET_GOTO_ERROR); });
    }
}

// ---- closing ----

bool CSheetDoc::CanCloseFrame()
{
    CSheetFind::Instance().CloseDialog();
    UpdateAllViews(nullptr, kHintCloseFind);
    // Only a running book asks its script; in the designer the handlers are not consulted about
    // closing.
    if (!m_bEditMode) {
        VARIANT cancel = SheetFalse();
        FireEvent(kEvCanClose, {DispRef(&cancel)});
        // The handler may leave a value of another type, so a copy is converted: 1 becomes true
        // and refuses the close. A value that cannot be converted counts as no objection.
        COleVariant answer(cancel);
        if (SUCCEEDED(VariantChangeType(&answer, &answer, 0, VT_BOOL)) && answer.boolVal != VARIANT_FALSE)
            return false;
    }
    // Done before SaveModified looks at the flag, so a change that comes in as the editor closes
    // still leads to the question.
    CloseScriptEditor();
    return SaveModified();
}

// True means that closing may go on. That includes the answer No, which gives up the changes,
// while Cancel and a failed save return false.
bool CSheetDoc::SaveModified()
{
    if (!IsModified())
        return true;
    if (CSheetFrame* frame = GetSheetFrame(); frame && frame->m_hWnd)
        frame->m_hWnd->raise();
    const int answer =
        AfxMessageBox(AfxLoadString(IDS_SAVE_CHANGES_TO).arg(GetTitle()), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        if (GetPathName().isEmpty()) {
            // The flag serves as the result of Save(): OnSaveDocument clears it only on success,
            // so a book still modified was not saved and must stay open.
            Save();
            return !IsModified();
        }
        return OnSaveDocument(GetPathName());
    }
    return true;
}

// ---- document ----

BOOL CSheetDoc::OnNewDocument()
{
    if (!CScriptDocument::OnNewDocument())
        return FALSE;
    m_summary = std::make_unique<CSummInfo>();
    m_summary->SetAppname(QStringLiteral("Земвик 7.4"));
    m_summary->StartEditTimeCount();
    m_summary->RecordCreateDate();
    // Option Explicit makes the script engine reject undeclared variables, so a mistyped name
    // shows up as an error.
    m_strScript = QStringLiteral("Option Explicit\r\n");
    AddPage(0, PageCaption(1));
    RefreshTabs();
    // AddPage may have marked the book as modified; an untouched new book must close without a
    // question.
    CDocument::SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CSheetDoc::OnOpenDocument(const QString& path)
{
    m_summary = std::make_unique<CSummInfo>();
    m_summary->StartEditTimeCount();
    BOOL ok = FALSE;
    // Everything before the first '#' is the file and the rest is passed on separately: "a.x#b"
    // becomes "a.x" and "b".
    if (const qsizetype hash = path.indexOf(u'#'); hash >= 0) {
        ok = OpenStorageFile(path.left(hash), path.mid(hash + 1));
    } else if (IsOlderSheetPath(path)) {
        // The flat file is read as the document stream of a compound file made of it; the book
        // keeps no path and no storage, so that saving asks for a new name and never writes the
        // older file.
        m_strOlderPath = path;
        ok = CScriptDocument::OnOpenDocument(path);
        m_strOlderPath.clear();
        m_rootStorage.reset();
        m_bReadOnlyStorage = false;
    } else {
        ok = CScriptDocument::OnOpenDocument(path);
    }
    if (!ok)
        return FALSE;
    // A file without pages gets one, so that there is a current page to show and edit.
    if (m_pages.empty()) {
        AddPage(0, PageCaption(1));
        RefreshTabs();
    }
    CDocument::SetModifiedFlag(FALSE);
    // The same sequence as at the end of OnRunScript. If loading created no engine, Recalculate
    // returns at once and the stored results remain.
    FireEvent(kEvOnLoad);
    FireEvent(kEvOnActivate);
    if (CSheetPage* page = GetCurrentPage())
        page->FireEvent(2);
    Recalculate();
    return TRUE;
}

BOOL CSheetDoc::OnSaveDocument(const QString& path)
{
    // The summary is updated before the base class writes, so that the file can carry the new
    // values. The revision number therefore rises even when the write then fails.
    if (m_summary) {
        m_summary->SetTitle(GetTitle());
        m_summary->RecordSaveDate();
        m_summary->IncrRevNum();
        m_summary->SetLastAuthor(m_summary->GetAuthor());
        // The time so far is added and the count restarted, so the next save does not add the same
        // stretch twice.
        m_summary->AddCountToEditTime();
        m_summary->StartEditTimeCount();
    }
    // Saving ends the undo history, whether or not the write succeeds.
    m_undo.Clear();
    const BOOL ok = CScriptDocument::OnSaveDocument(path);
    if (ok)
        CDocument::SetModifiedFlag(FALSE);
    return ok;
}

// Empties the book for reuse. Pages go before the style tables, because their cells refer to
// styles by key, and the views are told last, when GetCurrentPage already returns null.
void CSheetDoc::DeleteContents()
{
    m_undo.Clear();
    DestroyPages();
    m_buttonBar.Clear();
    m_fonts.clear();
    m_interiors.clear();
    UpdateAllViews(nullptr, kHintRedraw);
}

// ---- script host ----

HRESULT CSheetDoc::GetPageItemAttr(int index, ITypeInfo** typeInfo, QString& name, LONG dispIndex)
{
    // at() throws for an index outside the list instead of reading past it. S_FALSE reports a page
    // without a name, which a script could not address.
    CSheetPage* page = m_pages.at(index);
    if (page->m_strName.isEmpty())
        return S_FALSE;
    // The number given here is what ties the page to the host: FindItemDispID returns it for a
    // name, and GetItemDispatch finds the page by it.
    page->m_nDispIndex = dispIndex;
    name = page->m_strName;
    return page->GetClassTypeInfo(typeInfo);
}

HRESULT CSheetDoc::GetNextPageDispID(int index, LONG& dispIndex)
{
    CSheetPage* page = m_pages.at(index);
    if (page->m_strName.isEmpty())
        return S_FALSE;
    dispIndex = page->m_nDispIndex;
    return S_OK;
}

BOOL CSheetDoc::FindItemDispID(const QString& name, LONG& dispIndex)
{
    CSheetPage* page = FindPage(name);
    if (!page)
        return FALSE;
    dispIndex = page->m_nDispIndex;
    return TRUE;
}

// Passing true adds a reference, which the caller must release. Null means that no page carries
// this number.
IDispatch* CSheetDoc::GetItemDispatch(LONG dispIndex)
{
    for (CSheetPage* page : m_pages)
        if (page->m_nDispIndex == dispIndex)
            return page->GetIDispatch(true);
    return nullptr;
}

// These are the ids the constructor registered for events and class information, so both places
// must agree. For another kind, guid is left as it was.
void CSheetDoc::GetGUID(GuidType kind, GUID& guid)
{
    if (kind == guidDispatch)
        guid = IID_IBook;
    else if (kind == guidClass)
        guid = CLSID_ShtBook;
    else if (kind == guidEvents)
        guid = IID_IBookEvents;
}

HRESULT CSheetDoc::GetTypeLib(LCID, ITypeLib** pp)
{
    // The locale is ignored: each language gets the same type library.
    return SheetTypeLibRef(pp);
}
