#pragma once
// Small helpers that every deliverable calls: paths, window placements kept in the profile,
// the text form of GUIDs, machine-wide options, ANSI text files and font descriptions.

#include "platform/core/guid.h"
#include "platform/core/types.h"

#include <QString>

class QIODevice;
class CProfileStore;

// A path in four parts, as the platform's path splitting gives them: drive ("C:" or empty),
// directory with its trailing separator, file name without extension, extension with its ".".
// Both "/" and "\" separate folders.
struct CFilePath {
    QString Drive;
    QString Dir;
    QString Name;
    QString Ext;
};

// The folder of the program's executable followed by the name.
QString extCreateAppPathWithName(const QString& name);
void extSplitPath(const QString& path, CFilePath& parts);
QString extGetFileNameFromPath(const QString& path);

// The fields of a window placement as the profile keeps them (section "Settings", entry given
// or "WindowPos"): "flags,showCmd,minX,minY,maxX,maxY,left,top,right,bottom".
struct WindowPlacementFields {
    UINT flags = 0;
    UINT showCmd = 0;
    int minX = 0, minY = 0;
    int maxX = 0, maxY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};
// True and the fields when the stored text has all ten numbers; false (fields untouched)
// otherwise.
bool extReadWindowPlacement(WindowPlacementFields& placement, const QString& entry = QString());
bool extReadWindowPlacement(const CProfileStore& store, WindowPlacementFields& placement,
                            const QString& entry = QString());
bool extWriteWindowPlacement(const WindowPlacementFields& placement, const QString& entry = QString());
bool extWriteWindowPlacement(CProfileStore& store, const WindowPlacementFields& placement,
                             const QString& entry = QString());

// "{guid {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}}" and back (GUID_NULL for any other text).
QString Guid2String(REFGUID guid);
GUID String2Guid(const QString& text);

// A number of the machine-wide settings; 0 when it is absent or not a number.
DWORD extGetExtensionDWordKey(const QString& valueName);
DWORD extGetExtensionDWordKey(const CProfileStore& machineStore, const QString& valueName);

// Handles every event waiting in the thread's queue.
void extProcessAllMessages();

// Reads the whole device as windows-1251 text (UTF-8 after a byte-order mark, the form that
// extWriteAnsiTextToFile gives a text windows-1251 cannot hold). An empty file leaves the text
// as it is and gives true; a read error gives false.
bool extLoadAnsiTextFromFile(QIODevice& file, QString& text);
// Writes the text as windows-1251 without a terminating zero, or, when it holds a character
// that windows-1251 lacks, as UTF-8 after a byte-order mark; false when the device refuses the
// write or takes only part of it.
bool extWriteAnsiTextToFile(QIODevice& file, const QString& text);

// "Arial 10 pt." from a face name, a font height in logical units and the screen's pixels per
// inch (|height| * 72 / dpi, rounded).
QString extLogFont2Text(const QString& faceName, LONG height, int pixelsPerInch);
