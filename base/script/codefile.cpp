/*
 * Packs script text into a headed binary form and unpacks it again, for plain files and for
 * sub-storages of a compound file. Both savers build the complete byte array with PackCodeText
 * before they touch the target, and both loaders hand the complete content to UnpackCodeText. The
 * file loader accepts plain and packed content, the storage loader just packed content. A failing
 * step is turned into a message through ReportFileError or ReportStorageError, and the caller sees
 * only false. No state is kept between calls.
 */
#include "base/script/codefile.h"

#include "base/foundation/utilities.h"
#include "base/storage/compressor.h"
#include "base/storage/redirect.h"
#include "platform/com/comptr.h"
#include "platform/core/hresult.h"
#include "platform/storage/storage.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace {

const QString kContents = QStringLiteral("Contents");

// The texts have placeholders: the file access error takes the path and the reason, the general
// storage error takes the code as hexadecimal digits.
enum : UINT {
    IDS_STORAGE_NOT_FOUND = 49800,
    IDS_STORAGE_UNKNOWN_FORMAT = 49801,
    IDS_STORAGE_IN_USE = 49802,
    IDS_STORAGE_NO_ACCESS = 49803,
    IDS_STORAGE_DAMAGED = 49804,
    IDS_STORAGE_ERROR = 49805,
    IDS_FILE_ACCESS_ERROR = 49806,
    IDS_CODE_FILE_NOT_FOUND = 49807,
    IDS_PACKED_TEXT_DAMAGED = 49808,
    IDS_TEXT_NOT_PACKED = 49809,
    IDS_ITEM_NOT_IN_PROJECT = 49810,
};

// Lowest byte first whatever the machine's own order: the version 0x01000002 goes out as 02 00 00
// 01.
void putWord(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Does not test the size: the caller must know that offset + 4 bytes are there.
quint32 wordAt(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

QString storageText(HRESULT hr)
{
    // HRESULT is signed and these codes have the top bit set, so the labels match only after the
    // cast to unsigned.
    switch (static_cast<quint32>(hr)) {
    case 0x80030002: return CResources::LoadString(IDS_STORAGE_NOT_FOUND);
    case 0x80030104: return CResources::LoadString(IDS_STORAGE_UNKNOWN_FORMAT);
    case 0x80030020:
    case 0x80030021: return CResources::LoadString(IDS_STORAGE_IN_USE);
    case 0x80030005: return CResources::LoadString(IDS_STORAGE_NO_ACCESS);
    case 0x8003001E: return CResources::LoadString(IDS_STORAGE_DAMAGED);
    default: return CResources::LoadString(IDS_STORAGE_ERROR).arg(static_cast<quint32>(hr), 8, 16, QLatin1Char('0'));
    }
}

} // namespace

bool PackCodeText(const QString& text, QByteArray& file)
{
    file.clear();
    QByteArray packed;
    CCompressor packer;
    int length = 0;
    // Both lengths are known only after packing, so the header is written afterwards and a refusal
    // leaves the array as cleared above.
    if (!packer.CompressText(text, packed, length))
        return false;
    putWord(file, kCodeFileMagic);
    putWord(file, kCodeFileVersion);
    putWord(file, static_cast<quint32>(length));
    putWord(file, static_cast<quint32>(packed.size()));
    file.append(packed);
    return true;
}

CodeUnpack UnpackCodeText(const QByteArray& bytes, QString& text)
{
    // Content shorter than the magic counts as plain text; the size test must come first because
    // wordAt would read past the end.
    if (bytes.size() < 4 || wordAt(bytes, 0) != kCodeFileMagic) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        text.clear();
        extLoadAnsiTextFromFile(buffer, text);
        return CodeUnpack::Plain;
    }
    text.clear();
    // With the magic present but fewer than 16 bytes, the two length words cannot be read.
    if (bytes.size() < 16)
        return CodeUnpack::Damaged;
    const quint32 length = wordAt(bytes, 8);
    const quint32 packedLength = wordAt(bytes, 12);
    // The subtraction cannot go below zero after the test above. In a file of 100 bytes the body
    // may take 84: a stated 85 is damaged, while 80 is accepted and the last 4 bytes are ignored.
    // A text length above 0x7fffffff would turn negative in the cast to int below.
    if (packedLength > static_cast<quint32>(bytes.size() - 16) || length > 0x7fffffffu)
        return CodeUnpack::Damaged;
    CCompressor packer;
    if (!packer.ExpandText(bytes.mid(16, static_cast<int>(packedLength)), static_cast<int>(length), text)) {
        text.clear();
        return CodeUnpack::Damaged;
    }
    return CodeUnpack::Packed;
}

void ReportFileError(const QString& path, const QString& reason)
{
    // The two-argument form of arg replaces both places in one pass, so a "%2" inside the path is
    // not taken for a placeholder.
    AfxMessageBox(CResources::LoadString(IDS_FILE_ACCESS_ERROR).arg(path, reason), MB_OK | MB_ICONERROR);
}

void ReportStorageError(const QString& path, HRESULT hr)
{
    ReportFileError(path, storageText(hr));
}

bool SplitCompoundName(const QString& name, QString& file, QString& item)
{
    const qsizetype hash = name.indexOf(u'#');
    if (hash < 0)
        return false;
    // "a#b#c" gives file "a" and item "b"; "#b" gives an empty file and "a#" an empty item.
    // Without "#" neither output is touched.
    file = name.left(hash);
    item = name.mid(hash + 1).section(u'#', 0, 0);
    return true;
}

bool LoadCodeFromFile(const QString& path, const QString& shownName, QString& text, bool& packed)
{
    if (!QFileInfo::exists(path)) {
        AfxMessageBox(CResources::LoadString(IDS_CODE_FILE_NOT_FOUND).arg(shownName), MB_OK | MB_ICONERROR,
                      IDS_SCRIPT_FILE_NOT_FOUND);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportFileError(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading fails, so only the error state tells a short
    // result from a complete one.
    if (file.error() != QFileDevice::NoError) {
        ReportFileError(path, file.errorString());
        return false;
    }
    // Handled before unpacking, which would answer Plain and so reset the caller's `packed`.
    if (bytes.isEmpty()) {
        text.clear();
        return true;
    }
    // A body that does not unpack is an error: an empty text in its place would be written back
    // over the module by the next save.
    switch (UnpackCodeText(bytes, text)) {
    case CodeUnpack::Plain: packed = false; return true;
    case CodeUnpack::Packed: packed = true; return true;
    case CodeUnpack::Damaged: break;
    }
    ReportFileError(path, CResources::LoadString(IDS_PACKED_TEXT_DAMAGED));
    return false;
}

bool SaveCodeToFile(const QString& path, const QString& text)
{
    QByteArray bytes;
    if (!PackCodeText(text, bytes)) {
        ReportFileError(path, CResources::LoadString(IDS_TEXT_NOT_PACKED));
        return false;
    }
    QSaveFile file(path);
    // The target is replaced only in commit; leaving before that discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ReportFileError(path, file.errorString());
        return false;
    }
    return true;
}

bool LoadCodeFromStorage(const QString& fileName, const QString& item, QString& text, QString& resolvedPath)
{
    QString path;
    CRedirect redirect;
    if (!redirect.GetFullName(fileName, path, true))
        return false;
    ComPtr<IStorage> root, sub;
    ComPtr<IStream> stream;
    // Opened for transactions, but nothing in this function commits, so loading leaves the project
    // unchanged.
    HRESULT hr = StgOpenStorage(path, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, &root);
    if (FAILED(hr)) // a project open for writing elsewhere can still be read
        hr = StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_NONE | STGM_DIRECT_SWMR, &root);
    if (SUCCEEDED(hr))
        hr = root->OpenStorage(item, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &sub);
    // A missing project file gives the same code, but then `root` is null and the general report
    // below applies.
    if (hr == STG_E_FILENOTFOUND && root) {
        AfxMessageBox(CResources::LoadString(IDS_ITEM_NOT_IN_PROJECT).arg(item), MB_OK | MB_ICONWARNING,
                      IDS_SCRIPT_ITEM_NOT_IN_PROJECT);
        return false;
    }
    if (SUCCEEDED(hr))
        hr = sub->OpenStream(kContents, STGM_READ | STGM_SHARE_EXCLUSIVE, &stream);
    QByteArray bytes;
    if (SUCCEEDED(hr)) {
        char buffer[4096];
        ULONG got = 0;
        // A full buffer means that more may follow: 10000 bytes arrive as 4096, 4096 and 1808,
        // while 8192 bytes need a third read that returns 0.
        do {
            hr = stream->Read(buffer, sizeof buffer, &got);
            bytes.append(buffer, static_cast<qsizetype>(got));
        } while (SUCCEEDED(hr) && got == sizeof buffer);
    }
    if (SUCCEEDED(hr)) {
        QString loaded;
        // The magic is tested here because UnpackCodeText would accept other bytes as plain text.
        // The two codes select the "unknown format" and "damaged" messages in storageText, and
        // `text` is assigned only after complete success.
        if (bytes.size() < 4 || wordAt(bytes, 0) != kCodeFileMagic)
            hr = STG_E_OLDFORMAT;
        else if (UnpackCodeText(bytes, loaded) != CodeUnpack::Packed)
            hr = STG_E_READFAULT;
        else
            text = loaded;
    }
    if (FAILED(hr)) {
        ReportStorageError(path + u'#' + item, hr);
        return false;
    }
    resolvedPath = path;
    return true;
}

bool extSaveToStorageFile(IStorage* parent, const QString& name, const QString& text)
{
    QByteArray bytes;
    if (!parent || !PackCodeText(text, bytes)) {
        ReportFileError(name, CResources::LoadString(IDS_TEXT_NOT_PACKED));
        return false;
    }
    ComPtr<IStorage> sub;
    ComPtr<IStream> stream;
    HRESULT hr = parent->CreateStorage(name, STGM_TRANSACTED | STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &sub);
    if (SUCCEEDED(hr))
        hr = sub->CreateStream(kContents, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream);
    ULONG written = 0;
    if (SUCCEEDED(hr))
        hr = stream->Write(bytes.constData(), static_cast<ULONG>(bytes.size()), &written);
    // A stream may report success for a partial write, so the count is compared too.
    if (SUCCEEDED(hr) && written != static_cast<ULONG>(bytes.size()))
        hr = STG_E_WRITEFAULT;
    if (SUCCEEDED(hr))
        hr = stream->Commit(0);
    // The sub-storage is transacted: without its own commit, made after the stream's, the new
    // stream would be dropped on release.
    if (SUCCEEDED(hr))
        hr = sub->Commit(0);
    if (FAILED(hr)) {
        ReportStorageError(name, hr);
        return false;
    }
    return true;
}
