#pragma once
// The property sheets of agents: a sheet per agent type with its card pages (general, person,
// employee, contacts), the bank-accounts page, and the parameters and facts pages.

#include "platform/core/datetime.h"
#include "program/items/elementsheet.h"
#include "program/shell/ids.h"

#include <memory>
#include <vector>

class CBankAccountList;
class CBankAccounts;
class CDateCombo;
class QTreeWidget;

enum : UINT {
    IDD_AGENT_GROUP_PAGE = 503,
    IDD_AGENT_WORKER_PAGE = 504,
    IDD_AGENT_COMPANY_PAGE = 505,
    IDD_AGENT_PERSON_PAGE = 561,
    IDD_AGENT_BANK_PAGE = 562,
    IDD_AGENT_DEPARTMENT_PAGE = 563,
    IDD_AGENT_INFO_PAGE = 582,
    IDS_AGENT_GROUP_CAPTION = 22009, // then enterprise, department, employee, private person
    IDS_AGENT_NOT_FOUND = 28031,
    IDS_DUPLICATE_AGENT_CODE = 28104,
    IDS_DUPLICATE_AGENT_VAT = 28114,
};

// The values of an agent's card that its pages edit.
struct AgentCard {
    QString name, tag, memo, code, vatNo, regNo, passport, tabNo;
    QString address, phone, contact, email, www, country;
    COleDateTime dateIn, dateOut; // null when not set
    bool operator==(const AgentCard&) const = default;
};

// A page of the card: its template and which control edits which field.
class CAgentCardPage : public CElementPage {
public:
    struct Field {
        int control;
        QString AgentCard::*field;
        int limit;
    };
    CAgentCardPage(UINT nIDTemplate, AgentCard& card, std::vector<Field> fields);
    ~CAgentCardPage() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

protected:
    AgentCard& m_card;

private:
    std::vector<Field> m_fields;
    std::unique_ptr<CDateCombo> m_dateIn, m_dateOut;
};

// Contacts: the mail and web-site buttons follow their fields.
class CAgentInfoPP : public CAgentCardPage {
public:
    explicit CAgentInfoPP(AgentCard& card);
    BOOL OnInitDialog() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSendMail();
    void OnOpenSite();

private:
    void enableButtons();
};

// The agent's bank accounts; every command writes at once, so the sheet can then only be closed.
class CAgentBankPP : public CElementPage {
public:
    explicit CAgentBankPP(long agentId);
    ~CAgentBankPP() override;

    BOOL OnInitDialog() override;
    QTreeWidget* List() const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnCommandOf(UINT id);
    void updateButtons();

private:
    long m_agentId;
    CBankAccounts* m_accounts;
    std::unique_ptr<CBankAccountList> m_rows;
};

// The sheet of the agent `id`: true when confirmed (and what changed was written).
bool EditAgentProperties(long id);
