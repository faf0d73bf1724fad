// The dialog's file: the archive of the "Contents" stream of a compound file (or of a project's
// sub-storage), in its source form (the program as text) or compiled (the program packed, after
// a two-word header).
#include "dialogs/dialogdoc.h"

#include "base/storage/compressor.h"
#include "base/storage/summinfo.h"
#include "platform/core/ansi.h"
#include "platform/core/archive.h"

#include <algorithm>

namespace {

// The snap name follows this word; a file without one has its first reserved int here.
constexpr DWORD kSnapNameMarker = 0x19990326;

void serializePair(CArchive& ar, QSize& size)
{
    if (ar.IsStoring()) {
        ar << LONG(size.width()) << LONG(size.height());
    } else {
        LONG w = 0, h = 0;
        ar >> w >> h;
        size = QSize(int(w), int(h));
    }
}

} // namespace

void CDialogDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_bSaveCompiled)
            ar << kDialogCompiledMagic << kDialogCompiledVersion;
        ar << DWORD(0); // no embedded OLE items
        serializePair(ar, m_size);
        ar << m_strCaption << m_strFontName << LONG(m_nFontSize);
        if (m_bSaveCompiled) {
            // The length is that of the packed form, which keeps characters windows-1251 lacks.
            QByteArray packed;
            int length = 0;
            if (!CCompressor().CompressText(m_strScript, packed, length))
                throw CArchiveException(CArchiveException::genericException, QStringLiteral("program too long"));
            ar << LONG(length) << LONG(packed.size());
            ar.WriteByteArray(packed);
        } else {
            ar << m_strScript;
        }
        ar << DWORD(m_nFlags);
        serializePair(ar, m_sizeGrid);
        const bool summary = m_pSummInfo && m_rootStorage;
        ar << LONG(summary ? 1 : 0);
        if (summary)
            m_pSummInfo->WriteToStorage(m_rootStorage.get());
        ar << kSnapNameMarker << m_strSnapName;
        for (int i = 0; i < 4; ++i)
            ar << LONG(0);
        ar.WriteCount(DWORD(m_items.size()));
        for (CDialogItem* item : m_items)
            ar.WriteObject(item);
        return;
    }

    DWORD first = 0, second = 0;
    const qint64 start = ar.GetPosition();
    ar >> first >> second;
    if (first == kDialogCompiledMagic && second == kDialogCompiledVersion) {
        m_bPackedCode = true;
    } else {
        ar.SetPosition(start);
    }
    DWORD embedded = 0;
    ar >> embedded;
    // This system writes no embedded objects; a file that claims some is not one of ours.
    if (embedded != 0)
        throw CArchiveException(CArchiveException::badIndex, QStringLiteral("embedded items"));
    serializePair(ar, m_size);
    LONG fontSize = 0;
    ar >> m_strCaption >> m_strFontName >> fontSize;
    m_nFontSize = int(fontSize);
    if (m_bPackedCode) {
        LONG length = 0, packedLength = 0;
        ar >> length >> packedLength;
        const QByteArray packed = ar.ReadByteArray();
        // A damaged program fails the open: read as empty, it would be run, and written back
        // by the next save.
        if (length < 0 || !CCompressor().ExpandText(packed, int(length), m_strScript))
            throw CArchiveException(CArchiveException::genericException, QStringLiteral("damaged program"));
    } else {
        ar >> m_strScript;
    }
    DWORD flags = 0;
    ar >> flags;
    m_nFlags = flags;
    serializePair(ar, m_sizeGrid);
    // The designer moves pasted items and snaps edges by these steps: a step of 0 would paste
    // for ever, so a damaged step is brought into the range the grid set-up dialog allows.
    m_sizeGrid = QSize(std::clamp(m_sizeGrid.width(), kMinGridStep, kMaxGridStep),
                       std::clamp(m_sizeGrid.height(), kMinGridStep, kMaxGridStep));
    LONG summary = 0;
    ar >> summary;
    if (summary == 1 && m_pSummInfo && m_rootStorage)
        m_pSummInfo->ReadFromStorage(m_rootStorage.get());
    DWORD marker = 0;
    ar >> marker;
    // Without the marker that word was a reserved one of a file written without a snap name.
    if (marker == kSnapNameMarker)
        ar >> m_strSnapName;
    for (int i = 0; i < 4; ++i) {
        LONG unused = 0;
        ar >> unused;
    }
    // Each item record takes at least its kind, rectangle and tag: 24 bytes.
    const DWORD count = ar.ReadCount(24);
    for (DWORD i = 0; i < count; ++i) {
        CObject* object = ar.ReadNewObject(RUNTIME_CLASS(CDialogItem));
        auto* item = static_cast<CDialogItem*>(object);
        if (!item)
            continue;
        item->m_pDoc = this;
        m_items.push_back(item);
    }
}
