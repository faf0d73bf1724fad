#pragma once
// The sheet of one template row's analytics and tax report entries, opened by the button in the
// first column of the template transactions grid. Both grids write straight into the row.

#include "base/grids/gridcontrol.h"
#include "base/ui/hcdialog.h"
#include "data/access/acl.h"

#include <vector>

class CTTransaction;

enum : UINT {
    IDD_TEMPLATE_MISC = 566,
    IDD_TEMPLATE_TAX = 491,
    IDC_TMLROW_PLACE = 11049,
    IDC_TMLROW_GRID = 53452,
    ID_TMLROW_FOCUS = 33282,
};

// An analytic type as the sheet lists it.
struct TemplateMiscType {
    long id = 0; // the type's element id
    QString name;
    long number = 0; // the analytic number: the key of the row's maps
};

class CTemplateMiscGrid : public CGridControl {
public:
    bool m_bFormulas = false;
    const std::vector<TemplateMiscType>* m_types = nullptr;
    CTTransaction* m_row = nullptr;
    CAclCheckRights m_rights;

    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    QString GetTopHeaderText(int column) override;
    void OnCellClick(QPoint pt) override;
};

class CTemplateTaxGrid : public CGridControl {
public:
    struct CTemplateTaxGridItem {
        long id = 0;
        QString name;
    };
    CTTransaction* m_row = nullptr;
    CAclCheckRights m_rights;
    std::vector<CTemplateTaxGridItem> m_items;

    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    QString GetTopHeaderText(int) override { return QString(); }
    void OnCellClick(QPoint) override {}
};

// The page over a grid; the misc and tax pages differ in their grid and what they load.
class CTemplateRowPage : public CHCPropertyPage {
public:
    CTemplateRowPage(UINT nIDTemplate, CGridControl& grid) : CHCPropertyPage(nIDTemplate), m_gridRef(grid) {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

protected:
    DECLARE_MESSAGE_MAP()
    virtual int LineCount() = 0;
    virtual bool MayFocus() { return true; }
    void OnFocusGrid();

private:
    CGridControl& m_gridRef;
};

class CTemplateMiscPP : public CTemplateRowPage {
public:
    CTemplateMiscPP() : CTemplateRowPage(IDD_TEMPLATE_MISC, m_grid) {}
    CTemplateMiscGrid m_grid;

protected:
    int LineCount() override { return m_grid.m_types ? int(m_grid.m_types->size()) : 0; }
};

class CTemplateTaxPP : public CTemplateRowPage {
public:
    CTemplateTaxPP() : CTemplateRowPage(IDD_TEMPLATE_TAX, m_grid) {}
    CTemplateTaxGrid m_grid;

protected:
    int LineCount() override;
    bool MayFocus() override { return m_grid.m_rights.IsEnabled(acl0004, false); }
};

// Runs the sheet over the row; false when the analytic types could not be read (no sheet).
bool OpenTemplateRowSheet(const CAclCheckRights& rights, CTTransaction& row);
