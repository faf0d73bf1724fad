#pragma once
// The tax reports dialog: the book's tax report definitions listed by name with their memo, and
// the commands that add, change and delete one; and the dialog of one definition.

#include "base/foundation/commandids.h"
#include "base/ui/hcdialog.h"

#include <functional>

class QTreeWidget;
struct TAX_REP_INFO;

enum : UINT {
    IDD_TAX_REPORTS = 489,
    IDC_TAX_REPORTS_LIST = 11000,
    IDD_TAX_REPORT = 490,
    IDC_TAX_REPORT_NAME = 1045,
    IDC_TAX_REPORT_TAG = 1036,
    IDC_TAX_REPORT_FILE = 11061, // the spreadsheet file, with its browse button
    IDC_TAX_REPORT_BROWSE = 1051,
    IDC_TAX_REPORT_MEMO = 3008,
    ID_TAX_REPORTS = 30810,
    IDS_TAXREP_COLUMNS = 23115,
    IDS_TAXREP_IN_USE = 28121,
    IDS_TAXREP_ASK_DELETE = 28534,
};

class CTaxRepItemDialog : public CHCDialog {
public:
    CTaxRepItemDialog() : CHCDialog(IDD_TAX_REPORT) {}
    long m_nID = 0; // shown in the caption; 0 for a new definition
    QString m_strName, m_strTag, m_strFileName, m_strMemo;

    BOOL OnInitDialog() override;
    // Without a name there is nothing to confirm.
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBrowse();

private:
    QString typedName() const;
};

class CTaxReportsDialog : public CHCDialog {
public:
    CTaxReportsDialog() : CHCDialog(IDD_TAX_REPORTS) {}
    BOOL OnInitDialog() override;
    QTreeWidget* list() const;

    void OnNew();
    void OnEdit();
    void OnDelete();
    // Edit and Delete are enabled exactly while a row is selected.
    void UpdateButtons();
    // Asked in place of the definition's dialog (tests): false as for Cancel.
    std::function<bool(TAX_REP_INFO& record)> editItem;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelection() { UpdateButtons(); }

private:
    bool runItem(TAX_REP_INFO& record);
    int selected() const;
    long selectedId() const;
    void appendRow(const TAX_REP_INFO& record);
    void select(int row);
};

// Command 30810 of the main window.
void ShowTaxReportsDialog();
