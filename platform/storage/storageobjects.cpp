/*
 * Implements storages and streams as reference-counted objects over a shared tree of cfb::Node. A
 * storage looks up and changes children in work_, which is the same node as base_ in direct mode
 * and a copy of it in transacted mode; streams change their node's bytes directly. Changes mark
 * the DocFile as touched, and a root's Commit hands the tree to it for writing. Two node flags tie
 * the objects together: `open` refuses a second opener, and `reverted` makes objects on a
 * discarded node answer STG_E_REVERTED.
 */
#include "platform/storage/storageobjects.h"

#include <algorithm>
#include <cstring>

namespace storageimpl {
namespace {

constexpr ULONGLONG kMaxStreamSize = 0x7FFF0000; // what one in-memory stream can hold

// `out` is filled even when the name is refused, so callers must look at the result first.
HRESULT checkedName(const OLECHAR* name, QString& out)
{
    if (!name)
        return STG_E_INVALIDPOINTER;
    out = OleStrToQString(name);
    return cfb::isValidName(out) ? S_OK : STG_E_INVALIDNAME;
}

GUID guidOf(const std::array<uint8_t, 16>& raw)
{
    GUID g = GUID_NULL;
    GuidFromBytes(QByteArray(reinterpret_cast<const char*>(raw.data()), 16), &g);
    return g;
}

} // namespace

// ------------------------------------------------------------------ storage

StorageObject::StorageObject(std::shared_ptr<DocFile> file, cfb::NodePtr base, const Mode& mode, bool root)
    : file_(std::move(file)), base_(std::move(base)), mode_(mode), root_(root)
{
    // A direct storage edits the shared node in place. A transacted one edits a copy, so base_
    // keeps the old state until Commit.
    work_ = mode_.transacted ? cfb::clone(*base_) : base_;
    if (!root_)
        base_->open = true;
}

// The flag can be cleared on base_ because a child storage keeps the same base_ node all its life:
// its Commit refills that node and does not replace it.
StorageObject::~StorageObject()
{
    if (!root_)
        base_->open = false;
}

HRESULT StorageObject::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IStorage) {
        *ppv = static_cast<IStorage*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG StorageObject::AddRef()
{
    return ++refs_;
}

ULONG StorageObject::Release()
{
    const ULONG n = --refs_;
    if (n == 0)
        delete this;
    return n;
}

// In transacted mode the two are different nodes. base_ is the one that sits in the parent's tree,
// so it shows when the parent has dropped this storage.
HRESULT StorageObject::usable() const
{
    return base_->reverted || work_->reverted ? STG_E_REVERTED : S_OK;
}

HRESULT StorageObject::writable() const
{
    if (const HRESULT hr = usable(); FAILED(hr))
        return hr;
    return mode_.write ? S_OK : STG_E_ACCESSDENIED;
}

// Stream writes go to the DocFile's touch() directly, so they leave the storage's modified time
// alone.
void StorageObject::touch()
{
    work_->modified = CoFileTimeNow();
    file_->touch();
}

HRESULT StorageObject::prepareChild(const OLECHAR* name, DWORD grfMode, bool forWrite, QString& childName,
                                    Mode& childMode) const
{
    if (const HRESULT hr = forWrite ? writable() : usable(); FAILED(hr))
        return hr;
    if (const HRESULT hr = checkedName(name, childName); FAILED(hr))
        return hr;
    // STGM_CREATE is taken out before parsing and noted separately below, so that parseMode judges
    // only the rest. For example, 0x1012 is parsed as 0x0012 and then gets create = true.
    if (const HRESULT hr = parseMode(grfMode & ~STGM_CREATE, childMode); FAILED(hr))
        return hr;
    if (childMode.convert || childMode.deleteOnRelease)
        return STG_E_INVALIDFLAG;
    childMode.create = (grfMode & STGM_CREATE) != 0;
    // A child may have less access than its storage but cannot gain write access that the storage
    // lacks.
    if (childMode.write && !mode_.write)
        return STG_E_ACCESSDENIED;
    return S_OK;
}

// Adds an empty node to work_. An element with an equal name, stream or storage, is an error
// unless `create` is set; then it is replaced, provided that nobody has it open.
HRESULT StorageObject::makeChild(const QString& name, bool storage, DWORD grfMode, bool create, cfb::NodePtr& node)
{
    auto& kids = work_->children;
    auto it = std::find_if(kids.begin(), kids.end(),
                           [&](const cfb::NodePtr& c) { return cfb::compareNames(c->name, name) == 0; });
    if (it != kids.end()) {
        if (!create)
            return STG_E_FILEALREADYEXISTS;
        if ((*it)->open)
            return STG_E_ACCESSDENIED;
        // The open flag speaks for this node only: a stream inside a storage can outlive the
        // storage object it came from. The mark shows that the node has left the tree.
        cfb::markReverted(**it);
        kids.erase(it);
    }
    node = std::make_shared<cfb::Node>();
    node->name = name;
    node->isStorage = storage;
    // Streams get no times, and Stat on a stream reports none.
    if (storage)
        node->created = node->modified = CoFileTimeNow();
    kids.push_back(node);
    touch();
    return S_OK;
}

HRESULT StorageObject::CreateStream(const OLECHAR* name, DWORD grfMode, DWORD, DWORD, IStream** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    QString n;
    Mode m;
    if (const HRESULT hr = prepareChild(name, grfMode, true, n, m); FAILED(hr))
        return hr;
    // Refused before makeChild, so that a bad mode neither adds an element nor replaces one.
    if (m.transacted)
        return STG_E_INVALIDFUNCTION;
    cfb::NodePtr node;
    if (const HRESULT hr = makeChild(n, false, grfMode, m.create, node); FAILED(hr))
        return hr;
    *out = new StreamObject(file_, node, m);
    return S_OK;
}

HRESULT StorageObject::OpenStream(const OLECHAR* name, void*, DWORD grfMode, DWORD, IStream** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    QString n;
    Mode m;
    if (const HRESULT hr = prepareChild(name, grfMode, false, n, m); FAILED(hr))
        return hr;
    if (m.create || m.transacted)
        return STG_E_INVALIDFLAG;
    const cfb::NodePtr node = cfb::findChild(*work_, n);
    // A storage of that name counts as not found, just as OpenStorage treats a stream.
    if (!node || node->isStorage)
        return STG_E_FILENOTFOUND;
    // One opener at a time, whatever the modes: even two readers cannot share a stream.
    if (node->open)
        return STG_E_ACCESSDENIED;
    *out = new StreamObject(file_, node, m);
    return S_OK;
}

HRESULT StorageObject::CreateStorage(const OLECHAR* name, DWORD grfMode, DWORD, DWORD, IStorage** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    QString n;
    Mode m;
    if (const HRESULT hr = prepareChild(name, grfMode, true, n, m); FAILED(hr))
        return hr;
    cfb::NodePtr node;
    // The new storage is in this storage's tree at once. If it is transacted, only what is later
    // done inside it waits for its own Commit.
    if (const HRESULT hr = makeChild(n, true, grfMode, m.create, node); FAILED(hr))
        return hr;
    *out = new StorageObject(file_, node, m, false);
    return S_OK;
}

HRESULT StorageObject::OpenStorage(const OLECHAR* name, IStorage*, DWORD grfMode, SNB, DWORD, IStorage** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    QString n;
    Mode m;
    if (const HRESULT hr = prepareChild(name, grfMode, false, n, m); FAILED(hr))
        return hr;
    if (m.create)
        return STG_E_INVALIDFLAG;
    // The child's base_ will be this node of work_, so a transacted child commits one level up,
    // into this storage's working tree, and not to the file.
    const cfb::NodePtr node = cfb::findChild(*work_, n);
    if (!node || !node->isStorage)
        return STG_E_FILENOTFOUND;
    if (node->open)
        return STG_E_ACCESSDENIED;
    *out = new StorageObject(file_, node, m, false);
    return S_OK;
}

HRESULT StorageObject::Commit(DWORD)
{
    if (const HRESULT hr = usable(); FAILED(hr))
        return hr;
    if (!mode_.write)
        return S_OK;
    if (root_) {
        // Written before base_ moves on, so a failed write leaves the last committed state for
        // Revert.
        if (const HRESULT hr = file_->write(*work_); FAILED(hr))
            return hr;
        if (mode_.transacted) {
            // A second copy becomes the committed tree; work_ stays as it is, so child objects
            // opened from it remain valid and later edits do not reach base_.
            base_ = cfb::clone(*work_);
            file_->setCommitted(base_);
        }
        return S_OK;
    }
    // A direct child has been editing its parent's tree all along, so nothing is left to publish.
    if (!mode_.transacted)
        return S_OK;
    const cfb::NodePtr copy = cfb::clone(*work_);
    for (const cfb::NodePtr& old : base_->children)
        cfb::markReverted(*old);
    // The content moves into the existing node because the parent's child list and the open flag
    // belong to it. The name needs no copying, since an open element cannot be renamed.
    base_->children = std::move(copy->children);
    base_->clsid = work_->clsid;
    base_->stateBits = work_->stateBits;
    base_->modified = work_->modified;
    file_->touch();
    return S_OK;
}

HRESULT StorageObject::Revert()
{
    if (const HRESULT hr = usable(); FAILED(hr))
        return hr;
    if (!mode_.transacted)
        return S_OK;
    // The discarded tree is marked first; the fresh copy then makes this storage usable again,
    // while elements must be opened anew.
    cfb::markReverted(*work_);
    work_ = cfb::clone(*base_);
    return S_OK;
}

HRESULT StorageObject::DestroyElement(const OLECHAR* name)
{
    if (const HRESULT hr = writable(); FAILED(hr))
        return hr;
    QString n;
    if (!name)
        return STG_E_INVALIDPOINTER;
    // The name is not checked for validity: one that matches no element simply is not found.
    n = OleStrToQString(name);
    auto& kids = work_->children;
    auto it = std::find_if(kids.begin(), kids.end(),
                           [&](const cfb::NodePtr& c) { return cfb::compareNames(c->name, n) == 0; });
    if (it == kids.end())
        return STG_E_FILENOTFOUND;
    if ((*it)->open)
        return STG_E_ACCESSDENIED;
    cfb::markReverted(**it);
    kids.erase(it);
    touch();
    return S_OK;
}

HRESULT StorageObject::RenameElement(const OLECHAR* oldName, const OLECHAR* newName)
{
    if (const HRESULT hr = writable(); FAILED(hr))
        return hr;
    if (!oldName)
        return STG_E_INVALIDPOINTER;
    QString to;
    if (const HRESULT hr = checkedName(newName, to); FAILED(hr))
        return hr;
    const cfb::NodePtr node = cfb::findChild(*work_, OleStrToQString(oldName));
    if (!node)
        return STG_E_FILENOTFOUND;
    const cfb::NodePtr clash = cfb::findChild(*work_, to);
    // A new name that compares equal to the old one finds the node itself. That is no clash, so
    // the spelling of a name can be changed.
    if (clash && clash != node)
        return STG_E_FILEALREADYEXISTS;
    if (node->open)
        return STG_E_ACCESSDENIED;
    node->name = to;
    touch();
    return S_OK;
}

HRESULT StorageObject::SetClass(REFCLSID clsid)
{
    if (const HRESULT hr = writable(); FAILED(hr))
        return hr;
    const QByteArray raw = GuidToBytes(clsid);
    std::memcpy(work_->clsid.data(), raw.constData(), 16);
    touch();
    return S_OK;
}

HRESULT StorageObject::SetStateBits(DWORD bits, DWORD mask)
{
    if (const HRESULT hr = writable(); FAILED(hr))
        return hr;
    // Only bits set in the mask change. With state 0x0F, bits 0x30 and mask 0x33 the result is
    // 0x0C | 0x30 = 0x3C.
    work_->stateBits = (work_->stateBits & ~mask) | (bits & mask);
    touch();
    return S_OK;
}

HRESULT StorageObject::Stat(STATSTG* out, DWORD flag)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    if (const HRESULT hr = usable(); FAILED(hr))
        return hr;
    *out = STATSTG{};
    // A root has the file's path as its name, a child its element name.
    if (!(flag & STATFLAG_NONAME))
        out->pwcsName = root_ ? file_->path() : work_->name;
    out->type = STGTY_STORAGE;
    out->mtime = work_->modified;
    out->ctime = work_->created;
    out->grfMode = mode_.raw;
    out->clsid = guidOf(work_->clsid);
    out->grfStateBits = work_->stateBits;
    return S_OK;
}

// ------------------------------------------------------------------- stream

StreamObject::StreamObject(std::shared_ptr<DocFile> file, cfb::NodePtr node, const Mode& mode)
    : file_(std::move(file)), node_(std::move(node)), mode_(mode)
{
    // Callers that open an existing node test this flag first; the constructor does not.
    node_->open = true;
}

StreamObject::~StreamObject()
{
    node_->open = false;
}

HRESULT StreamObject::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IStream) {
        *ppv = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG StreamObject::AddRef()
{
    return ++refs_;
}

ULONG StreamObject::Release()
{
    const ULONG n = --refs_;
    if (n == 0)
        delete this;
    return n;
}

HRESULT StreamObject::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead)
        *pcbRead = 0;
    if (node_->reverted)
        return STG_E_REVERTED;
    if (!mode_.read)
        return STG_E_ACCESSDENIED;
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    const ULONGLONG size = ULONGLONG(node_->data.size());
    // The position may lie past the end, and the first test keeps the unsigned subtraction from
    // wrapping. With 10 bytes, position 8 and cb 5, n is 2; the next read gives 0 bytes and still
    // S_OK.
    const ULONG n = pos_ >= size ? 0 : ULONG(std::min<ULONGLONG>(cb, size - pos_));
    if (n)
        std::memcpy(pv, node_->data.constData() + pos_, n);
    pos_ += n;
    if (pcbRead)
        *pcbRead = n;
    return S_OK;
}

HRESULT StreamObject::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten)
        *pcbWritten = 0;
    if (node_->reverted)
        return STG_E_REVERTED;
    if (!mode_.write)
        return STG_E_ACCESSDENIED;
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    // An empty write neither fills a gap up to the position nor marks the file as changed.
    if (cb == 0)
        return S_OK;
    // A write that would pass the limit is refused whole, before any byte changes.
    if (pos_ + cb > kMaxStreamSize)
        return STG_E_MEDIUMFULL;
    const qsizetype end = qsizetype(pos_ + cb);
    // Writing past the end fills the gap with zeros: with 4 bytes, position 10 and cb 2, the
    // stream grows to 12 and bytes 4 to 9 are zero.
    if (end > node_->data.size())
        node_->data.resize(end, '\0');
    std::memcpy(node_->data.data() + pos_, pv, cb);
    pos_ += cb;
    if (file_)
        file_->touch();
    if (pcbWritten)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT StreamObject::Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition)
{
    if (node_->reverted)
        return STG_E_REVERTED;
    LONGLONG from = 0;
    switch (origin) {
    case STREAM_SEEK_SET: from = 0; break;
    case STREAM_SEEK_CUR: from = LONGLONG(pos_); break;
    case STREAM_SEEK_END: from = LONGLONG(node_->data.size()); break;
    default: return STG_E_INVALIDFUNCTION;
    }
    // `from` is never negative, so the first sum cannot overflow. In a stream of 100 bytes, -101
    // from the end gives -1 and is refused with the position unchanged; a target past the end is
    // allowed.
    if ((move < 0 && from + move < 0) || (move > 0 && from > LLONG_MAX - move))
        return STG_E_INVALIDFUNCTION;
    pos_ = ULONGLONG(from + move);
    if (newPosition)
        *newPosition = pos_;
    return S_OK;
}

HRESULT StreamObject::SetSize(ULONGLONG size)
{
    if (node_->reverted)
        return STG_E_REVERTED;
    if (!mode_.write)
        return STG_E_ACCESSDENIED;
    if (size > kMaxStreamSize)
        return STG_E_MEDIUMFULL;
    // The position stays where it is, so after shrinking it can lie past the end.
    node_->data.resize(qsizetype(size), '\0');
    if (file_)
        file_->touch();
    return S_OK;
}

HRESULT StreamObject::CopyTo(IStream* target, ULONGLONG cb, ULONGLONG* pcbRead, ULONGLONG* pcbWritten)
{
    if (pcbRead)
        *pcbRead = 0;
    if (pcbWritten)
        *pcbWritten = 0;
    if (!target)
        return STG_E_INVALIDPOINTER;
    if (node_->reverted)
        return STG_E_REVERTED;
    const ULONGLONG size = ULONGLONG(node_->data.size());
    const ULONGLONG n = pos_ >= size ? 0 : std::min(cb, size - pos_);
    // Copied first so that copying a stream into itself reads what it held before.
    const QByteArray chunk = node_->data.mid(qsizetype(pos_), qsizetype(n));
    // Moved before the write, which matters when the target is this same stream: with "abcd",
    // position 0 and cb 2, "ab" lands at position 2 and gives "abab".
    pos_ += n;
    ULONG written = 0;
    const HRESULT hr = target->Write(chunk.constData(), ULONG(chunk.size()), &written);
    if (pcbRead)
        *pcbRead = n;
    if (pcbWritten)
        *pcbWritten = written;
    return hr;
}

// Writes are already in the node, so a stream holds nothing back to commit, and Revert has nothing
// to undo. They reach the file through the storages above.
HRESULT StreamObject::Commit(DWORD)
{
    return node_->reverted ? STG_E_REVERTED : S_OK;
}

HRESULT StreamObject::Revert()
{
    return node_->reverted ? STG_E_REVERTED : S_OK;
}

HRESULT StreamObject::Stat(STATSTG* out, DWORD flag)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    if (node_->reverted)
        return STG_E_REVERTED;
    *out = STATSTG{};
    if (!(flag & STATFLAG_NONAME))
        out->pwcsName = node_->name;
    out->type = STGTY_STREAM;
    out->cbSize = ULONGLONG(node_->data.size());
    out->grfMode = mode_.raw;
    return S_OK;
}

} // namespace storageimpl
