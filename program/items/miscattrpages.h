#pragma once
// The twelve attributes of misc items: the attribute set of an analytic (which attributes its
// items use, their captions, what each integer attribute refers to) and the values of one item,
// each a grid on a page of the element's sheet.

#include "base/grids/gridcontrol.h"
#include "data/reference/misc.h"
#include "data/reference/miscattr.h"
#include "program/items/elementsheet.h"

#include <vector>

enum : UINT {
    IDD_MISC_TYPE_PAGE = 522,
    IDD_MISC_ITEM_PAGE = 523,
    IDC_MISC_GRID = 53452,
    IDC_MISC_GRID_PLACE = 1001, // the frame the grid takes the place of, on both pages
    IDC_MISC_HIDE_ATTRS = 11039, // the attribute set's "hide the attributes"
};

// The attribute rows: 0-2 texts, 3-5 integers (read through their link kinds), 6-8 sums, 9-11 dates.
constexpr int kMiscAttributes = 12;

int CountVisibleAttributes(DWORD mask);
QString GetMiscAttributeCaption(const MISC_ATTR_INFO& set, int row);
// What an integer attribute of link `kind` shows for its value; the value as a number where the
// element is gone (a currency "???").
QString FormatMiscLinkedValue(long value, long kind);
// A typed text as the value of link `kind`; false when nothing was found or nothing changed.
bool ParseMiscLinkedValue(long kind, const QString& text, long& value);
// The kind's selection dialog; true when another value was chosen.
bool SelectMiscLinkedValue(long& value, long kind);
QString GetMiscAttributeText(const FULL_MISC_INFO& record, int row, const MISC_ATTR_INFO& set);
// True when the record's attribute changed.
bool SetMiscAttributeFromText(const QString& text, FULL_MISC_INFO& record, const MISC_ATTR_INFO& set, int row);
// The name of a link kind; empty for a kind the set does not offer.
QString GetMiscLinkKindName(long kind);
// The kind of list index `index` (asked before another kind replaces one that is set); true when
// `kind` changed.
bool SetMiscLinkKindFromList(int index, long& kind);

class CMiscPPForType;
class CMiscPPForItem;

class CMiscTypeGrid : public CGridControl {
public:
    CMiscTypeGrid();
    MISC_ATTR_INFO m_set;
    DWORD m_changedLinks = 0; // 1, 2, 4: the link kind of Long1-3 changed
    CMiscPPForType* m_page = nullptr;

    QString GetTopHeaderText(int column) override;
    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    void GetCellData(QPoint pt, COleVariant& value) override;
    void OnCellClick(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    void SetupComboBox(QPoint pt, CGridListBox& list) override;
    void SetCellData(QPoint pt, const COleVariant& value) override;
    void PostCreate() override;
    bool IsCellChecked(QPoint pt) override;
};

class CMiscPPForType : public CElementPage {
public:
    CMiscPPForType();
    CMiscTypeGrid m_grid;
    int m_bCheck = 0;
    bool m_bModified = false;

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CMiscItemGrid : public CGridControl {
public:
    CMiscItemGrid();
    FULL_MISC_INFO* m_record = nullptr;
    MISC_ATTR_INFO m_set;
    std::vector<int> m_rows; // the visible attributes' rows
    CMiscPPForItem* m_page = nullptr;

    QString GetTopHeaderText(int column) override;
    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    void SetCellData(QPoint pt, const COleVariant& value) override;
    void OnCellClick(QPoint pt) override;
    bool IsCellDisabled(QPoint pt) const override;

private:
    int rowOf(QPoint pt) const { return pt.y() >= 0 && size_t(pt.y()) < m_rows.size() ? m_rows[size_t(pt.y())] : -1; }
};

class CMiscPPForItem : public CElementPage {
public:
    CMiscPPForItem();
    CMiscItemGrid m_grid;
    bool m_bModified = false;

    BOOL OnInitDialog() override;
};

// The sheet of an own analytic's root: its attribute set. True after OK (the set written).
bool ShowMiscTypeProperties(long id, long number);
