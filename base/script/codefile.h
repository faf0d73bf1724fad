#pragma once
// Script code files: plain modules (.zvb, windows-1251 text), packed modules (.zvc: a 16-byte
// header and the text packed by CCompressor) and modules kept as the "Contents" stream of a
// sub-storage of a project file (a compound name "file#item").
//
// Packed form, 32-bit little-endian words: magic 0x19990326, version 0x01000002 (written, never
// tested), text length, packed length in bytes, then the packed bytes. The text length counts
// the bytes the packer took (CCompressor::CompressText): the characters of a windows-1251 text,
// the UTF-8 form of one that windows-1251 cannot hold. A plain module holding such a text is
// UTF-8 after a byte-order mark too.

#include "platform/core/hresult.h"
#include "platform/core/types.h"

#include <QByteArray>
#include <QString>

struct IStorage;

constexpr quint32 kCodeFileMagic = 0x19990326;
constexpr quint32 kCodeFileVersion = 0x01000002;

// Help contexts of the common library's messages about code files (the item missing from its
// project, the module file missing); their texts come from the language files.
enum : UINT {
    IDS_SCRIPT_ITEM_NOT_IN_PROJECT = 45017,
    IDS_SCRIPT_FILE_NOT_FOUND = 45790,
};

// The whole packed form of a text. False when the packer refuses it; `file` is then empty.
bool PackCodeText(const QString& text, QByteArray& file);

enum class CodeUnpack {
    Plain, // no magic: the bytes are windows-1251 text
    Packed, // a packed module, unpacked
    Damaged, // the magic is there but the header or the body does not give the stated text
};
// Reads a code file's bytes. Damaged leaves `text` empty.
CodeUnpack UnpackCodeText(const QByteArray& bytes, QString& text);

// Loads a module file in either form. False after reporting: the file is missing (45790 with
// `shownName`), unreadable, or packed but damaged. `packed` tells the form that was read; an
// empty file leaves it unchanged.
bool LoadCodeFromFile(const QString& path, const QString& shownName, QString& text, bool& packed);
// Writes the packed form through a temporary file, so that a failure leaves an existing file as
// it was. False after reporting.
bool SaveCodeToFile(const QString& path, const QString& text);

// Loads the module `item` of the compound file `file` (resolved through the name redirection).
// On success `resolvedPath` is the compound file's full path. False after reporting.
bool LoadCodeFromStorage(const QString& file, const QString& item, QString& text, QString& resolvedPath);
// Writes the text packed into a new sub-storage `name` of `parent` (replacing one of that name)
// as its "Contents" stream. The parent is neither committed nor released. False after reporting;
// nothing is created when the text cannot be packed.
bool extSaveToStorageFile(IStorage* parent, const QString& name, const QString& text);

// Splits "file#item[#rest]" into its file and item; false when the name holds no "#".
bool SplitCompoundName(const QString& name, QString& file, QString& item);

// Shows a failure of a file or storage operation (the common library's standard report).
void ReportStorageError(const QString& path, HRESULT hr);
void ReportFileError(const QString& path, const QString& reason);
