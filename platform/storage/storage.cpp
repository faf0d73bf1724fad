/*
 * Offers the free functions that create, open and probe compound files, and the QString forms of
 * the IStorage calls. Creating and opening take the same path: clear the out pointer, parse the
 * mode, let DocFile supply the committed tree, then wrap that tree in a root StorageObject that
 * shares ownership of the DocFile. The rest puts a stream over plain memory and moves a class id
 * through SetClass and Stat.
 */
#include "platform/storage/storage.h"

#include "platform/storage/storageobjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using storageimpl::DocFile;
using storageimpl::Mode;
using storageimpl::StorageObject;

namespace {

// The pointer borrows the string's own zero-terminated buffer, so it is good only while `s` lives
// unchanged. A null QString gives a pointer to an empty string, not a null pointer.
const OLECHAR* ole(const QString& s)
{
    return reinterpret_cast<const OLECHAR*>(s.utf16());
}

} // namespace

HRESULT IStorage::CreateStream(const QString& name, DWORD grfMode, IStream** ppstm)
{
    return CreateStream(ole(name), grfMode, 0, 0, ppstm);
}
HRESULT IStorage::OpenStream(const QString& name, DWORD grfMode, IStream** ppstm)
{
    return OpenStream(ole(name), nullptr, grfMode, 0, ppstm);
}
HRESULT IStorage::CreateStorage(const QString& name, DWORD grfMode, IStorage** ppstg)
{
    return CreateStorage(ole(name), grfMode, 0, 0, ppstg);
}
HRESULT IStorage::OpenStorage(const QString& name, DWORD grfMode, IStorage** ppstg)
{
    return OpenStorage(ole(name), nullptr, grfMode, nullptr, 0, ppstg);
}
HRESULT IStorage::DestroyElement(const QString& name)
{
    return DestroyElement(ole(name));
}
HRESULT IStorage::RenameElement(const QString& oldName, const QString& newName)
{
    return RenameElement(ole(oldName), ole(newName));
}

HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD, IStorage** ppstgOpen)
{
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    Mode mode;
    if (const HRESULT hr = storageimpl::parseMode(grfMode, mode); FAILED(hr))
        return hr;
    const QString path = pwcsName ? OleStrToQString(pwcsName) : QString();
    if (pwcsName && path.isEmpty())
        return STG_E_INVALIDNAME;
    std::shared_ptr<DocFile> file;
    const HRESULT hr = DocFile::create(path, pwcsName == nullptr, mode, file);
    if (FAILED(hr))
        return hr;
    *ppstgOpen = new StorageObject(file, file->committed(), mode, true);
    // Hands on the success code of DocFile::create, which need not be S_OK: a converted file is
    // reported this way.
    return hr;
}

HRESULT StgCreateDocfile(const QString& path, DWORD grfMode, IStorage** ppstgOpen)
{
    // ole() would turn a null QString into an empty name, which is refused, so the request for a
    // temporary file has to be passed on as a real null pointer.
    return StgCreateDocfile(path.isNull() ? nullptr : ole(path), grfMode, 0, ppstgOpen);
}

HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage*, DWORD grfMode, SNB, DWORD, IStorage** ppstgOpen)
{
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!pwcsName)
        return STG_E_INVALIDNAME;
    const QString path = OleStrToQString(pwcsName);
    // A null QString given to the other overload arrives here as an empty name.
    if (path.isEmpty())
        return STG_E_INVALIDNAME;
    Mode mode;
    if (const HRESULT hr = storageimpl::parseMode(grfMode, mode); FAILED(hr))
        return hr;
    std::shared_ptr<DocFile> file;
    if (const HRESULT hr = DocFile::open(path, mode, file); FAILED(hr))
        return hr;
    *ppstgOpen = new StorageObject(file, file->committed(), mode, true);
    return S_OK;
}

HRESULT StgOpenStorage(const QString& path, DWORD grfMode, IStorage** ppstgOpen)
{
    return StgOpenStorage(ole(path), nullptr, grfMode, nullptr, 0, ppstgOpen);
}

HRESULT StgIsStorageFile(const OLECHAR* pwcsName)
{
    if (!pwcsName)
        return STG_E_INVALIDNAME;
    return StgIsStorageFile(OleStrToQString(pwcsName));
}

HRESULT StgIsStorageFile(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        return QFileInfo(path).absoluteDir().exists() ? STG_E_FILENOTFOUND : STG_E_PATHNOTFOUND;
    if (!f.open(QIODevice::ReadOnly))
        return STG_E_ACCESSDENIED;
    const QByteArray head = f.read(512);
    static const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    // A file shorter than 512 bytes gives S_FALSE even if it starts with the signature. The length
    // 8 is passed because the array has no terminating zero.
    return head.size() == 512 && head.startsWith(QByteArray(kSignature, 8)) ? S_OK : S_FALSE;
}

HRESULT CreateStreamOnMemory(const QByteArray& initial, IStream** ppstm)
{
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    // The stream becomes the only owner of this node, and with no DocFile behind it there is
    // nothing to mark as changed.
    auto node = std::make_shared<cfb::Node>();
    node->data = initial;
    Mode mode;
    storageimpl::parseMode(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, mode);
    *ppstm = new storageimpl::StreamObject(nullptr, node, mode);
    return S_OK;
}

HRESULT WriteClassStg(IStorage* pStg, REFCLSID rclsid)
{
    if (!pStg)
        return STG_E_INVALIDPOINTER;
    return pStg->SetClass(rclsid);
}

HRESULT ReadClassStg(IStorage* pStg, CLSID* pclsid)
{
    if (!pStg || !pclsid)
        return STG_E_INVALIDPOINTER;
    STATSTG st;
    // On failure the caller still gets a defined value, GUID_NULL.
    const HRESULT hr = pStg->Stat(&st, STATFLAG_NONAME);
    *pclsid = SUCCEEDED(hr) ? st.clsid : GUID_NULL;
    return hr;
}
