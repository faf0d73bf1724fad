#pragma once
// The database properties dialog (command 30824): the book-wide settings kept in its system
// parameters: the default chart of accounts, the own company, the bank and cash accounts, the
// titles of the document fields, the change log, the allowed period, and the book's own
// parameters and facts. Each page that was opened stores its settings at OK; a store that fails
// keeps the dialog open. The parameter and fact pages store each change at once.

#include "base/ui/treedialog.h"
#include "data/session/conventions.h"
#include "platform/core/datetime.h"
#include "program/items/factlist.h"
#include "program/items/paramlist.h"
#include "program/shell/ids.h"

#include <QHash>

#include <memory>
#include <vector>

class CDateCombo;
class CEditWithDots;

enum : UINT {
    IDD_DB_PROPERTIES = 573,
    IDS_UNKNOWN_ACCOUNT = 28044,
    IDS_TOO_MANY_ACCOUNTS = 28055,
    IDS_LOG_EMPTY = 28046,
    IDS_LOG_CLEAR_ASK = 28045,
    IDS_NO_CHART = 22916,
    IDS_DB_PARAMS_PAGE = 22910,
    IDS_DB_FACTS_PAGE = 22911,
    // Posted to the dialog by a page that has stored a change already.
    ID_DB_STORED = 31051,
    IDS_DB_TITLE_COLUMNS = 22226,
};

// The pages and their controls: general, names, change log, protection, facts.
enum : UINT {
    IDD_DB_GENERAL_PAGE = 590,
    IDC_DB_CHART = 1071,
    IDC_DB_COMPANY = 11096,
    IDC_DB_COMPANY_CHOOSE = 11097,
    IDC_DB_BANK_ACCOUNTS = 11094,
    IDC_DB_CASH_ACCOUNTS = 11095,
    IDD_DB_NAMES_PAGE = 551,
    IDC_DB_EDIT_TITLE = 33234,
    IDC_DB_TITLES = 11000,
    IDD_DB_LOG_PAGE = 552,
    IDC_DB_LOG_ON = 11040,
    IDC_DB_LOG_DOCUMENTS = 11041,
    IDC_DB_LOG_KEEP_ALL = 11008,
    IDC_DB_LOG_KEEP_DAYS = 11009,
    IDC_DB_LOG_DAYS = 11004,
    IDC_DB_LOG_CLEAR = 11016,
    IDD_DB_PROTECT_PAGE = 461,
    IDC_DB_PROTECT_START = 3161,
    IDC_DB_PROTECT_END = 3162,
    IDD_DB_FACTS_PAGE = 477,
    IDC_DB_FACTS_DATE = 1031,
    // The pages' captions.
    IDS_DB_NAMES_PAGE = 22913,
    IDS_DB_PROTECT_PAGE = 22914,
    IDS_DB_LOG_PAGE = 22915,
};

class CDBPage : public CHCDialog {
public:
    using CHCDialog::CHCDialog;
    // Stores what the page changed; false when a store failed (reported).
    virtual bool Save() { return true; }
    void OnOK() override {}
};

// The codes and ids of the accounts, for the account lists typed as "50,51.1".
class CAccountCodes {
public:
    void Load(long chart);
    QString CodeText(const CSet<long>& ids) const;
    // The ids of the codes; the codes not found go to `unknown`.
    CSet<long> Parse(const QString& text, QStringList* unknown) const;

private:
    QHash<long, QString> m_codes;
    QHash<QString, long> m_ids;
};

class CDBGenericPage : public CDBPage {
public:
    CDBGenericPage();
    ~CDBGenericPage() override;
    long m_myCompany = 0;
    BOOL OnInitDialog() override;
    bool Save() override;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCompany();
    // Typed text of the own company, committed: looked up among the agents.
    void companyTyped(class QLineEdit* edit);
    // The bank (11094) or cash (11095) accounts chosen in the chart of accounts.
    void OnChooseAccounts(UINT id);
    void OnBankDots() { OnChooseAccounts(11094); }
    void OnCashDots() { OnChooseAccounts(11095); }
    bool checkCodes(int id);
    CAccountCodes m_codes;
    QString m_bank, m_cash; // as shown at the opening
    std::unique_ptr<CEditWithDots> m_bankEdit, m_cashEdit;
};

class CDBNamesPage : public CDBPage {
public:
    CDBNamesPage() : CDBPage(IDD_DB_NAMES_PAGE) {}
    BOOL OnInitDialog() override;
    bool Save() override;
    bool m_bModified = false;
    class QTreeWidget* list() const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnEditTitle();
};

class CDBPLogPage : public CDBPage {
public:
    CDBPLogPage() : CDBPage(IDD_DB_LOG_PAGE) {}
    BOOL OnInitDialog() override;
    bool Save() override;
    void UpdateStates();

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnClearNow();
    int m_days = 30;
};

class CDBProtectPage : public CDBPage {
public:
    CDBProtectPage();
    ~CDBProtectPage() override;
    BOOL OnInitDialog() override;
    bool Save() override;
    CDateCombo& Start() { return *m_start; }
    CDateCombo& End() { return *m_end; }

private:
    std::unique_ptr<CDateCombo> m_start, m_end;
};

// The book's own parameters (kind 11, element 1); each change is stored at once.
class CDBPropsPage : public CDBPage {
public:
    CDBPropsPage() : CDBPage(575) {}
    CPrmList m_list;
    BOOL OnInitDialog() override;
    void UpdateButtons() { UpdateParamButtons(this, m_list); }

protected:
    DECLARE_MESSAGE_MAP()
    void OnListCommand(UINT id);
};

// The book's own facts as of the date of the page; each change is stored at once.
class CDBFactsPage : public CDBPage {
public:
    CDBFactsPage();
    ~CDBFactsPage() override;
    CFactListCtrl m_list;
    BOOL OnInitDialog() override;
    CDateCombo& DateCombo() { return *m_date; }
    void UpdateButtons() { UpdateFactButtons(this, m_list); }

protected:
    DECLARE_MESSAGE_MAP()
    void OnListCommand(UINT id);
    void OnDateChosen();

private:
    std::unique_ptr<CDateCombo> m_date;
};

class CDBPropsDlg : public CTreeDialog {
public:
    CDBPropsDlg();
    ~CDBPropsDlg() override;
    // The pages the user's rights allow.
    void BuildPages();
    CDBPage* FindPage(UINT nIDTemplate) const;
    void OnOK() override;
    // A page stored a change: OK goes, Cancel reads "Close" and still stores the other pages.
    void OnStored();
    bool Stored() const { return m_bCommit != 0; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::unique_ptr<CDBPage>> m_owned;
};

void ShowDatabaseProperties();
