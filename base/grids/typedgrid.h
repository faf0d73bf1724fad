#pragma once
// CGridControl3: a grid that keeps typed cells. Each cell that was ever set has a kind, colours,
// an alignment and a value held in a VARIANT; the grid answers the base class's cell questions
// from them. Values are shown and edited as text by their type: numbers and money through a
// number pattern, dates through a date format, check and radio cells as booleans, combo cells as
// a 1-based index into their list of items (0: nothing chosen).

#include "base/grids/gridcontrol.h"

#include <map>
#include <memory>
#include <unordered_map>

class CGridControl3;

// The value a cell of a type starts with, and returns to when its type changes.
COleVariant GridCellTypeDefault(int type);
// The empty value of a data type (0, "", the zero date, False); Empty for any other type.
COleVariant GridDataTypeDefault(VARTYPE vt);

class CGridCell3 {
public:
    explicit CGridCell3(CGridControl3* grid) : m_pGrid(grid) {}
    virtual ~CGridCell3() = default;

    int m_nType = gctLabel;
    COLORREF m_clrBack = COLORREF(-1);
    COLORREF m_clrText = COLORREF(-1);
    COleVariant m_varValue{QString()};
    short m_nAlign = gaLeft;
    QString m_strItems; // items of a combo cell, separated by '|'
    QString m_strFormat; // number pattern or date format of the value's text
    CGridControl3* m_pGrid;
};

class CGridControl3 : public CGridControl {
public:
    CGridControl3() = default;
    ~CGridControl3() override;

    // Setters store only: they neither repaint nor announce a change.
    void SetType(QPoint pt, GridCellType type);
    void SetDataType(QPoint pt, VARTYPE vt);
    void SetValue(QPoint pt, const COleVariant& value);
    void GetValue(QPoint pt, COleVariant& value) const;
    void SetAlignment(QPoint pt, short align);
    void SetBackColor(QPoint pt, COLORREF color);
    void SetTextColor(QPoint pt, COLORREF color);
    void SetItems(QPoint pt, const QString& items);
    void SetFormat(QPoint pt, const QString& format);
    void SetCaption(int column, const QString& caption);

    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    QString GetCellTextForEditor(QPoint pt) override;
    GridAlignType GetCellAlign(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    void SetCellData(QPoint pt, const COleVariant& value) override;
    void GetCellData(QPoint pt, COleVariant& value) override;
    COLORREF GetCellBkColor(QPoint pt) override;
    COLORREF GetCellForeColor(QPoint pt) override;
    void SetupComboBox(QPoint pt, CGridListBox& list) override;
    const char16_t* GetEditorEnabledChars(QPoint pt) override;
    QString GetTopHeaderText(int column) override;
    void OnCellClick(QPoint pt) override;
    bool IsEnabled() const override;
    void OnPosChanged() override;

    // A user's edit stored a value in the cell.
    virtual void OnValueChanged(QPoint pt);

    CGridCell3* FindCell(QPoint pt) const;
    CGridCell3* GetOrCreateCell(QPoint pt);

    std::map<int, QString> m_mapCaptions;
    // Keyed by column in the low word and row in the high word.
    std::unordered_map<DWORD, std::unique_ptr<CGridCell3>> m_mapCells;

protected:
    QString FormatCellText(const CGridCell3& cell, bool forEditor) const;
    void ParseCellText(const QString& text, CGridCell3& cell, QPoint pt);
    static DWORD CellKey(QPoint pt) { return DWORD(WORD(pt.x())) | (DWORD(WORD(pt.y())) << 16); }
};
