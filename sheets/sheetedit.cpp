// The book's edit commands (undo and redo, the clipboard, find and replace) and its exports.
// The in-place editor of the view takes the edit commands while it is open.
#include "base/ui/appdata.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "sheets/page.h"
#include "sheets/sheetclip.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetfind.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetexport.h"
#include "sheets/sheethtml.h"
#include "sheets/sheetview.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace {

constexpr DWORD kOptHtmlExport = 0x8000; // the application's option: export as HTML

} // namespace

// Null covers three cases: no frame, no view, or a view that is not editing. Callers read null as
// "the command goes to the cells", so it is asked anew for each command and not kept.
QLineEdit* CSheetDoc::ActiveEditor() const
{
    const CSheetFrame* frame = GetSheetFrame();
    const CSheetView* view = frame ? frame->View() : nullptr;
    return view && view->IsEditing() ? view->Editor() : nullptr;
}

// The result tells only whether the id belongs here, not whether anything changed: with neither an
// editor nor a current page, copy does nothing and still returns true. The ids handled must stay
// the same as those in IsEditCommand.
bool CSheetDoc::RunEditCommand(UINT id)
{
    QLineEdit* editor = ActiveEditor();
    CSheetPage* page = GetCurrentPage();
    switch (id) {
    case ID_EDIT_UNDO:
        if (editor)
            editor->undo();
        else
            m_undo.Undo(this);
        return true;
    case ID_EDIT_REDO:
        // While the editor is open the command is swallowed, so the book's redo does not run
        // beneath a half-typed cell. UpdateEditCommand disables it in the same state.
        if (!editor)
            m_undo.Redo(this);
        return true;
    case ID_EDIT_CLEAR:
        if (editor)
            editor->del();
        else if (page)
            SheetClipboard::ClearCells(*page);
        return true;
    case ID_EDIT_COPY:
        if (editor)
            editor->copy();
        else if (page)
            SheetClipboard::CopyCells(*page);
        return true;
    case ID_EDIT_CUT:
        if (editor)
            editor->cut();
        else if (page)
            SheetClipboard::CutCells(*page);
        return true;
    case ID_EDIT_PASTE:
        if (editor)
            editor->paste();
        else if (page)
            SheetClipboard::Paste(*page);
        return true;
    case ID_EDIT_FIND: CSheetFind::Instance().OpenDialog(this, false); return true;
    case ID_EDIT_REPLACE: CSheetFind::Instance().OpenDialog(this, true); return true;
    case ID_EDIT_REPEAT: CSheetFind::Instance().Repeat(this); return true;
    case ID_SHEET_SAVE_HTML: SaveAsHtml(); return true;
    case ID_SHEET_TO_EXCEL: {
        // The handler gets skip by reference, and what it leaves there is converted to a Boolean.
        // A handler that stores 1 gets VARIANT_TRUE and stops the export; an untouched false, or a
        // text such as "abc" that does not convert, lets it go on.
        VARIANT skip = SheetFalse();
        FireEvent(kEvOnToExcel, {DispRef(&skip)});
        COleVariant answer(skip);
        if (FAILED(VariantChangeType(&answer, &answer, 0, VT_BOOL)) || answer.boolVal == VARIANT_FALSE) {
            // The application's option chooses the HTML worksheet over the values file.
            if (extGetAppData()->m_dwOptions & kOptHtmlExport)
                ExportToHtmlProgram();
            else
                ExportToExcel();
        }
        return true;
    }
    default: return false;
    }
}

bool CSheetDoc::IsEditCommand(UINT id)
{
    switch (id) {
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
    case ID_EDIT_CLEAR:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_FIND:
    case ID_EDIT_REPLACE:
    case ID_EDIT_REPEAT:
    case ID_SHEET_SAVE_HTML:
    case ID_SHEET_TO_EXCEL: return true;
    default: return false;
    }
}

// Finding, replacing, repeating and the exports return false although RunEditCommand runs them;
// their state is left to the caller.
bool CSheetDoc::UpdateEditCommand(UINT id, CCmdUI* cmdUI)
{
    QLineEdit* editor = ActiveEditor();
    switch (id) {
    case ID_EDIT_UNDO: cmdUI->Enable(editor ? editor->isUndoAvailable() : m_undo.CanUndo()); return true;
    case ID_EDIT_REDO: cmdUI->Enable(!editor && m_undo.CanRedo()); return true;
    case ID_EDIT_CLEAR:
    case ID_EDIT_COPY:
    // Without an editor these stay enabled even when the book has no current page; RunEditCommand
    // then does nothing.
    case ID_EDIT_CUT: cmdUI->Enable(!editor || editor->hasSelectedText()); return true;
    case ID_EDIT_PASTE: {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // The clipboard may give no data object, hence the null test. The editor takes only text,
        // while the cells have their own test.
        cmdUI->Enable(editor ? data && data->hasText() : SheetClipboard::CanPaste());
        return true;
    }
    default: return false;
    }
}

void CSheetDoc::SaveAsHtml()
{
    CSheetPage* page = GetCurrentPage();
    if (!page)
        return;
    const QString path = SheetHtml::AskPath();
    // A cancelled dialog gives an empty path and ends here, and a failed write never reaches the
    // offer to open the file.
    if (path.isEmpty() || !SheetHtml::WriteFile(*page, path))
        return;
    if (AfxMessageBox(AfxLoadString(IDS_SHEET_OPENHTML).arg(path), MB_OKCANCEL | MB_ICONWARNING) == IDOK)
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void CSheetDoc::ExportToHtmlProgram()
{
    // The page as an HTML worksheet that the desktop opens with its program for such files.
    CSheetPage* page = GetCurrentPage();
    if (!page)
        return;
    const QString path = SheetHtml::TemporaryPath();
    if (path.isEmpty() || !SheetHtml::WriteFile(*page, path))
        return;
    // The file is left in place, since the program may read it only after this call returns.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void CSheetDoc::ExportToExcel()
{
    // The page's values go to a spreadsheet program as a flat OpenDocument file (sheetexport.h);
    // a page beyond the limits is not exported.
    CSheetPage* page = GetCurrentPage();
    // The limits are tested first, so a page that is too large leaves no temporary file.
    if (!page || !SheetExport::FitsLimits(*page))
        return;
    // The wait cursor lasts until the function returns, on the early return too.
    CWaitCursor wait;
    // The desktop chooses the program by file type, so the name needs this extension.
    const QString path = SheetHtml::TemporaryPath(QStringLiteral(".fods"));
    if (path.isEmpty() || !SheetExport::WriteFile(*page, path))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
