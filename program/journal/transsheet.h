#pragma once
// The property sheet of one transaction row: its misc analytics, its tax addresses, its series
// and parent document, and its parameters. The analytics and tax grids write into the row at
// once; the series and parent document are taken on OK.

#include "base/grids/gridcontrol.h"
#include "base/ui/hcdialog.h"
#include "data/reference/misc.h"
#include "program/shell/ids.h"

#include <memory>
#include <vector>

class CTransaction;
class CEditWithDots;

enum : UINT {
    IDD_JRN_MISC_PAGE = 566,
    IDD_JRN_TAX_PAGE = 491,
    IDD_JRN_SERIES_PAGE = 471,
    IDS_JRN_MISC_COLUMN = 27969,
    IDS_JRN_TAX_COLUMN = 27971,
    IDC_JRN_PAGE_GRID = 53452,
    ID_JRN_PAGE_EDIT = 33282,
};

// The bits of the page mask.
enum : long { kSheetMisc = 1, kSheetParams = 2, kSheetSeries = 4, kSheetTax = 8, kSheetReadOnly = 0x100 };

// What the two page grids share: a row, a read-only flag and two columns (the name, the value).
class CJrnPageGrid : public CGridControl {
public:
    CJrnPageGrid(CTransaction* row, bool readOnly);

    CTransaction* m_row;
    bool m_readOnly;

    // Locked by the list (0x200) or read-only: nothing can be typed.
    bool Locked() const;
    // Puts the focus into the editor on the current cell, with its text selected.
    void ReopenEditor();
    // The two columns share the width of the grid's client area (column 0 half of it).
    void FitColumns();
    QString GetCellTextForEditor(QPoint pt) override { return GetCellText(pt); }
};

// One row per misc analytic type: the type's name and the row's item of that type.
class CJrnAdvGrid : public CJrnPageGrid {
public:
    CJrnAdvGrid(CTransaction* row, bool readOnly) : CJrnPageGrid(row, readOnly) {}

    std::vector<SHORT_MISC_INFO> m_types;

    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    QString GetTopHeaderText(int column) override;
    COLORREF GetCellBkColor(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    void OnCellClick(QPoint pt) override;

private:
    const SHORT_MISC_INFO* typeOf(int row) const;
};

// One row per tax report: the report's name and the row's first address for it.
class CJrnTaxGrid : public CJrnPageGrid {
public:
    CJrnTaxGrid(CTransaction* row, bool readOnly) : CJrnPageGrid(row, readOnly) {}

    struct Report {
        long id = 0;
        QString name;
    };
    std::vector<Report> m_reports;

    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    QString GetTopHeaderText(int column) override;
    COLORREF GetCellBkColor(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
};

// A page that holds one of the grids above in the place of its frame 11049.
class CJrnGridPage : public CHCPropertyPage {
public:
    CJrnGridPage(UINT templateId, CJrnPageGrid& grid) : CHCPropertyPage(templateId), m_gridRef(grid) {}

    BOOL OnInitDialog() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnEditCell() { m_gridRef.ReopenEditor(); }

private:
    CJrnPageGrid& m_gridRef;
};

class CJrnAdvTransPP : public CJrnGridPage {
public:
    CJrnAdvTransPP(CTransaction* row, bool readOnly, std::vector<SHORT_MISC_INFO> types);
    CJrnAdvGrid m_grid;
};

class CJrnTaxPP : public CJrnGridPage {
public:
    CJrnTaxPP(CTransaction* row, bool readOnly);
    CJrnTaxGrid m_grid;
};

// The row's series (among its item's series) and the document it was based on.
class CJrnSeriesTransPP : public CHCPropertyPage {
public:
    CJrnSeriesTransPP(CTransaction* row, bool readOnly);
    ~CJrnSeriesTransPP() override;

    long m_entity;
    long m_series;
    long m_parentDoc;
    bool m_readOnly;

    BOOL OnInitDialog() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

    // The buttons and the typed series (also the tests' way in).
    void OnSeriesDots();
    void OnSeriesTake();
    void OnParentDots();
    void OnParentClear();
    QString SeriesText() const;
    QString ParentText() const;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void showSeries();
    void showParent();
    std::unique_ptr<CEditWithDots> m_seriesEdit, m_parentEdit;
};

// The text of a document for a reference to it: its form, number, date and sum; empty for none.
QString ParentDocumentText(long docId);

// Shows the sheet of the pages in `pages` (kSheet...) for a row; nothing unless the misc or the
// parameters page is asked for. True on OK.
bool ShowTransactionSheet(CTransaction* row, long pages);
