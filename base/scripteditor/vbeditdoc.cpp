/*
 * Connects a script editor to the place its text is kept: a string belonging to an owner document,
 * a keyed store reached through the main window, or a module file. The text itself lives in the
 * edit view, so loading, saving and the modified flag all go through EditView. Saving and closing
 * test for owner text first, then for a key, and treat the rest as a file. Other windows are told
 * of results by messages to their frames.
 */
#include "base/scripteditor/vbeditdoc.h"

#include "base/foundation/commandids.h"
#include "base/foundation/utilities.h"
#include "base/script/codefile.h"
#include "base/scripteditor/vbeditids.h"
#include "base/scripteditor/vbeditview.h"
#include "base/ui/hcdialog.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"

#include <QFile>
#include <QSaveFile>

namespace {

QString untitled()
{
    return AfxLoadString(IDS_VBEDIT_UNTITLED);
}

// The frame of a document's first view.
CFrameWnd* documentFrameOf(const CDocument* doc)
{
    // Null for a missing document as well as for one without a view; callers test the result
    // before posting.
    CView* view = doc ? doc->GetFirstView() : nullptr;
    return view ? view->GetParentFrame() : nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CVBEditDoc, CDocument)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
ON_COMMAND(ID_VBEDIT_OWNER, OnOwnerCommand)
ON_COMMAND(ID_VBEDIT_BROWSER, OnObjectBrowser)
ON_UPDATE_COMMAND_UI(ID_VBEDIT_BROWSER, OnUpdateAlways)
ON_COMMAND(ID_VBEDIT_SAVE_COMPILED, OnSaveCompiled)
END_MESSAGE_MAP()

CVBEditView* CVBEditDoc::EditView() const
{
    // Takes the first view whose window is a CVBEditView. Without one, Text is empty, SetText does
    // nothing and the text counts as unmodified.
    for (CView* view : Views())
        if (auto* edit = qobject_cast<CVBEditView*>(view->GetSafeHwnd()))
            return edit;
    return nullptr;
}

QString CVBEditDoc::Text() const
{
    CVBEditView* view = EditView();
    return view ? view->Text() : QString();
}

void CVBEditDoc::SetText(const QString& text)
{
    if (CVBEditView* view = EditView())
        view->SetText(text);
}

bool CVBEditDoc::IsTextModified() const
{
    CVBEditView* view = EditView();
    return view && view->document()->isModified();
}

void CVBEditDoc::SetTextModified(bool modified)
{
    if (CVBEditView* view = EditView())
        view->document()->setModified(modified);
}

QString CVBEditDoc::ContextName() const
{
    return GetPathName().isEmpty() ? untitled() : GetPathName();
}

BOOL CVBEditDoc::OnOpenDocument(const QString& path)
{
    QFile file(path);
    QString text;
    // A failed read returns before SetText, so the editor keeps what it showed.
    if (!file.open(QIODevice::ReadOnly) || !extLoadAnsiTextFromFile(file, text)) {
        ReportFileError(path, file.errorString());
        return FALSE;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    SetText(text);
    return TRUE;
}

BOOL CVBEditDoc::OnSaveDocument(const QString& path)
{
    // A new file renamed over the old one: a failed write leaves the module as it was.
    QSaveFile file(path);
    // The steps run in order and stop at the first failure. Until commit succeeds, the old file
    // stays in place.
    if (!file.open(QIODevice::WriteOnly) || !extWriteAnsiTextToFile(file, Text()) || !file.commit()) {
        ReportFileError(path, file.errorString());
        return FALSE;
    }
    SetTextModified(false);
    return TRUE;
}

bool CVBEditDoc::SaveFile(bool ask)
{
    QString path = GetPathName();
    if (ask || path.isEmpty()) {
        QString proposed = GetTitle();
        // Only the last extension is cut: "report.v2.zvb" is proposed as "report.v2".
        if (proposed.contains(u'.'))
            proposed = proposed.left(proposed.lastIndexOf(u'.'));
        CFileDialogEx dlg(FALSE, QStringLiteral("zvb"), proposed, 0, AfxLoadString(IDS_VBEDIT_MODULE_FILES),
                          AfxGetMainWnd());
        if (dlg.DoModal() != IDOK)
            return false;
        path = dlg.GetPathName();
    }
    if (!OnSaveDocument(path))
        return false;
    // Text that belongs to an owner is only copied to the file, so the document does not take over
    // its path.
    if (!IsOwnerText())
        SetPathName(path);
    return true;
}

bool CVBEditDoc::SaveKeyed()
{
    const QString text = Text();
    // The request points at the local text. That works because SendMessage returns only after the
    // message is handled; a posted message would outlive the string.
    SCRIPT_SAVE_REQUEST request{0, m_nKey, &text};
    CWnd* main = AfxGetMainWnd();
    // A nonzero answer means the text was taken, and only then is the modified flag cleared.
    if (main && main->SendMessage(WM_SCRIPT_SAVE_KEYED, 0, reinterpret_cast<LPARAM>(&request)) != 0) {
        SetTextModified(false);
        return true;
    }
    return false; // refused: the editor stays modified
}

void CVBEditDoc::TellOwnerSaved()
{
    if (CFrameWnd* frame = documentFrameOf(m_pOwner))
        frame->PostMessage(WM_COMMAND, ID_VBEDIT_MODULE_SAVED, 0);
}

void CVBEditDoc::OnFileSave()
{
    // Owner text has no file or key to save to; SaveModified hands it back to the owner.
    if (IsOwnerText())
        return;
    if (IsKeyed()) {
        SaveKeyed();
        return;
    }
    // SaveFile stands first in the test, so the owner hears only of a save that succeeded.
    if (SaveFile(false) && m_pOwner)
        TellOwnerSaved();
}

void CVBEditDoc::OnFileSaveAs()
{
    if (!IsOwnerText()) {
        SaveFile(true);
        return;
    }
    // A copy of the owner's script in a file; the editor stays bound to the owner.
    const QString title = GetTitle();
    SaveFile(true);
    SetTitle(title);
}

void CVBEditDoc::OnOwnerCommand()
{
    // With an owner, its frame gets the command; without one, the editor's own frame is told to
    // run the script. An owner without a frame gets nothing.
    if (m_pOwner) {
        if (CFrameWnd* frame = documentFrameOf(m_pOwner))
            frame->PostMessage(WM_COMMAND, ID_VBEDIT_OWNER, 0);
    } else if (CFrameWnd* frame = documentFrameOf(this)) {
        frame->PostMessage(WM_COMMAND, ID_VBEDIT_RUN, 0);
    }
}

void CVBEditDoc::OnObjectBrowser()
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, ID_VBEDIT_BROWSER, 0);
}

void CVBEditDoc::OnSaveCompiled()
{
    // Lower case lets the replacement find the extension however it was typed: "Test.ZVB" becomes
    // "test.zvc".
    QString proposed = GetTitle().toLower();
    proposed.replace(QStringLiteral("zvb"), QStringLiteral("zvc"));
    CFileDialogEx dlg(FALSE, QStringLiteral("zvc"), proposed, 0, AfxLoadString(IDS_VBEDIT_COMPILED_FILES),
                      AfxGetMainWnd());
    if (dlg.DoModal() != IDOK)
        return;
    // The window closes only after a successful save. The close is posted, so this handler returns
    // before the frame goes away.
    if (extSaveCompiledFile(dlg.GetPathName(), Text()))
        if (CFrameWnd* frame = documentFrameOf(this))
            frame->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool CVBEditDoc::SaveModified()
{
    // False keeps the document open; true lets the caller go on.
    if (!IsTextModified())
        return true;
    // No question is asked here: the text goes into the owner's string, and the owner is marked
    // modified so that the change counts as its own.
    if (IsOwnerText()) {
        *m_pOwnerText = Text();
        SetTextModified(false);
        if (m_pOwner)
            m_pOwner->SetModifiedFlag(TRUE);
        return true;
    }
    if (IsKeyed()) {
        const int answer = AfxMessageBox(IDS_VBEDIT_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES)
            SaveKeyed();
        return true;
    }
    const int answer =
        AfxMessageBox(AfxLoadString(IDS_SAVE_CHANGES_TO).arg(GetTitle().isEmpty() ? untitled() : GetTitle()),
                      MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    // A save that fails, or a file dialog that is cancelled, keeps the document open with its
    // edits.
    if (answer == IDYES && !SaveFile(false))
        return false;
    if (m_pOwner)
        TellOwnerSaved();
    return true;
}

bool extSaveCompiledFile(const QString& path, const QString& text)
{
    // OnSaveCompiled closes the editor's frame on a true result, so a failure has to come back as
    // false.
    return SaveCodeToFile(path, text);
}
