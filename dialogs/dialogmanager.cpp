/*
 * Turns dialog names into file paths and then either opens the file in the designer or loads it
 * into a temporary document that is run or written out compiled. Designed documents belong to the
 * m_designs template, which is also where already open ones are looked up. Temporary documents
 * live in a TempDoc holder for the length of one call, while automation objects are handed to the
 * caller with their reference. Whether a file may be designed at all is settled by the project
 * mode, a # in the path and the first eight bytes of its contents.
 */
#include "dialogs/dialogmanager.h"

#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/designer/dialogframe.h"
#include "dialogs/designer/dialogview.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/dialoglib.h"
#include "dialogs/propsheetrunner.h"
#include "platform/core/context.h"
#include "platform/storage/storage.h"
#include "platform/storage/streamdevice.h"
#include "platform/ui/wnd.h"

#include <QFileInfo>
#include <QMainWindow>

namespace {

// Temporary documents are released, not deleted: scripts may still hold a reference.
struct DocRelease {
    void operator()(CDialogDoc* doc) const { doc->ExternalRelease(); }
};
using TempDoc = std::unique_ptr<CDialogDoc, DocRelease>;

} // namespace

CDialogManager* extGetDialogManager()
{
    // The context's: it ends with the context (a test's, or the program's run).
    return &zemState<CDialogManager>();
}

// The template gets functions that make the document, frame and view, not the objects themselves.
CDialogManager::CDialogManager()
    : m_designs(
        IDR_DIALOG_DESIGNER, [] { return new CDialogDoc; }, [] { return new CDialogFrame; },
        [] { return new CDialogView; })
{}

std::vector<CDialogDoc*> CDialogManager::OpenDocuments() const
{
    return m_designs.DocumentsOf<CDialogDoc>();
}

// Paths are compared without regard to case. An empty path matches nothing, so a new dialog
// without a file is never taken for another one.
CDialogDoc* CDialogManager::findOpen(const QString& path) const
{
    for (CDialogDoc* doc : OpenDocuments())
        if (!path.isEmpty() && doc->GetPathName().compare(path, Qt::CaseInsensitive) == 0)
            return doc;
    return nullptr;
}

// The tests go from cheap to costly: project mode and the # need no file access, and the header is
// read only for a compound file. An empty path gives false even in project mode, so the caller
// goes on to make a new dialog.
bool CDialogManager::runInstead(const QString& path)
{
    if (path.isEmpty())
        return false;
    CAppData* app = extGetAppData();
    // A project's dialogs, and dialogs inside compound files, are run, never designed.
    if ((app && !app->m_strProjectName.isEmpty()) || path.contains(u'#')) {
        RunDialog(path);
        return true;
    }
    // For a file that is no compound file this returns S_FALSE, which is a success code, so the
    // result must be compared with S_OK itself.
    if (StgIsStorageFile(path) != S_OK)
        return false;
    if (!IsCompiledDialogFile(path))
        return false;
    RunDialog(path);
    return true;
}

CDialogDoc* CDialogManager::openInDesigner(const QString& path, int visible)
{
    auto* doc = static_cast<CDialogDoc*>(m_designs.Get()->OpenDocumentFile(path, FALSE));
    if (!doc)
        return nullptr;
    // Loading must not count as editing: the undo and redo lists are emptied and the modified mark
    // is cleared, so the user starts with nothing to undo.
    doc->m_undo.ClearUndo();
    doc->m_undo.ClearRedo();
    doc->SetModifiedFlag(FALSE);
    if (doc->GetTitle().isEmpty())
        doc->SetTitle(path.isEmpty() ? DialogString(IDS_DLG_UNTITLED) : QFileInfo(path).fileName());
    if (auto* view = dynamic_cast<CDialogView*>(doc->GetFirstView()))
        if (auto* frame = dynamic_cast<CDialogFrame*>(view->GetParentFrame())) {
            if (frame->mainWindow())
                frame->mainWindow()->setWindowTitle(doc->GetTitle());
            // A visible of 0 only leaves out the activation; the document is opened and titled all
            // the same.
            if (visible)
                frame->ActivateFrame();
        }
    return doc;
}

void CDialogManager::ForceCacheTypeLib()
{
    // Into the process's table of loaded libraries, where the object browser finds it.
    ComPtr<ITypeLib> lib;
    if (SUCCEEDED(GetDialogTypeLib(lib.put())))
        RegisterTypeLib(lib.get());
}

QString CDialogManager::resolve(const QString& name, bool report)
{
    if (name.isEmpty())
        return QString();
    QString full;
    if (!CRedirect().GetFullName(name, full, report))
        return QString();
    return full;
}

CDialogDoc* CDialogManager::openTemporary(const QString& path)
{
    // The holder releases the document when the open fails. On success release() passes it to the
    // caller, who must end it with ExternalRelease, as TempDoc does.
    TempDoc doc(new CDialogDoc);
    if (!doc->OnOpenDocument(path))
        return nullptr;
    return doc.release();
}

QByteArray ReadContentsHead(const QString& path, int size)
{
    if (path.contains(u'#') || StgIsStorageFile(path) != S_OK)
        return {};
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_NONE | STGM_DIRECT_SWMR, &root)))
        return {};
    ComPtr<IStream> stream;
    // Compound files allow a stream to be opened only with exclusive sharing, whatever mode the
    // root storage was opened in.
    if (FAILED(root->OpenStream(QStringLiteral("Contents"), STGM_READ | STGM_SHARE_EXCLUSIVE, &stream)))
        return {};
    CStreamDevice device(stream.get());
    if (!device.open(QIODevice::ReadOnly))
        return {};
    return device.read(size);
}

DWORD ContentsWord(const QByteArray& bytes, int at)
{
    // The uchar casts stop sign extension: a byte 0x99 held in a signed char would become
    // 0xFFFFFF99 and spoil the higher bytes. The bytes 01 02 00 00 give 0x0201, which is 513.
    return DWORD(uchar(bytes[at])) | DWORD(uchar(bytes[at + 1])) << 8 | DWORD(uchar(bytes[at + 2])) << 16
           | DWORD(uchar(bytes[at + 3])) << 24;
}

bool CDialogManager::IsCompiledDialogFile(const QString& path)
{
    // The header is two words of four bytes. A shorter stream fails the size test first, so
    // ContentsWord does not read past the end.
    const QByteArray head = ReadContentsHead(path, 8);
    return head.size() == 8 && ContentsWord(head, 0) == kDialogCompiledMagic
           && ContentsWord(head, 4) == kDialogCompiledVersion;
}

CDialogDoc* CDialogManager::OpenDialog(const QString& name, int visible)
{
    const QString path = resolve(name);
    // An empty path has two meanings: for an empty name it asks for a new dialog, for any other
    // name it means that resolving failed.
    if (!name.isEmpty() && path.isEmpty())
        return nullptr;
    if (runInstead(path))
        return nullptr;
    return openInDesigner(path, visible);
}

CDialogDoc* CDialogManager::OpenDialog2(const QString& name, int visible)
{
    if (name.isEmpty())
        return OpenDialog(name, visible);
    const QString path = resolve(name);
    if (path.isEmpty())
        return nullptr;
    // This comes before runInstead, so a dialog already open in the designer is shown there even
    // in project mode.
    if (CDialogDoc* open = findOpen(path)) {
        if (auto* view = dynamic_cast<CDialogView*>(open->GetFirstView()))
            if (auto* frame = dynamic_cast<CDialogFrame*>(view->GetParentFrame()))
                frame->ActivateFrame();
        return open;
    }
    if (runInstead(path))
        return nullptr;
    return openInDesigner(path, visible);
}

CDialogDoc* CDialogManager::OpenDialog3(const QString& name, int visible, long context)
{
    CAppData* app = extGetAppData();
    const bool project = app && !app->m_strProjectName.isEmpty();
    if (name.isEmpty() || !project) {
        if (name.isEmpty())
            return openInDesigner(QString(), visible);
        const QString path = resolve(name);
        if (path.isEmpty())
            return nullptr;
        // Unlike OpenDialog2, this returns the open document without activating its frame.
        if (CDialogDoc* open = findOpen(path))
            return open;
        return openInDesigner(path, visible);
    }
    const QString path = resolve(name);
    if (path.isEmpty())
        return nullptr;
    TempDoc doc(openTemporary(path));
    if (!doc)
        return nullptr;
    doc->SetPathName(path, TRUE);
    // The context has to be in the parameters before RunModal starts the dialog. In project mode
    // the result is null even after a successful run, since the document is released on return.
    doc->m_params.FormItemID = context;
    doc->RunModal();
    return nullptr;
}

void CDialogManager::RunDialog(const QString& name)
{
    const QString path = resolve(name);
    if (path.isEmpty())
        return;
    // The holder keeps the document until RunModal has returned and then drops this reference.
    TempDoc doc(openTemporary(path));
    if (!doc)
        return;
    doc->SetPathName(path, TRUE);
    doc->RunModal();
}

void CDialogManager::RunDialogWithParams(const QString& name, const FORM_PARAMS_INFO& params)
{
    const QString path = resolve(name);
    if (path.isEmpty())
        return;
    TempDoc doc(openTemporary(path));
    if (!doc)
        return;
    doc->SetPathName(path, FALSE);
    doc->SetParams(params);
    doc->RunModal();
}

IDispatch* CDialogManager::CreateDialogWithParams(const QString& name, const FORM_PARAMS_INFO& params)
{
    const QString path = resolve(name);
    if (path.isEmpty())
        return nullptr;
    auto* doc = new CDialogDoc;
    // The parameters are set before the open, so they are already in place while the file loads.
    doc->SetParams(params);
    // A dialog that fails to open (its failure reported) still comes back, empty.
    doc->OnOpenDocument(path);
    doc->SetPathName(path, FALSE);
    // False asks for no extra reference: the one the new object was born with passes to the
    // caller, and so no TempDoc is used here.
    return doc->GetIDispatch(false);
}

IDispatch* CDialogManager::CreatePropertySheet()
{
    return (new CDlgPropertySheet)->GetIDispatch(false);
}

void CDialogManager::RunPropertySheet(const QStringList& names)
{
    // The names are all resolved before the sheet starts; one that fails ends the call with no
    // page shown.
    QStringList paths;
    for (const QString& name : names) {
        const QString path = resolve(name);
        if (path.isEmpty())
            return;
        paths << path;
    }
    RunDialogPropertySheet(paths, QStringLiteral("Caption"), AfxGetMainWnd());
}

bool CDialogManager::SaveDialogToStorage(IStorage* storage, const QString& name)
{
    const QString path = resolve(name);
    if (path.isEmpty())
        return false;
    TempDoc doc(openTemporary(path));
    if (!doc)
        return true;
    doc->SetPathName(path, FALSE);
    // The path only says where the dialog is read from; the sub-storage is named by the name as
    // the caller gave it.
    return doc->SaveCompiledToStorage(storage, name);
}

bool CDialogManager::DialogSaveCompiled(const QString& name, const QString& target)
{
    const QString path = resolve(name);
    if (path.isEmpty())
        return false;
    TempDoc doc(openTemporary(path));
    if (!doc)
        return true;
    doc->SetPathName(path, FALSE);
    return doc->SaveCopy(target, true);
}
