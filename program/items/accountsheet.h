#pragma once
// The property sheets of accounts and charts of accounts, the new-chart dialog, and the save of
// an edited account card that keeps the cached objects and the windows in step.

#include "data/reference/accounts.h"
#include "program/items/elementsheet.h"

#include "base/ui/hcdialog.h"
#include "program/shell/ids.h"

enum : UINT {
    IDD_NEW_ACCOUNT_PLAN = 500,
    IDD_ACCOUNT_PAGE = 501,
    IDD_ACCOUNT_PLAN_PAGE = 502,
    IDC_ACCOUNT_NAME = 1045, // the name and code of an account, of a chart and of a new chart
    IDC_ACCOUNT_CODE = 1037,
    IDC_ACCOUNT_DEBIT = 11008, // the account page's type radios, in the order of m_nType
    IDC_ACCOUNT_CREDIT = 11009,
    IDC_ACCOUNT_BOTH_SIDES = 11010,
    IDC_ACCOUNT_OFF_BALANCE = 11011,
    IDC_ACCOUNT_SALDO = 3145, // the balance kind of the account's type
    IDC_ACCOUNT_MARK = 3146,
    IDC_ACCOUNT_PLAN_ICON = 11064, // the chart page's icon, shown for the root chart
    IDS_ACCOUNT_CAPTION = 22000,
    IDS_ACCOUNT_PLAN_CAPTION = 22017,
    IDS_ACCOUNT_ROOT_CAPTION = 22035,
    IDS_SALDO_DEBIT = 22050, // then credit, expanded, folded by correspondents, by objects
    IDS_PLAN_CODE_EMPTY = 28510,
    IDS_PLAN_NAME_EMPTY = 28512,
};

class CAccountPP1 : public CElementPage {
public:
    CAccountPP1();
    QString m_strName, m_strMemo, m_strCode, m_strTag;
    int m_nType = 0; // 0 debit, 1 credit, 2 both sides, 3 off-balance
    short m_nSaldo = 0; // the balance kind of a both-sides account
    int m_bFlag = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The balance kinds the type offers, the kept one (or the first) selected.
    void FillSaldoCombo();

protected:
    DECLARE_MESSAGE_MAP()
    void OnTypeClicked(UINT id);
};

class CAccountPPPlan : public CElementPage {
public:
    CAccountPPPlan();
    QString m_strName, m_strMemo, m_strCode, m_strTag;
    short m_nType = -1; // -1 a chart, -2 the second kind of root

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};

class CAccountDlgNewPlan : public CHCDialog {
public:
    CAccountDlgNewPlan();
    QString m_strName, m_strCode;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    void enableOk();
};

// The sheet of the account or chart `id`: true when confirmed (and what changed was written).
bool ShowAccountPropertiesByID(long id);
bool ShowAccountProperties(FULL_ACCOUNT_INFO& record);
bool ShowAccountPlanProperties(FULL_ACCOUNT_INFO& record);
// Writes the card and brings the cached objects and the windows up to date.
bool SaveAccountInfo(bool codeChanged, FULL_ACCOUNT_INFO& record, bool fireEvent);
// Asks for a new chart and creates it: its id (also the plan id), name and code in the record.
bool NewAccountPlanDialog(SHORT_ACCOUNT_INFO& record);
