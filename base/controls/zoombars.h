#pragma once
// Tool bars with combo boxes: the zoom bar (25 % to 300 %) and the format bar (font face and
// size). They hold no document state: they ask their owner window for the current zoom or
// character format and tell it what the user chose, through WM_NOTIFY records.

#include "base/controls/flatbars.h"
#include "base/ui/charformat.h"
#include "platform/ui/wintypes.h"

#include <QString>

#include <vector>

class QComboBox;

// The format bar applies a face or a size (record: the format).
constexpr int FN_SETFORMAT = 0x1001;
// The format bar asks for the current format (record: a slot the owner fills; nonzero answer).
constexpr int FN_GETFORMAT = 0x1002;
// The zoom bar asks for the zoom index to show (record: an int the owner fills; nonzero answer).
constexpr int ZN_GETZOOM = 0x1004;

constexpr UINT ID_FORMAT_FACE = 33020;
constexpr UINT ID_FORMAT_SIZE = 33021;
constexpr UINT ID_ZOOM = 33022;
constexpr UINT IDS_SIZE_NOT_NUMBER = 45650;
constexpr UINT IDS_SIZE_RANGE = 45651;

struct NMZOOM {
    NMHDR hdr;
    int index = 0;
};
struct NMCHARFORMAT {
    NMHDR hdr;
    CCharFormat* format = nullptr;
};

class CZoomBar : public CFlatToolBar {
public:
    static const char* const kZoomTexts[7];

    BOOL Create(QWidget* parent, UINT id);
    // Puts the zoom combo in place of the bar's button 33022 (or at the end).
    void PositionCombos();
    QComboBox* zoom() const { return m_zoom; }
    // Shows the owner's zoom unless the combo has the focus.
    void OnUpdateCmdUI();
    // Takes the owner's zoom (notification 4100).
    void SyncFromOwner();

private:
    LRESULT Notify(int code, int* index);
    QComboBox* m_zoom = nullptr;
};

class CFormatBar : public CFlatToolBar {
public:
    struct FontEntry {
        QString face;
        QString script;
        BYTE charSet = 0;
        BYTE pitchAndFamily = 0;
        int flags = 0; // 0x200 scalable
    };

    BOOL Create(QWidget* parent, UINT id);
    void PositionCombos();
    QComboBox* faces() const { return m_face; }
    QComboBox* sizes() const { return m_size; }
    const std::vector<FontEntry>& Entries() const { return m_entries; }
    void OnUpdateCmdUI();
    void SyncFromOwner();
    // Applies the face or the size typed in a combo (as when it loses the focus).
    void ApplyFace();
    bool ApplySize();
    // Fills the size list for the face shown (scalable faces: the standard sizes).
    void FillSizes();
    void SelectFace(const QString& face, BYTE charSet);

    // Twips as text: "10", "10.5"; empty for a negative value.
    static QString TwipsToText(int twips);
    // -1 empty, -2 not a number, else twips (a negative number gives 0).
    static int ParseSize(const QString& text);

private:
    LRESULT Notify(int code, CCharFormat* format, CCharFormat** slot = nullptr);
    void FillFaces();
    void ShowSize(int twips);
    QComboBox* m_face = nullptr;
    QComboBox* m_size = nullptr;
    std::vector<FontEntry> m_entries;
    int m_nCurrentSize = 0;
};
