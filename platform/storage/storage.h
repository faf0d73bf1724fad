#pragma once
// Structured storage: compound files with storages and streams, opened through
// the interfaces and functions that the documents of the system call.
//
// Differences from the documented signatures, kept small on purpose:
//  - positions and sizes are LONGLONG / ULONGLONG instead of the LARGE_INTEGER unions;
//  - STATSTG carries its name as a QString (no task-memory allocation to free);
//  - every function that takes an element or file name has a QString overload.
//
// A root opened for writing in direct mode writes its file when it is committed
// and when the last object of the file is released; a transacted root writes only
// on Commit. Every write goes to a new file in the same folder that is flushed and
// renamed over the old one, so a crash leaves either the old or the new file.
// Deny modes are advisory locks shared by all processes that use this code; a
// commit puts the same locks on the new file before renaming it into place.

#include "platform/core/guid.h"
#include "platform/core/hresult.h"
#include "platform/core/unknown.h"

#include <QString>

// Access, sharing and creation flags (grfMode).
inline constexpr DWORD STGM_DIRECT = 0x00000000;
inline constexpr DWORD STGM_TRANSACTED = 0x00010000;
inline constexpr DWORD STGM_SIMPLE = 0x08000000;
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_PRIORITY = 0x00040000;
inline constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;
inline constexpr DWORD STGM_NOSCRATCH = 0x00100000;
inline constexpr DWORD STGM_CREATE = 0x00001000;
inline constexpr DWORD STGM_CONVERT = 0x00020000;
inline constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
inline constexpr DWORD STGM_NOSNAPSHOT = 0x00200000;
inline constexpr DWORD STGM_DIRECT_SWMR = 0x00400000;

// Commit flags (grfCommitFlags). Every commit here is written safely, so the
// flags change nothing but are accepted.
inline constexpr DWORD STGC_DEFAULT = 0;
inline constexpr DWORD STGC_OVERWRITE = 1;
inline constexpr DWORD STGC_ONLYIFCURRENT = 2;
inline constexpr DWORD STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE = 4;
inline constexpr DWORD STGC_CONSOLIDATE = 8;

inline constexpr DWORD STGTY_STORAGE = 1;
inline constexpr DWORD STGTY_STREAM = 2;

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

// {0000000B-0000-0000-C000-000000000046}
inline constexpr IID IID_IStorage{0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {0000000C-0000-0000-C000-000000000046}
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

using SNB = OLECHAR**;

struct STATSTG {
    QString pwcsName; // empty with STATFLAG_NONAME
    DWORD type = 0; // STGTY_STORAGE or STGTY_STREAM
    ULONGLONG cbSize = 0; // streams: their length
    ULONGLONG mtime = 0; // FILETIME values (100 ns since 1601-01-01 UTC)
    ULONGLONG ctime = 0;
    ULONGLONG atime = 0;
    DWORD grfMode = 0; // the mode the object was opened with
    DWORD grfLocksSupported = 0;
    CLSID clsid = GUID_NULL;
    DWORD grfStateBits = 0;
};

struct IStream : IUnknown {
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    virtual HRESULT Seek(LONGLONG dlibMove, DWORD dwOrigin, ULONGLONG* plibNewPosition) = 0;
    virtual HRESULT SetSize(ULONGLONG libNewSize) = 0;
    virtual HRESULT CopyTo(IStream* pstm, ULONGLONG cb, ULONGLONG* pcbRead, ULONGLONG* pcbWritten) = 0;
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
};
using LPSTREAM = IStream*;

struct IStorage : IUnknown {
    virtual HRESULT CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                 IStream** ppstm) = 0;
    virtual HRESULT OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                               IStream** ppstm) = 0;
    virtual HRESULT CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                  IStorage** ppstg) = 0;
    virtual HRESULT OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                                DWORD reserved, IStorage** ppstg) = 0;
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT DestroyElement(const OLECHAR* pwcsName) = 0;
    virtual HRESULT RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    virtual HRESULT SetStateBits(DWORD grfStateBits, DWORD grfMask) = 0;
    virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;

    // QString forms of the name-taking calls.
    HRESULT CreateStream(const QString& name, DWORD grfMode, IStream** ppstm);
    HRESULT OpenStream(const QString& name, DWORD grfMode, IStream** ppstm);
    HRESULT CreateStorage(const QString& name, DWORD grfMode, IStorage** ppstg);
    HRESULT OpenStorage(const QString& name, DWORD grfMode, IStorage** ppstg);
    HRESULT DestroyElement(const QString& name);
    HRESULT RenameElement(const QString& oldName, const QString& newName);
};
using LPSTORAGE = IStorage*;

// Creates a compound file. A null name creates a temporary file that is deleted
// when the storage is released. STGM_CREATE replaces an existing file,
// STGM_CONVERT keeps an existing flat file as the stream "CONTENTS" and returns
// STG_S_CONVERTED; without either an existing file gives STG_E_FILEALREADYEXISTS.
HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);
HRESULT StgCreateDocfile(const QString& path, DWORD grfMode, IStorage** ppstgOpen);

// Opens an existing compound file. A file that exists but is not a compound file
// gives STG_E_FILEALREADYEXISTS, a damaged one STG_E_DOCFILECORRUPT, one of a
// version we cannot read STG_E_OLDFORMAT.
HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude, DWORD reserved,
                       IStorage** ppstgOpen);
HRESULT StgOpenStorage(const QString& path, DWORD grfMode, IStorage** ppstgOpen);

// S_OK for a compound file, S_FALSE for another file, STG_E_FILENOTFOUND when absent.
HRESULT StgIsStorageFile(const OLECHAR* pwcsName);
HRESULT StgIsStorageFile(const QString& path);

HRESULT WriteClassStg(IStorage* pStg, REFCLSID rclsid);
HRESULT ReadClassStg(IStorage* pStg, CLSID* pclsid);

// A stream over memory, in place of a stream on a global memory block: it starts
// with `initial`, grows as it is written and lives until its last Release.
HRESULT CreateStreamOnMemory(const QByteArray& initial, IStream** ppstm);

// The current time as a FILETIME value: 100-nanosecond intervals since 1601-01-01 UTC.
ULONGLONG CoFileTimeNow();
