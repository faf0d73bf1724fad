/*
 * Opens, finds and closes the editor windows, and sends the caret to search hits and error
 * positions. The public open methods first look for an editor that already shows the wanted script
 * and activate it; otherwise a file or bound editor is made through the shared template m_editors,
 * given its binding, then its tool-bar mode, and shown last. Callers' editor pointers are checked
 * by FindEditor against the live documents before use. Compiled modules never reach an editor:
 * OpenFileEditor refuses them with a message, and OpenEditorExists runs them.
 */
#include "base/scripteditor/vbeditmanager.h"

#include "base/foundation/messages.h"
#include "base/script/codefile.h"
#include "base/script/scriptdocument.h"
#include "base/script/scriptrunner.h"
#include "base/scripteditor/findinfiles.h"
#include "base/scripteditor/vbeditdoc.h"
#include "base/scripteditor/vbeditframe.h"
#include "base/scripteditor/vbeditids.h"
#include "base/scripteditor/vbeditview.h"
#include "base/scripteditor/vbeditviewwnd.h"
#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"

#include <QFile>
#include <QFileInfo>
#include <QMainWindow>

#include <algorithm>

namespace {

const QString kNewModuleText = QStringLiteral("Option Explicit\n");

// Gives null for a null document, for one without a view and for a view in another kind of frame,
// so callers test only the result.
CVBEditFrame* frameOf(CDocument* doc)
{
    CView* view = doc ? doc->GetFirstView() : nullptr;
    return view ? dynamic_cast<CVBEditFrame*>(view->GetParentFrame()) : nullptr;
}

} // namespace

CVBEditManager* extGetScriptEditManager()
{
    return &zemState<CVBEditManager>();
}

// The application state is made first, so that it outlives the manager and its editors.
CVBEditManager::CVBEditManager()
    : m_editors(
        IDR_VBEDIT, [] { return new CVBEditDoc; }, [] { return new CVBEditFrame; }, [] { return new CVBEditViewWnd; })
{
    extGetAppData();
}

CVBEditManager::~CVBEditManager()
{
    Cleanup();
}

// Only addresses are compared and `doc` is never dereferenced, so callers may pass a pointer to an
// editor that has been closed since.
CVBEditDoc* CVBEditManager::FindEditor(const CDocument* doc) const
{
    for (CVBEditDoc* d : m_editors.DocumentsOf<CVBEditDoc>())
        if (d == doc)
            return d;
    return nullptr;
}

// Paths are compared without regard to case. An empty path is refused because untitled, keyed and
// owner's-text editors are opened with an empty path and would all match it.
CVBEditDoc* CVBEditManager::FindByPath(const QString& path) const
{
    if (path.isEmpty())
        return nullptr;
    for (CVBEditDoc* d : m_editors.DocumentsOf<CVBEditDoc>())
        if (d->GetPathName().compare(path, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

void CVBEditManager::Activate(CVBEditDoc* doc)
{
    if (CVBEditFrame* frame = frameOf(doc)) {
        // A minimised window is restored first, as raising it alone would leave it minimised.
        if (QMainWindow* window = frame->mainWindow(); window && window->isMinimized())
            window->showNormal();
        frame->BringWindowToTop();
        if (frame->mainWindow())
            frame->mainWindow()->activateWindow();
    }
}

// The tests run from cheap to costly: a '#' in the path or an open project decides without
// touching the disk, and only then are the file's first four bytes read. A file that cannot be
// opened is reported and counts as not compiled, as does one shorter than four bytes.
bool CVBEditManager::IsCompiledModule(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (path.contains(u'#') || !extGetAppData()->m_strProjectName.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportFileError(path, file.errorString());
        return false;
    }
    const QByteArray head = file.read(4);
    if (head.size() < 4)
        return false;
    // The lowest byte comes first, whatever the machine's byte order: 01 02 03 04 gives
    // 0x04030201. The uchar casts keep a byte such as 0xF0 from being widened with its sign into
    // the higher bytes.
    const quint32 magic = quint32(uchar(head[0])) | quint32(uchar(head[1])) << 8 | quint32(uchar(head[2])) << 16
                          | quint32(uchar(head[3])) << 24;
    return magic == kCodeFileMagic;
}

CDocument* CVBEditManager::OpenFileEditor(const QString& name, int show, int mode, bool newText)
{
    QString path;
    if (!name.isEmpty()) {
        CRedirect redirect;
        if (!redirect.GetFullName(name, path, true))
            return nullptr;
    }
    if (IsCompiledModule(path)) {
        AfxMessageBox(IDS_VBEDIT_COMPILED, MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    auto* doc = dynamic_cast<CVBEditDoc*>(m_editors.Get()->OpenDocumentFile(path, FALSE));
    if (!doc)
        return nullptr;
    if (newText) {
        doc->SetText(kNewModuleText);
        doc->UpdateAllViews(nullptr, CVBEditViewWnd::kHintTextSet);
        // Cleared after the views have been updated, so that a new module starts unmodified
        // although it already holds text.
        doc->SetTextModified(false);
    }
    if (doc->GetTitle().isEmpty())
        doc->SetTitle(AfxLoadString(IDS_VBEDIT_UNTITLED));
    CVBEditFrame* frame = frameOf(doc);
    if (frame)
        frame->ApplyToolbarMode(mode);
    if (show && frame)
        frame->ShowEditor();
    return doc;
}

CDocument* CVBEditManager::OpenBoundEditor(const QString& name, CDocument* owner, QString* text, int show,
                                           const QRect* rect)
{
    QString path;
    if (!name.isEmpty()) {
        CRedirect redirect;
        if (!redirect.GetFullName(name, path, true))
            return nullptr;
    }
    auto* doc = dynamic_cast<CVBEditDoc*>(m_editors.Get()->OpenDocumentFile(path, FALSE));
    if (!doc)
        return nullptr;
    // The owner is set before ApplyToolbarMode below, which reads it to decide whether the class
    // bar gets the document. It must not be null, as its title is taken too; OpenEditor checks
    // that.
    doc->m_pOwner = owner;
    if (text) {
        // The document keeps the pointer as well as showing the text, so the owner's string has to
        // outlive the editor.
        doc->m_pOwnerText = text;
        doc->SetText(*text);
    }
    doc->SetTitle(owner->GetTitle());
    CVBEditFrame* frame = frameOf(doc);
    if (frame && text)
        frame->SetWindowText(AfxLoadString(IDS_VBEDIT_PROGRAM));
    // Without a rectangle, or with an empty one, the window stays where OnCreateFrame put it.
    if (frame && rect && !rect->isEmpty())
        frame->MoveWindow(*rect);
    if (frame)
        frame->ApplyToolbarMode(text ? 1 : 2);
    if (show && frame)
        frame->ShowEditor();
    return doc;
}

CDocument* CVBEditManager::OpenEditor(const QString& name, CDocument*& editor, CDocument* owner, QString* text,
                                      int show, const QRect* rect)
{
    m_editors.Get();
    if (!owner && !text) {
        if (CVBEditDoc* open = name.isEmpty() ? nullptr : FindByPath(name)) {
            Activate(open);
            return open;
        }
        return OpenFileEditor(name, show, 0, name.isEmpty());
    }
    // A bound editor needs an owner and exactly one of text and name. Both, neither, or a text
    // without an owner give null, and `editor` is left as it was.
    const bool ownerText = owner && text && name.isEmpty();
    const bool ownerModule = owner && !text && !name.isEmpty();
    if (!ownerText && !ownerModule)
        return nullptr;
    if (CVBEditDoc* open = FindEditor(editor)) { // a stale pointer is not one of ours any more
        Activate(open);
        return open;
    }
    editor = OpenBoundEditor(name, owner, text, show, rect);
    return editor;
}

CDocument* CVBEditManager::OpenEditorExists(const QString& name, CDocument*& editor, CDocument* owner, QString* text,
                                            int show, const QRect* rect)
{
    if (name.isEmpty())
        return OpenEditor(name, editor, owner, text, show, rect);
    // A project item is run under its name as given, before any redirection to a file path.
    if (name.contains(u'#')) {
        extRunScriptFile(name);
        return nullptr;
    }
    QString path;
    CRedirect redirect;
    if (!redirect.GetFullName(name, path, true))
        return nullptr;
    if (IsCompiledModule(path)) {
        extRunScriptFile(path);
        return nullptr;
    }
    m_editors.Get();
    // The search uses the resolved path, which is also what OpenFileEditor opens documents with,
    // so a short name finds the editor already showing that file.
    if (CVBEditDoc* open = FindByPath(path)) {
        Activate(open);
        return open;
    }
    return OpenEditor(name, editor, owner, text, show, rect);
}

CDocument* CVBEditManager::OpenEditor2(long key, const QString& text, const QString& title, const QString& frameTitle,
                                       int show)
{
    // When the key is already open, `title`, `frameTitle` and `show` are not used, and `text`
    // replaces the editor's text only if that has edits and the user agrees to drop them. The key
    // must not be 0: editors of files and owners carry 0 and would match.
    for (CVBEditDoc* open : m_editors.DocumentsOf<CVBEditDoc>()) {
        if (open->m_nKey != key)
            continue;
        Activate(open);
        if (open->IsTextModified() && AfxMessageBox(IDS_VBEDIT_REVERT, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES)
            open->SetText(text);
        return open;
    }
    // Opened hidden and without the new-module text, then shown at the end, so the window does not
    // appear before its title, key and script are in place.
    auto* doc = dynamic_cast<CVBEditDoc*>(OpenFileEditor(QString(), 0, 4, false));
    if (!doc)
        return nullptr;
    doc->SetTitle(title);
    CVBEditFrame* frame = frameOf(doc);
    if (frame)
        frame->SetWindowText(frameTitle);
    doc->m_nKey = LONG(key);
    doc->SetText(text);
    if (show && frame)
        frame->ShowEditor();
    return doc;
}

void CVBEditManager::CloseEditor(CDocument*& editor)
{
    if (!editor || !m_editors.Find())
        return;
    if (CVBEditDoc* doc = FindEditor(editor)) {
        // close() gives false when the user cancels. After a real close the frame gets rid of its
        // document from the event loop, so the queue is pumped here.
        if (CVBEditFrame* frame = frameOf(doc))
            if (frame->mainWindow() && frame->mainWindow()->close())
                AfxPumpPostedMessages();
    }
    // A stale pointer, which FindEditor does not know, is cleared as well.
    editor = nullptr;
}

void CVBEditManager::CloseEditor2(long key)
{
    for (CVBEditDoc* doc : m_editors.DocumentsOf<CVBEditDoc>()) {
        if (doc->m_nKey != key)
            continue;
        CVBEditFrame* frame = frameOf(doc);
        if (!frame)
            continue;
        // SendMessage returns after the save has been handled, so once it succeeds the close that
        // follows finds no edits to ask about.
        if (doc->IsTextModified())
            frame->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
        if (frame->mainWindow())
            frame->mainWindow()->close();
    }
}

bool CVBEditManager::IsEditorOpened(CDocument* doc)
{
    m_editors.Get();
    return FindEditor(doc) != nullptr;
}

// True only when there were edits and SaveModified accepted them. False covers an unknown editor,
// an unmodified one and a cancel alike; an unmodified editor is never asked, as the tests stop
// before SaveModified.
bool CVBEditManager::GetScriptTextIfChanged(CDocument* doc)
{
    CVBEditDoc* edit = FindEditor(doc);
    return edit && edit->IsTextModified() && edit->SaveModified();
}

void CVBEditManager::FindInFiles(const QString& moduleName, FIND_IN_FILES& search)
{
    QString path;
    CRedirect redirect;
    // For a project item the part before the '#' must exist on disk: "dir/set#item" tests
    // "dir/set". A path without '#' is tested whole.
    if (!redirect.GetFullName(moduleName, path, false) || !QFileInfo::exists(path.section(u'#', 0, 0))) {
        search.OnItemNotFound(moduleName);
        return;
    }
    CScriptDocument document;
    QString text;
    if (!document.LoadCodeFile(moduleName, text) || document.m_bPackedCode)
        return;
    search.FindInString(text, FIND_IN_FILES_RESULT::FIF_TEXT, 3, path);
}

void CVBEditManager::FindInFilesGoto(const FIND_IN_FILES_RESULT& hit)
{
    // A throwaway for the reference parameter: with neither owner nor text, OpenEditor stores
    // nothing in it. If the module was run instead, the null result makes GotoHitIn do nothing.
    CDocument* editor = nullptr;
    GotoHitIn(OpenEditorExists(hit.name, editor, nullptr, nullptr, 1, nullptr), hit);
}

void CVBEditManager::GotoHitIn(CDocument* editor, const FIND_IN_FILES_RESULT& hit)
{
    // Only the pointer travels in the message; OnGoto reads the hit when the message arrives.
    if (CVBEditFrame* frame = frameOf(editor))
        frame->PostMessage(WM_VBEDIT_GOTO, EDITOR_GOTO_FIND_HIT, reinterpret_cast<LPARAM>(&hit));
}

void CVBEditManager::GotoPosition(CDocument* editor, int line, int column)
{
    auto* view = editor ? dynamic_cast<CVBEditViewWnd*>(editor->GetFirstView()) : nullptr;
    if (!view || !view->Edit())
        return;
    // Negative values become 0 here and GotoLine limits the upper end, so a position outside the
    // text lands on the nearest line or column.
    view->Edit()->GotoLine(std::max(0, line), std::max(0, column));
    if (CVBEditFrame* frame = frameOf(editor))
        frame->BringWindowToTop();
}
