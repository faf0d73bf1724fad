#pragma once
// The wizards that define the library's stored reports (wizard report, chess report, cross
// report, chess journal-order): a page of the report's parameters, then its name, memo and
// period. They write and read the definition form of reportdefinition.h.

#include "outside/reports/reportdefinition.h"
#include "platform/ui/propsheet.h"

#include <memory>

class CDateCombo;
class QComboBox;
struct SHORT_REPORT_INFO;

enum : UINT {
    IDD_REPWIZ_WIZARD = 4700,
    IDD_REPWIZ_CHESS = 4701,
    IDD_REPWIZ_CROSS = 4702,
    IDD_REPWIZ_JOURNAL = 4703,
    IDD_REPWIZ_NAME = 4704,

    IDC_REPWIZ_ACCOUNT = 1001,
    IDC_REPWIZ_CORR = 1002,
    IDC_REPWIZ_CURRENCY = 1003,
    IDC_REPWIZ_GROUPING = 1004,
    IDC_REPWIZ_CHART = 1005,
    IDC_REPWIZ_DRAFTS = 1006,
    IDC_REPWIZ_MERGE = 1007,
    IDC_REPWIZ_AGENTS = 1008,
    IDC_REPWIZ_ENTITIES = 1009,
    IDC_REPWIZ_WORK_PERIOD = 1010,
    IDC_REPWIZ_FIXED_PERIOD = 1011,
    IDC_REPWIZ_FROM = 1012,
    IDC_REPWIZ_TO = 1013,
    IDC_REPWIZ_NAME = 1045,
    IDC_REPWIZ_MEMO = 3008,

    IDS_REPWIZ_CAPTION = 46820, // %1: the kind's title
    IDS_REPWIZ_ALL_ACCOUNTS = 46821,
    IDS_REPWIZ_ANY = 46822,
    IDS_REPWIZ_BOOK_MONEY = 46823,
    IDS_REPWIZ_ALL_CHARTS = 46824,
    IDS_REPWIZ_NEED_ACCOUNT = 46825,
    IDS_REPWIZ_NEED_NAME = 46826,
    IDS_REPWIZ_NEED_PERIOD = 46827,
    IDS_REPWIZ_CHOOSE_ACCOUNT = 46828,
};

// The parameters of one kind of report.
class CRepWizOptionsPage : public CPropertyPage {
public:
    explicit CRepWizOptionsPage(ReportDefinition& choice);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

private:
    QComboBox* combo(int id) const;
    ReportDefinition& m_choice;
};

// The name, memo and period of the report; Finish.
class CRepWizNamePage : public CPropertyPage {
public:
    CRepWizNamePage(ReportDefinition& choice, QString& name, QString& memo);
    ~CRepWizNamePage() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;

private:
    void OnPeriodKind();
    DECLARE_MESSAGE_MAP()
    ReportDefinition& m_choice;
    QString& m_name;
    QString& m_memo;
    std::unique_ptr<CDateCombo> m_from, m_to;
};

// Runs the wizard of the kind over the record: a record with an ID edits that definition (of
// the same kind), one without defines a new report of the record's element (RepX, KindID).
// True when the definition was saved; the record then holds its ID, Name and Memo.
bool RunReportWizard(ReportKind kind, SHORT_REPORT_INFO& record);
