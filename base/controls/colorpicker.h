#pragma once
// Colour choice: a drop-down grid of value cells with an optional default entry above and a
// custom button below (CPickerCtrl), filled with forty named colours (CColorPicker), and a combo
// that shows one colour and opens the picker instead of a list (CPickerCombo).

#include "base/controls/customctrl.h"

#include <QString>

#include <vector>

class QEventLoop;

// Texts of the custom button: its caption and tool tip.
constexpr UINT kIdsOtherColour = 41070;
constexpr UINT kIdsOtherColourTip = 41071;

class CPickerCtrl : public CCustomCtrl {
public:
    // Style bits of Create.
    static constexpr DWORD kNoToolTips = 1;
    static constexpr DWORD kNoDefault = 2;
    static constexpr DWORD kNoCustom = 4;
    enum Align { kLeft = 0, kRight = 1, kAbove = 2, kBelow = 3 };
    enum State { kRunning = 0, kPicked = 1, kCancelled = 2, kCustom = 3 };

    CPickerCtrl(int cells, int rows, DWORD defaultValue, const QString& defaultText, const QString& customText);
    ~CPickerCtrl() override;

    std::vector<DWORD> m_values; // index 0 = cell 1
    DWORD m_dwValue = 0; // set before Pick, the chosen value after it

    void SetDefault(const QString& text, const QString& toolTip, DWORD value);
    void SetTexts(const QString& text, const QString& toolTip);
    BOOL Create(CWnd* owner, DWORD style);

    // Shows the popup next to the anchor (the owner's window when null) and runs until the user
    // chooses or cancels; nonzero when a value was chosen.
    virtual BOOL Pick(const QRect* anchor, Align align, QSize offset);
    virtual QString GetToolTipText(int cell) const { return {}; }
    virtual BOOL OnCustomButton() { return FALSE; }

    // Index model: 0 default entry, 1..N cells, N + 1 custom button, -1 nothing.
    int Cells() const { return m_nCells; }
    int Columns() const { return m_nCells / m_nRows + (m_nCells % m_nRows ? 1 : 0); }
    int First() const { return (m_dwStyle & kNoDefault) ? 1 : 0; }
    int Last() const { return (m_dwStyle & kNoCustom) ? m_nCells : m_nCells + 1; }
    bool HasDefault() const { return !(m_dwStyle & kNoDefault); }
    bool HasCustom() const { return !(m_dwStyle & kNoCustom); }
    // The hot index a navigation key leads to from `hot`.
    int Navigate(int hot, int key, bool shift) const;
    int IndexOfValue(DWORD value) const;
    int m_nHot = -1;
    int m_nSelected = -1;
    int m_nState = kRunning;

    // Layout at the popup's own origin: the size, and the rectangle of each index.
    QSize Layout();
    QRect EntryRect(int index) const;
    int HitIndex(QPoint point) const;
    // Chooses the hot entry: sets the value and ends the pick (cancels with no hot entry).
    void ChooseHot();

    void OnPaint(QPainter& dc) override;
    void OnLButtonDown(QPoint point) override;
    void OnLButtonUp(QPoint point) override;
    void OnMouseMove(QPoint point, Qt::MouseButtons buttons) override;
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void OnHide() override;

protected:
    virtual void DrawCell(QPainter& dc, int index);
    virtual void DrawDefaultButton(QPainter& dc);
    virtual void DrawCustomButton(QPainter& dc);
    void DrawFrameRect(QPainter& dc, QRect rect, int index);
    void SetHot(int index);
    void End(State state);

    int m_nCells;
    int m_nRows;
    DWORD m_dwStyle = 0;
    DWORD m_dwDefault;
    QString m_strDefault, m_strDefaultTip, m_strCustom, m_strCustomTip;
    std::vector<QRect> m_cellRects;
    QRect m_rcDefault, m_rcCustom;
    bool m_bPressed = false;
    CWnd* m_pOwner = nullptr;
    QEventLoop* m_loop = nullptr;
};

class CColorPicker : public CPickerCtrl {
public:
    // The names of the cells, in their order, are the strings from this one on.
    enum : UINT { IDS_COLOUR_FIRST = 49140 };
    struct NamedColour {
        COLORREF colour;
    };
    static const NamedColour kColours[40];

    CColorPicker(int cells = 40, int rows = 5, DWORD defaultColour = DWORD(-1));
    BOOL Pick(const QRect* anchor, Align align, QSize offset) override;
    QString GetToolTipText(int cell) const override;
    BOOL OnCustomButton() override;

protected:
    void DrawCell(QPainter& dc, int index) override;
    void DrawDefaultButton(QPainter& dc) override;
    // The entry's frame and a shadow frame inside it; the rectangle left inside both.
    QRect DrawShadowFrame(QPainter& dc, QRect rect, int index);
};

// A drop-down-list combo that shows its colour and picks another from CColorPicker; the parent
// gets code 1 (selection change) after a choice.
class CPickerCombo : public CCustomCtrl {
public:
    COLORREF m_colour = 0;
    void SetColor(COLORREF colour);
    // Opens the picker below the combo; true when a colour was chosen.
    bool Open();

    void OnPaint(QPainter& dc) override;
    void OnLButtonDown(QPoint point) override;
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    QSize SizeHint() const override { return {80, 22}; }

private:
    bool m_bOpen = false;
};
