#include "dialogs/dialogmanager.h"

#include "base/storage/redirect.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/dialoglib.h"
#include "dialogs/propsheetrunner.h"
#include "platform/storage/storage.h"
#include "platform/storage/streamdevice.h"
#include "platform/ui/wnd.h"

namespace {

// Temporary documents are released, not deleted: scripts may still hold a reference.
struct DocRelease {
    void operator()(CDialogDoc* doc) const { doc->ExternalRelease(); }
};
using TempDoc = std::unique_ptr<CDialogDoc, DocRelease>;

} // namespace

CDialogManager* extGetDialogManager()
{
    static CDialogManager manager;
    return &manager;
}

CDialogManager::~CDialogManager()
{
    Cleanup();
}

void CDialogManager::ForceCacheTypeLib()
{
    ComPtr<ITypeLib> lib;
    GetDialogTypeLib(lib.put());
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
    TempDoc doc(new CDialogDoc);
    if (!doc->OnOpenDocument(path))
        return nullptr;
    return doc.release();
}

bool CDialogManager::IsCompiledDialogFile(const QString& path)
{
    if (path.contains(u'#') || StgIsStorageFile(path) != S_OK)
        return false;
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_NONE | STGM_DIRECT_SWMR, &root)))
        return false;
    ComPtr<IStream> stream;
    if (FAILED(root->OpenStream(QStringLiteral("Contents"), STGM_READ | STGM_SHARE_EXCLUSIVE, &stream)))
        return false;
    CStreamDevice device(stream.get());
    if (!device.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = device.read(8);
    if (head.size() != 8)
        return false;
    const auto word = [&](int at) {
        return DWORD(uchar(head[at])) | DWORD(uchar(head[at + 1])) << 8 | DWORD(uchar(head[at + 2])) << 16 |
               DWORD(uchar(head[at + 3])) << 24;
    };
    return word(0) == kDialogCompiledMagic && word(4) == kDialogCompiledVersion;
}

CDialogDoc* CDialogManager::OpenDialog(const QString& name, int)
{
    RunDialog(name);
    return nullptr;
}

void CDialogManager::RunDialog(const QString& name)
{
    const QString path = resolve(name);
    if (path.isEmpty())
        return;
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
    doc->SetParams(params);
    // A dialog that fails to open (its failure reported) still comes back, empty.
    doc->OnOpenDocument(path);
    doc->SetPathName(path, FALSE);
    return doc->GetIDispatch(false);
}

IDispatch* CDialogManager::CreatePropertySheet()
{
    return (new CDlgPropertySheet)->GetIDispatch(false);
}

void CDialogManager::RunPropertySheet(const QStringList& names)
{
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
