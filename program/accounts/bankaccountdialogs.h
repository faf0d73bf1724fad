#pragma once
// An agent's bank accounts in dialogs: the editor of one account (its number, bank, currency,
// ledger account and whether it is in use), and the choice of one of the agent's accounts in
// use, where the accounts are also added, changed, deleted and put in order.

#include "program/accounts/reflist.h"

#include <memory>

class CBankAccounts;
class CEditWithDots;

enum : UINT {
    IDD_EXTRA_ACCOUNT = 565,
    IDC_EXTRA_ACCOUNT_NUMBER = 3158,
    IDC_EXTRA_ACCOUNT_BANK = 3159, // the bank by name, with dots that pick one, and by code
    IDC_EXTRA_ACCOUNT_BANK_CODE = 3160,
    IDC_EXTRA_ACCOUNT_CURRENCY = 3054,
    IDC_EXTRA_ACCOUNT_LEDGER = 11095, // the ledger account, with dots that pick one
    IDC_EXTRA_ACCOUNT_TAG = 1036,
    IDC_EXTRA_ACCOUNT_MEMO = 3008,
    IDC_EXTRA_ACCOUNT_INACTIVE = 3053,
    IDD_SELECT_BANK_ACCOUNT = 579,
};

class CExtraAccountDlg : public CHCDialog {
public:
    CExtraAccountDlg();
    ~CExtraAccountDlg() override;

    QString m_strAccountNo, m_strMemo, m_strTag;
    long m_nBankID = 0;
    long m_nAccID = 0;
    long m_nCurrencyID = 0; // 0 and 1 are both the national currency; 0 comes back
    int m_bInactive = 0;

    BOOL OnInitDialog() override;
    void OnOK() override;
    // The bank typed into the name or the code field: a bank found is taken, none keeps the
    // bank chosen before after saying so.
    void FindBank(bool byCode);
    // The ledger account typed by its code (in the default chart first); a code no account
    // bears keeps the account chosen before after saying so; an empty text clears it.
    void FindLedgerAccount(const QString& typed);
    // The dots of the ledger account: the element selector over the default chart.
    void OnLedgerDots();
    void OnLedgerTyped();

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBankDots();
    void OnBankName() { FindBank(false); }
    void OnBankCode() { FindBank(true); }

private:
    void showBank();
    void showLedger();
    void enableOk();
    std::unique_ptr<CEditWithDots> m_bank;
    std::unique_ptr<CEditWithDots> m_ledger;
};

// An agent's accounts in a report list, one row per account with its id: the commands that add,
// change, delete and move accounts, each checking the right to change the agent first and
// answering true when the book was changed. Shared by the selection dialog and the agent's page.
class CBankAccountList {
public:
    CBankAccountList(CBankAccounts* accounts, long agentId, bool activeOnly)
        : m_accounts(accounts), m_agentId(agentId), m_activeOnly(activeOnly)
    {}

    QTreeWidget* m_list = nullptr;

    // Sets up the dialog's list IDC_REF_LIST and fills it in the collection's order.
    void Fill(const CWnd* dialog);
    bool New();
    bool Edit();
    bool Delete();
    bool Move(bool up);

private:
    void setRow(QTreeWidgetItem* item, long accountId);
    CBankAccounts* m_accounts;
    long m_agentId;
    bool m_activeOnly;
};

class CSelectBankAccDialog : public CRefListDialog {
public:
    explicit CSelectBankAccDialog(CBankAccounts* accounts)
        : CRefListDialog(IDD_SELECT_BANK_ACCOUNT), m_accounts(accounts), m_rows(accounts, 0, true)
    {}

    long m_nAgentID = 0;
    long m_nIndex = -1; // in: the account to select (its place in the collection); out: the one picked
    QString m_strCaption;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls() override;
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnMove(bool up);

protected:
    DECLARE_MESSAGE_MAP()
    void OnUp() { OnMove(true); }
    void OnDown() { OnMove(false); }

private:
    // A command's end: the dialog can only be closed after a change.
    void after(bool changed);
    CBankAccounts* m_accounts;
    CBankAccountList m_rows;
};
