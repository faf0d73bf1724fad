// The book's script editor (opening it, taking its text over, going to a script error), the
// compiled copy, and the hooks a derived book may override: the period pane's click, a double
// click on a cell that is not edited, the mode change.
#include "base/scripteditor/vbeditdoc.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/ui/hcdialog.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetview.h"

#include <QMainWindow>
#include <QTimer>

namespace {

// The editor bound to the book's script, while it is still open.
CVBEditDoc* scriptEditorOf(const CSheetDoc* book, CDocument* pointer)
{
    CVBEditManager* manager = extGetScriptEditManager();
    if (!pointer || !manager || !manager->Template() || !manager->IsEditorOpened(pointer))
        return nullptr;
    auto* editor = dynamic_cast<CVBEditDoc*>(pointer);
    return editor && editor->m_pOwner == book ? editor : nullptr;
}

void bringToFront(CFrameWnd* frame)
{
    if (QMainWindow* window = frame ? frame->mainWindow() : nullptr) {
        window->raise();
        window->activateWindow();
    }
}

} // namespace

bool CSheetDoc::TakeOverEditorText()
{
    CVBEditDoc* editor = scriptEditorOf(this, m_pScriptEditor);
    if (!editor || !editor->IsTextModified())
        return false;
    // The editor's save step writes its text into the script and clears its modified mark.
    return extGetScriptEditManager()->GetScriptTextIfChanged(editor);
}

void CSheetDoc::RestartIfScriptChanged(bool tell)
{
    if (m_bEditMode || !TakeOverEditorText())
        return;
    CSheetFrame* frame = GetSheetFrame();
    bringToFront(frame);
    if (tell)
        AfxMessageBox(AfxLoadString(IDS_SHEET_SCRIPT_CHANGED), MB_OK);
    // Directly: a running book does not take the modified flag by the usual rules.
    CDocument::SetModifiedFlag(TRUE);
    if (frame && frame->m_hWnd)
        frame->PostMessage(WM_COMMAND, ID_SHEET_RESTART, 0);
    else
        RunCommand(ID_SHEET_RESTART);
}

void CSheetDoc::ReturnFromEditor()
{
    if (!m_bEditMode) {
        RestartIfScriptChanged(false);
        return;
    }
    bringToFront(GetSheetFrame());
    LeaveEditMode();
}

void CSheetDoc::OnModeChanged()
{
    if (!m_bEditMode)
        return;
    if (CSheetFrame* frame = GetSheetFrame(); frame && frame->IsHelpBarVisible())
        frame->HideHelpBar();
}

void CSheetDoc::OpenScriptEditor(bool atError)
{
    if (!atError) {
        if (!m_bEditMode)
            return;
        UpdateAllViews(nullptr, kHintEndBarDesign);
    }
    CVBEditManager* manager = extGetScriptEditManager();
    if (!manager || IsCompiled())
        return;
    CDocument* editor = manager->OpenEditor(QString(), m_pScriptEditor, this, &m_strScript, 1, nullptr);
    if (editor && atError)
        CVBEditManager::GotoPosition(editor, m_nErrorLine, m_nErrorColumn);
}

void CSheetDoc::CloseScriptEditor()
{
    if (!scriptEditorOf(this, m_pScriptEditor)) {
        m_pScriptEditor = nullptr;
        return;
    }
    extGetScriptEditManager()->CloseEditor(m_pScriptEditor);
}

void CSheetDoc::SaveCompiledAs()
{
    m_bCompileOnSave = true;
    // The source's name with the compiled extension is proposed. Only the extension changes:
    // folders and names keep their letters, or the dialog would start in a folder that is not
    // there.
    QString proposed = GetPathName();
    if (proposed.endsWith(QStringLiteral(".zsh"), Qt::CaseInsensitive))
        proposed.replace(proposed.size() - 3, 3, QStringLiteral("zsc"));
    CFileDialogEx dialog(FALSE, QStringLiteral("zsc"), proposed, 0x00281806, AfxLoadString(IDS_SHEET_COMPILED_FILES),
                         AfxGetMainWnd());
    if (dialog.DoModal() == IDOK && !dialog.GetPathName().isEmpty()) {
        // A copy: the book keeps its own file, and its changes stay unsaved so that closing
        // still offers to keep them; the compiled copy was what the designer was for.
        const bool wasModified = IsModified();
        OnSaveDocument(dialog.GetPathName());
        CDocument::SetModifiedFlag(wasModified);
        if (CSheetFrame* frame = GetSheetFrame(); frame && frame->mainWindow())
            QTimer::singleShot(0, frame->mainWindow(), [w = frame->mainWindow()] { w->close(); });
    }
    m_bCompileOnSave = false;
}

void CSheetDoc::OnPeriodClick(int buttons)
{
    FireEvent(kEvOnPeriodClick, {COleVariant(LONG(buttons))});
}

void CSheetDoc::OnDoubleClick(CSheetPage*, QPoint)
{
    // Through the frame, which runs the command only while the script enables it.
    if (CSheetFrame* frame = GetSheetFrame(); frame && frame->m_hWnd)
        frame->PostMessage(WM_COMMAND, ID_SHEET_WHATTHIS, 0);
}
