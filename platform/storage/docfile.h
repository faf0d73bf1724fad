#pragma once
// The file behind a root storage: its descriptor and deny-mode locks, the tree
// as last read or written, and the safe replacement of its content.

#include "platform/core/hresult.h"
#include "platform/storage/cfbformat.h"
#include "platform/storage/sharelock.h"

#include <QString>

#include <memory>

namespace storageimpl {

// What a grfMode asks for, checked once.
struct Mode {
    DWORD raw = 0;
    bool read = true;
    bool write = false;
    bool denyRead = false;
    bool denyWrite = false;
    bool transacted = false;
    bool create = false;
    bool convert = false;
    bool deleteOnRelease = false;
};
HRESULT parseMode(DWORD grfMode, Mode& out);

class DocFile {
public:
    ~DocFile();
    DocFile(const DocFile&) = delete;
    DocFile& operator=(const DocFile&) = delete;

    static HRESULT create(const QString& path, bool temporary, const Mode& mode, std::shared_ptr<DocFile>& out);
    static HRESULT open(const QString& path, const Mode& mode, std::shared_ptr<DocFile>& out);

    const QString& path() const { return path_; }
    const Mode& mode() const { return mode_; }
    cfb::NodePtr committed() const { return committed_; }
    void setCommitted(cfb::NodePtr root) { committed_ = std::move(root); }
    void touch() { dirty_ = true; }

    // Writes the tree as the file's new content: a new file beside the old one,
    // flushed and renamed over it.
    HRESULT write(const cfb::Node& root);

private:
    DocFile() = default;
    HRESULT lock();
    HRESULT openLocked(int flags, bool mayExist, bool& created);

    QString path_;
    storagelock::Holder locks_; // released after the file is closed (and removed)
    int fd_ = -1;
    Mode mode_;
    cfb::NodePtr committed_;
    bool dirty_ = false;
    bool deleteOnRelease_ = false;
};

} // namespace storageimpl
