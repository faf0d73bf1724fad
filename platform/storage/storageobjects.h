/*
 * Declares two reference-counted COM objects that present nodes of a compound-file tree as
 * IStorage and IStream. Each holds a shared pointer to its DocFile, which therefore lives as long
 * as some object still refers to it. Both destructors are private, so outside code can neither
 * delete an object nor put it on the stack; it gives up its reference through Release.
 */
#pragma once
// The storage and stream objects handed out by the functions of storage.h.

#include "platform/storage/docfile.h"
#include "platform/storage/storage.h"

#include <atomic>

namespace storageimpl {

class StorageObject final : public IStorage {
public:
    // base: the element in the parent's tree (for a root, the file's tree).
    StorageObject(std::shared_ptr<DocFile> file, cfb::NodePtr base, const Mode& mode, bool root);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    using IStorage::CreateStorage;
    using IStorage::CreateStream;
    using IStorage::DestroyElement;
    using IStorage::OpenStorage;
    using IStorage::OpenStream;
    using IStorage::RenameElement;

    // Declaring these overrides would hide the overloads of the same names in IStorage; the
    // using-declarations above keep them callable through this class.
    HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** out) override;
    HRESULT OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** out) override;
    HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStorage** out) override;
    HRESULT OpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB, DWORD, IStorage** out) override;
    HRESULT Commit(DWORD flags) override;
    HRESULT Revert() override;
    HRESULT DestroyElement(const OLECHAR* name) override;
    HRESULT RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override;
    HRESULT SetClass(REFCLSID clsid) override;
    HRESULT SetStateBits(DWORD bits, DWORD mask) override;
    HRESULT Stat(STATSTG* out, DWORD flag) override;

private:
    ~StorageObject() override;
    HRESULT usable() const;
    HRESULT writable() const;
    // Checks name, mode and access for a new child object; fills childMode.
    HRESULT prepareChild(const OLECHAR* name, DWORD grfMode, bool forWrite, QString& childName, Mode& childMode) const;
    HRESULT makeChild(const QString& name, bool storage, DWORD grfMode, bool create, cfb::NodePtr& node);
    void touch();

    // Starts at one, so whoever constructs the object already owns a reference and needs no AddRef
    // of its own.
    std::atomic<ULONG> refs_{1};
    std::shared_ptr<DocFile> file_;
    cfb::NodePtr base_;
    cfb::NodePtr work_;
    Mode mode_;
    bool root_;
};

class StreamObject final : public IStream {
public:
    // file may be null for a stream over memory.
    StreamObject(std::shared_ptr<DocFile> file, cfb::NodePtr node, const Mode& mode);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override;
    HRESULT SetSize(ULONGLONG size) override;
    HRESULT CopyTo(IStream* target, ULONGLONG cb, ULONGLONG* pcbRead, ULONGLONG* pcbWritten) override;
    HRESULT Commit(DWORD flags) override;
    HRESULT Revert() override;
    HRESULT Stat(STATSTG* out, DWORD flag) override;

private:
    ~StreamObject() override;

    std::atomic<ULONG> refs_{1};
    // Null for a stream over memory, so a method has to test it before reaching for the file.
    std::shared_ptr<DocFile> file_;
    cfb::NodePtr node_;
    Mode mode_;
    // The position belongs to this object and not to the node, so two stream objects over one node
    // move independently.
    ULONGLONG pos_ = 0;
};

} // namespace storageimpl
