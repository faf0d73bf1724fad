// The commands of a designed dialog that its document handles: the test run, the font, the grid,
// snapping and locking, auto-size, compiling, the program in the script editor and saving.
#include "dialogs/dialogdoc.h"

#include "base/foundation/commandids.h"
#include "base/foundation/messages.h"
#include "base/properties/propertylist.h"
#include "base/scripteditor/vbeditdoc.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/ui/appdata.h"
#include "base/ui/hcdialog.h"
#include "dialogs/designer/designdialogs.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/designer/dialogtools.h"
#include "dialogs/designer/dialogview.h"
#include "dialogs/dialogmanager.h"
#include "dialogs/dialogids.h"
#include "platform/core/contexthook.h"
#include "platform/ui/logfont.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "base/scripteditor/vbeditids.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>

namespace {

constexpr DWORD kOptionSaveBeforeRun = 0x100;

// Looks at the document's first view only, so the result is null when there is no view yet or when
// that view is of another class; callers test it.
CDialogView* designerViewOf(const CDialogDoc* doc)
{
    return dynamic_cast<CDialogView*>(doc->GetFirstView());
}

// The open script editor that `pointer` names when it still shows the program of `doc` (an
// editor closed by the user leaves the pointer stale).
CVBEditDoc* boundEditor(CDocument* pointer, const CDialogDoc* doc)
{
    if (!pointer)
        return nullptr;
    CVBEditManager* manager = extGetScriptEditManager();
    // The manager is asked whether the editor is still open before the cast below touches the
    // object, since dynamic_cast on a destroyed document would read freed memory.
    if (!manager || !manager->Template() || !manager->IsEditorOpened(pointer))
        return nullptr;
    auto* editor = dynamic_cast<CVBEditDoc*>(pointer);
    // An open editor may belong to another owner by now, so being open is not enough: it must
    // still be bound to this document.
    return editor && editor->m_pOwner == doc ? editor : nullptr;
}

// The main window's property pane would show the design of items that are running: it steps
// aside for a test run. True when it was visible and is hidden now.
bool hidePropertyPane()
{
    CWnd* main = AfxGetMainWnd();
    // A state of 0 means there is nothing to hide. Returning false then also keeps
    // showPropertyPaneAgain from opening a pane the user had closed.
    if (!main || main->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_PROPERTY_PANE, 0) == 0)
        return false;
    // The same command shows and hides the pane, which is why its state is asked first both here
    // and in showPropertyPaneAgain.
    main->SendMessage(WM_COMMAND, ID_PROPERTY_PANE, 0);
    return true;
}

void showPropertyPaneAgain(bool wasVisible)
{
    CWnd* main = AfxGetMainWnd();
    // The state is asked again because the pane may have come back during the run; sending the
    // command then would hide it.
    if (wasVisible && main && main->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_PROPERTY_PANE, 0) == 0)
        main->SendMessage(WM_COMMAND, ID_PROPERTY_PANE, 0);
}

} // namespace

BEGIN_MESSAGE_MAP(CDialogDoc, CScriptDocument)
ON_COMMAND(ID_DESIGN_TEST_RUN, OnTestRun)
ON_COMMAND(ID_VBEDIT_OWNER, OnRunFromEditor)
ON_COMMAND(ID_DESIGN_GOTO_ERROR, OnGotoError)
ON_COMMAND(ID_DESIGN_FONT, OnChooseFont)
ON_COMMAND(ID_DESIGN_SHOW_GRID, OnToggleGrid)
ON_UPDATE_COMMAND_UI(ID_DESIGN_SHOW_GRID, OnUpdateToggleGrid)
ON_COMMAND(ID_DESIGN_SNAP, OnToggleSnap)
ON_UPDATE_COMMAND_UI(ID_DESIGN_SNAP, OnUpdateToggleSnap)
ON_COMMAND(ID_DESIGN_LOCK, OnToggleLock)
ON_UPDATE_COMMAND_UI(ID_DESIGN_LOCK, OnUpdateToggleLock)
ON_COMMAND(ID_DESIGN_GRID_SETUP, OnGridSetup)
ON_COMMAND(ID_DESIGN_AUTO_SIZE, OnAutoSizeCommand)
ON_UPDATE_COMMAND_UI(ID_DESIGN_AUTO_SIZE, OnUpdateAutoSize)
ON_COMMAND(ID_DESIGN_COMPILE, OnCompile)
ON_COMMAND(ID_DESIGN_SHOW_PROGRAM, OnShowProgram)
ON_UPDATE_COMMAND_UI(ID_DESIGN_SHOW_PROGRAM, OnUpdateShowProgram)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDialogDoc::ChooseControl& CDialogDoc::ChooseControlHook()
{
    return zemHook<CDialogDoc, ChooseControl>();
}

bool CDialogDoc::ChooseInsertedControl(GUID& clsid)
{
    // An installed hook stands in for the dialog, and its result is returned as it is.
    if (const ChooseControl& choose = ChooseControlHook())
        return choose(clsid);
    CInsertControlDlg dlg(AfxGetMainWnd());
    // On cancel the caller's clsid stays untouched.
    if (dlg.DoModal() != IDOK)
        return false;
    clsid = dlg.m_clsidSelected;
    return true;
}

// ---- the script editor ----

void CDialogDoc::TakeEditorText()
{
    if (CVBEditDoc* editor = boundEditor(m_pScriptEditor, this))
        extGetScriptEditManager()->GetScriptTextIfChanged(editor);
}

void CDialogDoc::CloseScriptEditor()
{
    // A stale pointer is only forgotten. It may name a destroyed editor or one bound to another
    // owner, so nothing is called on it.
    if (!boundEditor(m_pScriptEditor, this)) {
        m_pScriptEditor = nullptr;
        return;
    }
    TakeEditorText();
    extGetScriptEditManager()->CloseEditor(m_pScriptEditor);
}

void CDialogDoc::DetachScriptEditor()
{
    // The editor is looked up before the member is cleared, because boundEditor needs the pointer.
    // Unlike CloseScriptEditor, this does not take the text back into the document.
    CVBEditDoc* editor = boundEditor(m_pScriptEditor, this);
    m_pScriptEditor = nullptr;
    if (!editor)
        return;
    // Bound to nothing, the editor is a module without a file: closing it asks before its
    // edits are lost.
    editor->m_pOwner = nullptr;
    // The editor was opened on the address of m_strScript, so this pointer would dangle if the
    // editor outlived the document.
    editor->m_pOwnerText = nullptr;
    if (CView* view = editor->GetFirstView())
        if (CFrameWnd* frame = view->GetParentFrame(); frame && frame->mainWindow())
            frame->mainWindow()->close();
}

void CDialogDoc::OnCloseDocument()
{
    // The editor goes first, while m_strScript, the text it works on, still exists.
    CloseScriptEditor();
    CScriptDocument::OnCloseDocument();
}

// ---- saving ----

bool CDialogDoc::DoFileSave()
{
    // The program being edited is part of what is saved.
    TakeEditorText();
    QString path = GetPathName();
    // A path containing '#' counts as no file name, so the user is asked for one. Saving under a
    // name with '#' in it therefore asks again the next time.
    if (path.isEmpty() || path.contains(u'#')) {
        const QString ext = FileExtension(false);
        CFileDialogEx dlg(FALSE, ext, GetTitle(), 0x281806, FileFilter(false), AfxGetMainWnd());
        if (dlg.DoModal() != IDOK)
            return false;
        path = dlg.GetPathName();
    }
    // The path and the modified flag change only after a successful write; a failed save leaves
    // the document modified under its old path.
    if (!OnSaveDocument(path))
        return false;
    SetPathName(path, TRUE);
    SetModifiedFlag(FALSE);
    return true;
}

void CDialogDoc::OnFileSave()
{
    m_undo.ClearUndo();
    m_undo.ClearRedo();
    DoFileSave();
}

void CDialogDoc::OnFileSaveAs()
{
    m_undo.ClearUndo();
    m_undo.ClearRedo();
    const QString previous = GetPathName();
    // With the path empty, DoFileSave takes its dialog branch. If the user cancels or the write
    // fails, the previous path is put back.
    SetPathName(QString(), FALSE);
    if (!DoFileSave())
        SetPathName(previous, FALSE);
}

void CDialogDoc::OnUpdateFileSave(CCmdUI* ui)
{
    ui->Enable(IsModified());
}

bool CDialogDoc::SaveModified()
{
    // The text is fetched before the flag is tested, so that program edits still sitting in the
    // editor can count as a change.
    TakeEditorText();
    if (!IsModified())
        return true;
    if (CDialogView* view = designerViewOf(this); view && view->GetParentFrame() && view->GetParentFrame()->m_hWnd)
        view->GetParentFrame()->m_hWnd->raise();
    const int answer =
        AfxMessageBox(AfxLoadString(IDS_SAVE_CHANGES_TO).arg(GetTitle()), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    // Yes passes on the result of the save, so cancelling the file dialog also stops the closing.
    // No returns true with the modified flag still set.
    if (answer == IDYES)
        return DoFileSave();
    return true;
}

bool CDialogDoc::CanCloseFrame()
{
    // The script editor is closed only once the user has let the closing go ahead; after a cancel
    // it stays open.
    if (!SaveModified())
        return false;
    CloseScriptEditor();
    return true;
}

QString CDialogDoc::FileExtension(bool compiled) const
{
    return compiled ? QStringLiteral("zdc") : QStringLiteral("zdg");
}

QString CDialogDoc::FileFilter(bool compiled) const
{
    return AfxLoadString(compiled ? IDS_DLG_FILTER_COMPILED : IDS_DLG_FILTER);
}

// ---- the test run ----

void CDialogDoc::RunSavedFile()
{
    extGetDialogManager()->RunDialog(GetPathName());
}

void CDialogDoc::OnTestRun()
{
    // A second run started during the first would refill m_testCopies while m_pItems still points
    // at it.
    if (IsRunning())
        return;
    // No undo step reaches back across a test run: after an ordinary run, m_items holds different
    // objects than before.
    m_undo.ClearUndo();
    m_undo.ClearRedo();
    NotifyViews(HintLeaveTabOrder);
    // The view's selection holds raw item pointers, and the items are released after the run, so
    // the selection must be emptied first.
    NotifyViews(HintSelect, nullptr);
    CDialogTool::ResetTool();
    // The run shows the program as the editor has it.
    TakeEditorText();
    if (HasActiveXItem()) {
        // Hosted controls run from the file, as the program will run them.
        if (IsModified() && !DoFileSave())
            return;
        const bool paneWasVisible = hidePropertyPane();
        RunSavedFile();
        showPropertyPaneAgain(paneWasVisible);
        return;
    }
    CAppData* app = extGetAppData();
    // Unlike the hosted-control branch, this run works on the items in memory, so it goes ahead
    // even when the save is cancelled or fails.
    if (IsModified() && app && (app->m_dwOptions & kOptionSaveBeforeRun))
        DoFileSave();
    const bool paneWasVisible = hidePropertyPane();
    // The run works on the items; the designer keeps showing copies of them meanwhile, and the
    // copies are what the design goes on with.
    m_testCopies.clear();
    for (CDialogItem* item : m_items) {
        CDialogItem* copy = item->Clone();
        if (!copy)
            continue;
        copy->PrepareTestRun();
        copy->SetTestSource(item);
        m_testCopies.push_back(copy);
    }
    // From here until m_pItems is set back, whoever reads the items through it sees the copies,
    // not the running originals.
    m_pItems = &m_testCopies;
    for (CDialogItem* item : m_items)
        item->OnBeforeTestRun();
    RunModal();
    for (CDialogItem* item : m_items)
        item->OnAfterTestRun();
    for (CDialogItem* item : m_items) {
        // Someone else may still hold a reference, so the item can outlive this release; it must
        // not keep a pointer to the document.
        item->m_pDoc = nullptr;
        item->ExternalRelease();
    }
    // The copies become the design. A moved-from vector has unspecified contents, hence the clear
    // that follows; m_pItems must then return to m_items, as m_testCopies is empty.
    m_items = std::move(m_testCopies);
    m_testCopies.clear();
    for (CDialogItem* item : m_items)
        item->m_pDoc = this;
    m_pItems = &m_items;
    NotifyViews(HintRedraw);
    showPropertyPaneAgain(paneWasVisible);
}

// ---- font, grid, snap, lock, auto-size ----

void CDialogDoc::OnChooseFont()
{
    LOGFONT lf;
    lf.SetFaceName(m_strFontName);
    // Points become a negative pixel height, which stands for character height in a LOGFONT. At 96
    // dpi, 9 points give 96 * 9 * 10 / 720 = 12, so -12.
    lf.lfHeight = -(AfxScreenLogPixelsY() * m_nFontSize * 10 / 720);
    lf.lfCharSet = 1;
    const auto& choose = extPropertyDialogs().chooseFont;
    if (!choose || !choose(lf))
        return;
    const QString face = lf.FaceName();
    // The way back rounds, which makes up for the truncation above: at 96 dpi, 8 points became 10
    // pixels, and 10 * 72 / 96 = 7.5 rounds to 8 again. Sizes outside 6 to 18 are clamped, so 24
    // points become 18.
    const int size = std::clamp(int(qRound(std::abs(lf.lfHeight) * 72.0 / AfxScreenLogPixelsY())), 6, 18);
    if (face == m_strFontName && size == m_nFontSize)
        return;
    // Recorded before the members change, while the document still has the old font.
    m_undo.RecordDialog(CDialogUndo::Font, this);
    SetModified(true);
    m_strFontName = face;
    m_nFontSize = size;
    NotifyViews(HintFont);
}

void CDialogDoc::OnToggleGrid()
{
    // The grid, snap and lock switches are bits of the document's own flags, so flipping one marks
    // the document modified; none of them records an undo step.
    m_nFlags ^= DOC_SHOW_GRID;
    SetModified(true);
    NotifyViews(HintRedraw);
}

void CDialogDoc::OnToggleSnap()
{
    m_nFlags ^= DOC_SNAP;
    SetModified(true);
    NotifyViews(HintRedraw);
}

void CDialogDoc::OnToggleLock()
{
    m_nFlags ^= DOC_LOCKED;
    SetModified(true);
    NotifyViews(HintRedraw);
}

void CDialogDoc::OnUpdateToggleGrid(CCmdUI* ui)
{
    ui->SetCheck((m_nFlags & DOC_SHOW_GRID) ? 1 : 0);
}

void CDialogDoc::OnUpdateToggleSnap(CCmdUI* ui)
{
    ui->SetCheck((m_nFlags & DOC_SNAP) ? 1 : 0);
}

void CDialogDoc::OnUpdateToggleLock(CCmdUI* ui)
{
    ui->SetCheck((m_nFlags & DOC_LOCKED) ? 1 : 0);
}

void CDialogDoc::OnGridSetup()
{
    CGridSetupDialog dlg(AfxGetMainWnd());
    dlg.m_bSnap = (m_nFlags & DOC_SNAP) ? 1 : 0;
    dlg.m_nStepX = m_sizeGrid.width();
    dlg.m_nStepY = m_sizeGrid.height();
    if (dlg.DoModal() != IDOK)
        return;
    const QSize steps(dlg.m_nStepX, dlg.m_nStepY);
    const bool snap = dlg.m_bSnap != 0;
    // Confirming the dialog without a change leaves the document unmodified.
    if (steps == m_sizeGrid && snap == ((m_nFlags & DOC_SNAP) != 0))
        return;
    m_sizeGrid = steps;
    m_nFlags = snap ? (m_nFlags | DOC_SNAP) : (m_nFlags & ~DOC_SNAP);
    SetModified(true);
    NotifyViews(HintRedraw);
}

void CDialogDoc::OnAutoSizeCommand()
{
    AutoSize();
}

void CDialogDoc::OnUpdateAutoSize(CCmdUI* ui)
{
    ui->Enable(!m_items.empty() && !(m_nFlags & DOC_LOCKED));
}

// ---- compile and program ----

void CDialogDoc::OnCompile()
{
    TakeEditorText();
    // A title of "Login.zdg" is proposed as "login.zdc"; a title without the extension is only
    // lowercased.
    QString name = GetTitle().toLower().replace(FileExtension(false), FileExtension(true));
    CFileDialogEx dlg(FALSE, FileExtension(true), name, 0x281806, FileFilter(true), AfxGetMainWnd());
    if (dlg.DoModal() != IDOK)
        return;
    // A failed write leaves the designer open. After a success the close is queued with a zero
    // timer, so this handler finishes first, and the timer is dropped if the window is destroyed
    // before it fires.
    if (!SaveCopy(dlg.GetPathName(), true))
        return;
    // The compiled file is what the designer was for: its window closes.
    if (CDialogView* view = designerViewOf(this))
        if (CFrameWnd* frame = view->GetParentFrame(); frame && frame->mainWindow())
            QTimer::singleShot(0, frame->mainWindow(), [w = frame->mainWindow()] { w->close(); });
}

void CDialogDoc::OnShowProgram()
{
    if (m_bPackedCode)
        return;
    CVBEditManager* manager = extGetScriptEditManager();
    if (!manager)
        return;
    // The editor works on the document's own text: a name would make it read the file as a module.
    CDocument* editor = manager->OpenEditor(QString(), m_pScriptEditor, this, &m_strScript, 1, nullptr);
    if (!editor)
        return;
    CDialogView* view = designerViewOf(this);
    // The editor is sent to the first selected item, or to the dialog itself when nothing is
    // selected. The casts give both branches one type, as the conditional operator needs.
    CCmdTarget* object = view && view->GetFirstSelected() ? static_cast<CCmdTarget*>(view->GetFirstSelected())
                                                          : static_cast<CCmdTarget*>(this);
    if (CView* editorView = editor->GetFirstView())
        if (CFrameWnd* frame = editorView->GetParentFrame())
            frame->PostMessage(WM_VBEDIT_GOTO, EDITOR_GOTO_EVENTS, reinterpret_cast<LPARAM>(object));
}

void CDialogDoc::OnGotoError()
{
    if (m_bPackedCode)
        return;
    // Opened as in OnShowProgram, on the document's own text, so the error position refers to
    // m_strScript.
    if (CVBEditManager* manager = extGetScriptEditManager())
        CVBEditManager::GotoPosition(manager->OpenEditor(QString(), m_pScriptEditor, this, &m_strScript, 1, nullptr),
                                     m_ptError.y(), m_ptError.x());
}

void CDialogDoc::OnRunFromEditor()
{
    // The designer comes to the front before the run starts; OnTestRun then fetches the editor's
    // current text itself.
    if (CFrameWnd* frame = GetParentFrame())
        frame->BringWindowToTop();
    OnTestRun();
}

void CDialogDoc::OnUpdateShowProgram(CCmdUI* ui)
{
    ui->Enable(!m_bPackedCode);
}
