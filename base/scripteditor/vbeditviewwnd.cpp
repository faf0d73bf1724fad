/*
 * Routes the editor window's commands to its text widget and ties that widget to the document and
 * the debugger. The message map picks a handler; many handlers pass one call on to the widget,
 * while running, opening an include and jumping to an event handler also involve other objects.
 * Breakpoints go to the debug window under the document's context name, both when one is toggled
 * and when a run starts. A right click stores the include name that the menu's update handler and
 * the open command read afterwards.
 */
#include "base/scripteditor/vbeditviewwnd.h"

#include "base/script/scriptdocument.h"
#include "base/scripteditor/scriptdebugwindow.h"
#include "base/scripteditor/vbeditdoc.h"
#include "base/scripteditor/vbeditids.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/scripteditor/vbeditview.h"
#include "base/scripteditor/vbfinddialog.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "platform/ui/helpkey.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "base/script/scriptrunner.h"
#include "base/foundation/commandids.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBlock>

namespace {

// Save before running (an option of the application's design mode).
constexpr DWORD kSaveBeforeRunOption = 0x100;

// The document a run of the editor's text uses: an error's place brings the user back here.
class CEditorRunDocument : public CScriptDocument {
public:
    // Lives on the stack of OnRun and does not own the view, so the view has to stay alive until
    // the run returns.
    explicit CEditorRunDocument(CVBEditViewWnd* view) : m_view(view) {}
    void OnGotoScriptError(const QString&, QPoint point) override
    {
        // The line is in y and the column in x, both counted from 0: the point (4, 9) puts the
        // caret on the tenth line, fifth column.
        m_view->Edit()->GotoLine(point.y(), point.x());
        if (CFrameWnd* frame = m_view->GetParentFrame())
            frame->BringWindowToTop();
    }

private:
    CVBEditViewWnd* m_view;
};

} // namespace

BEGIN_MESSAGE_MAP(CVBEditViewWnd, CView)
ON_COMMAND(ID_VBEDIT_INDENT, OnIndent)
ON_COMMAND(ID_VBEDIT_UNINDENT, OnUnindent)
ON_COMMAND(ID_VBEDIT_COMMENT, OnComment)
ON_COMMAND(ID_VBEDIT_UNCOMMENT, OnUncomment)
ON_COMMAND(ID_VBEDIT_LOWER, OnLower)
ON_COMMAND(ID_VBEDIT_UPPER, OnUpper)
ON_COMMAND(ID_VBEDIT_SUB, OnInsertSub)
ON_COMMAND(ID_VBEDIT_FUNCTION, OnInsertFunction)
ON_COMMAND(ID_VBEDIT_STRING, OnStringEditor)
ON_COMMAND(ID_VBEDIT_RUN, OnRun)
ON_COMMAND(ID_VBEDIT_OPEN_INCLUDE, OnOpenInclude)
ON_UPDATE_COMMAND_UI(ID_VBEDIT_OPEN_INCLUDE, OnUpdateOpenInclude)
ON_COMMAND(ID_EDIT_CUT, OnCut)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
ON_COMMAND(ID_EDIT_PASTE, OnPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
ON_COMMAND(ID_EDIT_FIND, OnFind)
ON_COMMAND(ID_EDIT_REPLACE, OnReplace)
ON_COMMAND(ID_EDIT_UNDO, OnUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateUndo)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateSave)
ON_COMMAND(ID_FILE_PRINT, OnPrint)
ON_COMMAND(ID_SCRIPT_HELP, OnScriptHelp)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnPrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnPrintPreview)
ON_UPDATE_COMMAND_UI(ID_VBEDIT_POSITION, OnUpdatePosition)
END_MESSAGE_MAP()

QWidget* CVBEditViewWnd::CreateViewWidget(QWidget* parent)
{
    auto* edit = new CVBEditView(parent);
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt gives this position in viewport coordinates, so it is mapped through
    // the viewport; mapping through the widget would shift the menu by the viewport's margins.
    QObject::connect(edit, &QWidget::customContextMenuRequested,
                     [this, edit](const QPoint& at) { OnContextMenu(edit->viewport()->mapToGlobal(at)); });
    // Breakpoints set here hold for every run of this module, from the editor or elsewhere.
    QObject::connect(edit, &CVBEditView::breakpointToggled, [this, edit](int, bool) {
        if (CVBEditDoc* doc = Doc())
            CScriptDebugWindow::SetEditorBreakpoints(doc->ContextName(), edit->Breakpoints());
    });
    return edit;
}

CVBEditView* CVBEditViewWnd::Edit() const
{
    return qobject_cast<CVBEditView*>(GetSafeHwnd());
}

CVBEditDoc* CVBEditViewWnd::Doc() const
{
    return dynamic_cast<CVBEditDoc*>(GetDocument());
}

void CVBEditViewWnd::OnUpdate(CView*, LPARAM lHint)
{
    CVBEditView* edit = Edit();
    if (!edit)
        return;
    if (lHint == kHintTextSet) {
        edit->moveCursor(QTextCursor::End);
        return;
    }
    if (lHint != kHintGotoHandler && lHint != kHintShowHandler)
        return;
    // The handler's head, whole words, any case; inserted at the end when missing (hint 2).
    const QTextCursor kept = edit->textCursor();
    // The search starts at the top, not at the caret, and a hit leaves the head selected. Whole
    // words keep "Sub Button_Click" from matching inside "Sub Button_Click2".
    QTextCursor found = edit->document()->find(m_handlerHead, 0, QTextDocument::FindWholeWords);
    if (!found.isNull()) {
        edit->setTextCursor(found);
    } else if (lHint == kHintGotoHandler) {
        // For the head "Sub Button_Click" and the parameters "x" this appends a line break, "Sub
        // Button_Click(x)", an empty line, "End Sub" and a line break. Empty parameters leave the
        // brackets out. The cursor moves with the insertion, so the caret ends up after the new
        // procedure.
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        QString text = u'\n' + m_handlerHead;
        if (!m_handlerParams.isEmpty())
            text += u'(' + m_handlerParams + u')';
        text += QStringLiteral("\n\nEnd Sub\n");
        end.insertText(text);
        edit->setTextCursor(end);
    } else {
        edit->setTextCursor(kept);
    }
    edit->setFocus();
}

void CVBEditViewWnd::OnScriptHelp()
{
    // F1: the help's page of the word at the caret, or its contents for no word.
    const QString path = extGetAppData()->m_strScriptHelpPath;
    CWinApp* app = AfxGetApp();
    if (path.isEmpty() || !app)
        return;
    // The help call gets the address of this string as an integer, so the word is held in a local
    // that lives until the call returns.
    const QString word = Edit()->HelpWordAtCaret();
    if (word.isEmpty())
        app->HtmlHelpOrWinHelp(path, HELP_FINDER, 0);
    else
        app->HtmlHelpOrWinHelp(path, HELP_KEY, reinterpret_cast<std::uintptr_t>(&word));
}

void CVBEditViewWnd::OnIndent()
{
    Edit()->BlockCommand(u'\t', true);
}
void CVBEditViewWnd::OnUnindent()
{
    Edit()->BlockCommand(u'\t', false);
}
void CVBEditViewWnd::OnComment()
{
    Edit()->BlockCommand(u'\'', true);
}
// Takes one apostrophe off each selected line, so "''x = 1" becomes "'x = 1" and needs a second
// call to become code.
void CVBEditViewWnd::OnUncomment()
{
    Edit()->BlockCommand(u'\'', false);
}
void CVBEditViewWnd::OnLower()
{
    Edit()->ChangeCase(false);
}
void CVBEditViewWnd::OnUpper()
{
    Edit()->ChangeCase(true);
}
void CVBEditViewWnd::OnInsertSub()
{
    Edit()->InsertProcedure(QStringLiteral("Sub"));
}
void CVBEditViewWnd::OnInsertFunction()
{
    Edit()->InsertProcedure(QStringLiteral("Function"));
}
void CVBEditViewWnd::OnStringEditor()
{
    Edit()->EditStringLiteral();
}
void CVBEditViewWnd::OnCut()
{
    Edit()->cut();
}
void CVBEditViewWnd::OnCopy()
{
    Edit()->copy();
}
void CVBEditViewWnd::OnPaste()
{
    Edit()->paste();
}
void CVBEditViewWnd::OnFind()
{
    CVBFindDialog::Open(Edit(), false);
}
void CVBEditViewWnd::OnReplace()
{
    CVBFindDialog::Open(Edit(), true);
}

void CVBEditViewWnd::OnRun()
{
    CVBEditDoc* doc = Doc();
    CVBEditView* edit = Edit();
    if (!doc || !edit)
        return;
    // A new module that has no file yet runs as it stands ("Без имени"): saving it first would
    // stop the run at a file dialog.
    const bool hasHome = doc->IsOwnerText() || !doc->GetPathName().isEmpty();
    // SendMessage returns only after the save command was handled, so saving comes before the run.
    // The run takes its text from the widget, not from the file.
    if (hasHome && doc->IsTextModified() && (extGetAppData()->m_dwOptions & kSaveBeforeRunOption))
        if (CFrameWnd* frame = GetParentFrame())
            frame->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    const QString context = doc->ContextName();
    // The breakpoints go in before the engine starts, under the same context name that RunScript
    // gets below.
    CScriptDebugWindow::SetEditorBreakpoints(context, edit->Breakpoints());
    CEditorRunDocument run(this);
    run.SetPathName(context, FALSE);
    run.SetTitle(QStringLiteral("Module"));
    // The debug helper is tried only when the interfaces were created; either failure ends the run
    // before any of the text is executed.
    if (FAILED(run.CreateNoNameScriptInterfaces()) || FAILED(run.CreateDebugDocHelper())) {
        AfxMessageBox(IDS_SCRIPT_GENERAL_ERROR, MB_OK | MB_ICONERROR);
        return;
    }
    run.RunScript(edit->Text(), context); // errors went to the error dialog
    run.ReleaseEngine();
}

// The name is fetched before the menu opens because OnUpdateOpenInclude enables and labels the
// item from it. It comes from the caret's line, which need not be the line under the mouse.
void CVBEditViewWnd::OnContextMenu(QPoint global)
{
    m_includeName = Edit()->IncludeNameAtCaret();
    extTrackPopupMenu(IDR_VBEDIT_POPUP, m_includeName.isEmpty() ? 0 : 2, GetParentFrame(), global, 0, false);
}

// The name kept by the last right click wins, so the module opened is the one the menu item
// showed; the caret's line is asked only when no name is kept.
void CVBEditViewWnd::OnOpenInclude()
{
    if (m_includeName.isEmpty())
        m_includeName = Edit()->IncludeNameAtCaret();
    if (m_includeName.isEmpty())
        return;
    CDocument* editor = nullptr;
    extGetScriptEditManager()->OpenEditor(m_includeName, editor, nullptr, nullptr, 1, nullptr);
}

void CVBEditViewWnd::OnUpdatePaste(CCmdUI* pCmdUI)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    pCmdUI->Enable(data && data->hasText());
}

void CVBEditViewWnd::OnUpdateOpenInclude(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_includeName.isEmpty());
    if (!m_includeName.isEmpty())
        pCmdUI->SetText(AfxLoadString(IDS_VBEDIT_OPEN_INCLUDE).arg(m_includeName));
}

// Text that belongs to an owner never enables Save, even when modified.
void CVBEditViewWnd::OnUpdateSave(CCmdUI* pCmdUI)
{
    CVBEditDoc* doc = Doc();
    pCmdUI->Enable(doc && !doc->IsOwnerText() && doc->IsTextModified());
}

void CVBEditViewWnd::OnUpdatePosition(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(Edit()->PositionText());
}

// The dialog writes the user's choices into the printer, which is declared first so that it
// outlives the dialog pointing to it. Cancelling prints nothing.
void CVBEditViewWnd::OnPrint()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, GetSafeHwnd());
    if (dialog.exec() == QDialog::Accepted)
        Edit()->Print(&printer);
}

// The preview asks for its pages again when its settings change, so Print may run several times
// inside exec, each time on the printer the signal passes in.
void CVBEditViewWnd::OnPrintPreview()
{
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, GetSafeHwnd());
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [this](QPrinter* p) { Edit()->Print(p); });
    preview.exec();
}
