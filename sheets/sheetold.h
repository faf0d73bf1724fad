#pragma once
// Books of the older flat format (".mss"): one archive with one grid of cells stored column by
// column, read (never written) into a one-page book of the current kind.

#include "base/ui/charformat.h"
#include "sheets/cell.h"

class CArchive;
class CSheetDoc;

// True for a path of the older format: its last three letters are "mss" in any case.
bool IsOlderSheetPath(const QString& path);
// Reads the older stream into the book (which must be empty); any damage raises the archive's
// error before the book is touched.
void ReadOlderSheet(CArchive& ar, CSheetDoc& doc);

// The 60-byte ANSI character-format record of sheet files.
CCharFormat ReadSheetFont(CArchive& ar);
void WriteSheetFont(CArchive& ar, const CCharFormat& format);
// An interior record: background colour, then style and colour of the left, top, right and
// bottom lines.
CInterior ReadSheetInterior(CArchive& ar);
void WriteSheetInterior(CArchive& ar, const CInterior& interior);
// The entry count of a style table, refused when absurd or larger than the input could hold.
constexpr qint64 kFontEntryBytes = 62, kInteriorEntryBytes = 38; // key and record
DWORD ReadSheetTableCount(CArchive& ar, qint64 minEntryBytes);
