#pragma once
// After a template's script was changed and saved: the operations made from the template are
// detached from it, or the changed script runs again over all of them or over those from a
// date on. Each operation that the script changes is saved; one that cannot be read, that a
// handler's error interrupts or whose save is refused stays as it was and is listed for the user
// at the end, and the run goes on with the others.

#include "base/ui/hcdialog.h"

#include <memory>
#include <vector>

class CDateCombo;

enum : UINT {
    IDD_TEMPLATE_CHANGED = 484,
    IDC_TMLCH_PROGRESS = 1002,
    IDC_TMLCH_DATE = 1031,
    IDC_TMLCH_RUNNING = 1083,
    IDC_TMLCH_DETACH = 11008,
    IDC_TMLCH_ALL = 11009,
    IDC_TMLCH_FROM = 11010,
    IDC_TMLCH_COUNT = 11064,
    IDC_TMLCH_DATE_LABEL = 11065,
    IDS_TMLCH_REFUSED = 28066,
};

class CTemplateChangedDialog : public CHCDialog {
public:
    CTemplateChangedDialog();
    ~CTemplateChangedDialog() override;

    int m_nChoice = -1; // 0 detach all, 1 run over all, 2 detach before the date and run from it
    int m_nCount = 0;
    long m_nTemplateID = 0;
    std::vector<long> m_refused; // operations of the run left as they were

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override; // refused while the run goes on
    // Runs the template over its operations dated on or after `date`; false when an operation's
    // script could not be loaded or started (those done before keep their changes).
    bool ReapplyFromDate(const COleDateTime& date);
    // Runs the script over one operation; false only when the script could not be loaded or
    // started. An operation left as it was is added to m_refused.
    bool ReapplyToOperation(long operationId);
    CDateCombo& DateCombo() { return *m_date; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnChoice();

private:
    void readChoice();
    void applyChoiceRules();
    std::unique_ptr<CDateCombo> m_date;
    bool m_bRunning = false;
};
