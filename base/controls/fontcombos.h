#pragma once
// The face and size combos of the font page: face entries that carry their font description
// and type (scalable faces are marked), and sizes kept in order without duplicates, each with
// the character height a font description needs.

#include "platform/core/variant.h"
#include "platform/ui/logfont.h"
#include "platform/ui/wnd.h"

#include <QIcon>
#include <QString>

#include <memory>
#include <vector>

class QComboBox;

constexpr DWORD RASTER_FONTTYPE = 1;
constexpr DWORD DEVICE_FONTTYPE = 2;
constexpr DWORD TRUETYPE_FONTTYPE = 4;

// The mark a face list shows before a face of the type: TrueType or device (printer) faces; none
// for the others.
QIcon FontTypeMark(DWORD fontType);

class CFontComboBox : public CWnd {
public:
    struct Record {
        DWORD type = 0;
        LOGFONT lf;
    };

    QComboBox* combo() const;
    // Adds a face (the list is sorted); the combo owns the record. The index, -1 on failure.
    int AddFace(const QString& face, DWORD type, BYTE charSet);
    void ResetContent();
    // The record of an entry; -1 means the selection, else the first entry that begins with the
    // edit text, else entry 0. Null for an empty list.
    const Record* GetRecord(int index) const;
    const LOGFONT* GetLogFont(int index) const;
    DWORD GetFontType(int index) const;
    QString GetText() const;
    // The first entry that begins with the text, ignoring case; -1 when none.
    int FindPrefix(const QString& text) const;

private:
    std::vector<std::unique_ptr<Record>> m_records;
};

class CSizeComboBox : public CWnd {
public:
    QComboBox* combo() const;
    // Adds "points" with its height (0: the pixel height of the screen for those points, as a
    // negative character height). Entries stay ordered from the smallest to the largest size; a
    // height already listed is not added again (-1).
    int AddSize(int points, int height);
    int GetHeight(int index) const;
    int GetHeight64(LONGLONG& out, int index) const;
    // The edit text read as points in the user's locale (points × 10000); false when it cannot be
    // read (out stays 0).
    bool GetSizeValue(CY& out) const;
    static int HeightOfPoints(int points);
};

// The automation conversions of a currency amount to and from text in the user's locale.
bool StringToCY(CY& out, const QString& text);
bool CYToString(QString& out, CY value);
