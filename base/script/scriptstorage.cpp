// The script document in compound files: its own file, and items of a project file.
#include "base/script/codefile.h"
#include "base/script/scriptdocument.h"
#include "platform/core/archive.h"
#include "platform/storage/streamdevice.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"

namespace scriptstorage {

// Loading and saving share this stream name; a change would leave existing documents unreadable.
const QString kContents = QStringLiteral("Contents");
// Transacted, so the file changes only at the root's Commit. Others may read it meanwhile but not
// write.
constexpr DWORD kOpenWrite = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE;
// The reading side of single-writer, multiple-reader access: it tolerates a process that has the
// file open for writing.
constexpr DWORD kOpenReadShared = STGM_READ | STGM_SHARE_DENY_NONE | STGM_DIRECT_SWMR;
enum : UINT { IDS_READ_ONLY_NOT_SAVED = 49816 };
// Compound files require exclusive sharing for a storage opened inside another one.
constexpr DWORD kSubStorage = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

} // namespace scriptstorage

// Archive exceptions stop here and become a status, so callers have one kind of failure to handle.
HRESULT CScriptDocument::LoadFromStorage(IStorage* storage)
{
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(scriptstorage::kContents, STGM_READ | STGM_SHARE_EXCLUSIVE, &stream);
    if (FAILED(hr))
        return hr;
    CStreamDevice device(stream.get());
    if (!device.open(QIODevice::ReadOnly))
        return STG_E_READFAULT;
    try {
        CArchive ar(&device, CArchive::load);
        Serialize(ar);
    } catch (const CArchiveException&) {
        return STG_E_READFAULT;
    }
    // A stream error that did not surface as an archive exception is still kept by the device.
    return FAILED(device.lastError()) ? device.lastError() : S_OK;
}

BOOL CScriptDocument::OnOpenDocument(const QString& path)
{
    DeleteContents();
    // The old storage is let go before opening: when the same path is opened again, our own hold
    // on it would deny the write access asked for below.
    m_rootStorage.reset();
    m_bReadOnlyStorage = false;
    HRESULT hr = S_OK;
    if (StgIsStorageFile(path) == S_FALSE) {
        // A flat file (a document saved by its archive alone) is read as the "Contents" of a
        // compound file made of it; the file itself changes only when the document is saved.
        hr = StgCreateDocfile(path, STGM_CONVERT | scriptstorage::kOpenWrite, &m_rootStorage);
        // The second try asks for no write access. Conversion reports success with a code other
        // than S_OK, so the tests use SUCCEEDED and FAILED.
        if (FAILED(hr) || !m_rootStorage)
            hr = StgCreateDocfile(path, STGM_CONVERT | STGM_TRANSACTED, &m_rootStorage);
        // LoadFromStorage uses its pointer unchecked, so success without a storage is turned into
        // a failure.
        if (SUCCEEDED(hr) && !m_rootStorage)
            hr = E_FAIL;
    } else if (hr = StgOpenStorage(path, scriptstorage::kOpenWrite, &m_rootStorage);
               FAILED(hr) && hr != STG_E_FILENOTFOUND && StgIsStorageFile(path) == S_OK) {
        // Another process writes the file: it can still be read, but not saved over.
        hr = StgOpenStorage(path, scriptstorage::kOpenReadShared, &m_rootStorage);
        m_bReadOnlyStorage = SUCCEEDED(hr);
    }
    if (SUCCEEDED(hr))
        hr = LoadFromStorage(m_rootStorage.get());
    if (FAILED(hr)) {
        // A load can fail halfway through Serialize, so the partly read contents are dropped.
        DeleteContents();
        m_rootStorage.reset();
        m_bReadOnlyStorage = false;
        ReportStorageError(path, hr);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    // The contents are in memory by now. The flag stays set after the storage is gone, and that is
    // what makes OnSaveDocument refuse.
    if (m_bReadOnlyStorage)
        m_rootStorage.reset(); // the file stays closed
    return TRUE;
}

BOOL CScriptDocument::OnSaveDocument(const QString& path)
{
    // A document read from a file that another process holds open cannot be written back;
    // saving it must say so rather than pretend it was saved.
    if (m_bReadOnlyStorage) {
        AfxMessageBox(
            CResources::LoadString(scriptstorage::IDS_READ_ONLY_NOT_SAVED).arg(path.isEmpty() ? GetPathName() : path),
            MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    // A new name, or a document with no open storage, needs a new file. It is created in a local
    // pointer, so a failed creation leaves the current storage in place.
    if (path != GetPathName() || !m_rootStorage) {
        ComPtr<IStorage> created;
        HRESULT hr =
            StgCreateDocfile(path, STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, &created);
        if (FAILED(hr)) {
            ReportStorageError(path, hr);
            return FALSE;
        }
        m_rootStorage = created;
    }
    HRESULT hr = SaveToStorage(nullptr);
    if (FAILED(hr)) {
        ReportStorageError(path, hr);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

HRESULT CScriptDocument::SaveToStorage(CObject* object)
{
    // S_FALSE means nothing was written, and FAILED does not catch it. Both savers here rule this
    // case out before calling.
    if (m_bReadOnlyStorage || !m_rootStorage)
        return S_FALSE;
    ComPtr<IStream> stream;
    HRESULT hr = m_rootStorage->CreateStream(scriptstorage::kContents,
                                             STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream);
    if (FAILED(hr))
        return hr;
    {
        // The block ends the archive and the device before the stream is committed, so nothing is
        // written through them afterwards.
        CStreamDevice device(stream.get());
        if (!device.open(QIODevice::WriteOnly))
            hr = STG_E_WRITEFAULT;
        if (SUCCEEDED(hr)) {
            try {
                CArchive ar(&device, CArchive::store);
                (object ? object : this)->Serialize(ar);
            } catch (const CArchiveException&) {
                hr = STG_E_WRITEFAULT;
            }
        }
        if (SUCCEEDED(hr) && FAILED(device.lastError()))
            hr = device.lastError();
    }
    if (SUCCEEDED(hr))
        hr = stream->Commit(STGC_DEFAULT);
    stream.reset();
    // STGC_ONLYIFCURRENT makes the commit fail if someone else has committed to the file since it
    // was opened, instead of overwriting their changes.
    if (SUCCEEDED(hr))
        hr = m_rootStorage->Commit(STGC_OVERWRITE | STGC_ONLYIFCURRENT);
    // Discards the uncommitted stream, so a later save starts from the last committed state.
    if (FAILED(hr))
        m_rootStorage->Revert();
    return hr;
}

BOOL CScriptDocument::SaveStorageFile(IStorage* parent, const QString& name)
{
    ComPtr<IStorage> sub;
    HRESULT hr = parent ? parent->CreateStorage(name, STGM_CREATE | scriptstorage::kSubStorage, &sub) : E_POINTER;
    if (SUCCEEDED(hr)) {
        // SaveToStorage writes to m_rootStorage, so the sub-storage takes its place for one call.
        // The read-only flag is lifted too, or nothing would be written. Both are put back before
        // the result is looked at, so a failure leaves the document on its own file.
        ComPtr<IStorage> previous = m_rootStorage;
        const bool readOnly = m_bReadOnlyStorage;
        m_bReadOnlyStorage = false;
        m_rootStorage = sub;
        hr = SaveToStorage(nullptr);
        m_rootStorage = previous;
        m_bReadOnlyStorage = readOnly;
        // This hands the item up to `parent` only; a transacted parent still needs a Commit from
        // its owner.
        if (SUCCEEDED(hr))
            hr = sub->Commit(STGC_DEFAULT);
    }
    if (FAILED(hr)) {
        ReportStorageError(name, hr);
        return FALSE;
    }
    return TRUE;
}

BOOL CScriptDocument::OpenStorageFile(const QString& file, const QString& name)
{
    if (!file.isEmpty()) {
        DeleteContents();
        m_rootStorage.reset();
    }
    // Reached with an open storage only when `file` is empty, because a given file has just reset
    // it.
    if (m_rootStorage)
        return FALSE;
    ComPtr<IStorage> root, sub;
    HRESULT hr = StgOpenStorage(file, scriptstorage::kOpenWrite, &root);
    if (FAILED(hr) && StgIsStorageFile(file) == S_OK)
        hr = StgOpenStorage(file, scriptstorage::kOpenReadShared, &root);
    if (SUCCEEDED(hr))
        hr = root->OpenStorage(name, scriptstorage::kSubStorage, &sub);
    if (SUCCEEDED(hr))
        hr = LoadFromStorage(sub.get());
    if (FAILED(hr)) {
        DeleteContents();
        ReportStorageError(file + u'#' + name, hr);
        return FALSE;
    }
    // Both storages close on return. The document keeps the project's path, not an open storage.
    m_strStorageFilePath = file;
    return TRUE;
}
