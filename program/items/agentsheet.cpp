/*
 * Shows the modal property sheet of one agent and saves what the user changed. EditAgentProperties
 * loads the record, copies it into a single AgentCard and builds the pages its type needs. The
 * card pages hold a reference to that card, so their data exchange edits shared state and the card
 * has to outlive them. The save callback on the first page compares the card with a snapshot taken
 * at loading, asks about duplicates, checks rights, writes the record and then announces the
 * change. Bank accounts go another way: their page writes each command at once and broadcasts by
 * itself.
 */
#include "program/items/agentsheet.h"

#include "base/controls/datecombo.h"
#include "base/foundation/commandids.h"
#include "base/ui/uiutilities.h"
#include "data/reference/agents.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/bankaccountdialogs.h"
#include "program/accounts/bankcollections.h"
#include "program/accounts/elementobjects.h"
#include "program/accounts/reflist.h"
#include "program/items/changerights.h"
#include "program/items/itemsupport.h"
#include "program/shell/node.h"
#include "program/shell/ids.h"

#include <QUrl>
#include <QPushButton>
#include <QTreeWidget>

namespace agentsheet {

enum AgentType : short { Group = 0, Company = 1, Department = 2, Worker = 3, Person = 4, MyCompany = 5 };
enum : UINT {
    IDC_SEND_MAIL = 11075,
    IDC_OPEN_SITE = 1051,
    IDC_AGENT_TAX_NO = 1037, // an employee's or a private person's tax number
    IDC_AGENT_COMPANY_CODE = 1037, // the same place on an enterprise's page holds its code
    IDC_AGENT_COMPANY_TAX_NO = 3156,
    IDC_AGENT_REG_NO = 3157,
    IDC_AGENT_PASSPORT = 3153,
    IDC_AGENT_TAB_NO = 3154,
    IDC_AGENT_DATE_IN = 3161, // an employee's dates of employment
    IDC_AGENT_DATE_OUT = 3162,
    IDC_AGENT_ADDRESS = 11070, // the contacts page
    IDC_AGENT_PHONE = 11071,
    IDC_AGENT_CONTACT = 11072,
    IDC_AGENT_MAIL = 11073,
    IDC_AGENT_SITE = 11074,
    IDC_AGENT_COUNTRY = 11068,
    IDC_AGENT_BANK_LIST = 11000, // the bank accounts page's list
    IDI_SEND_MAIL = 769,
    IDI_OPEN_SITE = 770,
};

using F = CAgentCardPage::Field;
const F kName{IDC_ELEMENT_NAME, &AgentCard::name, 255}, kTag{IDC_ELEMENT_TAG, &AgentCard::tag, 50},
    kMemo{IDC_ELEMENT_MEMO, &AgentCard::memo, 255};

// A date is stored only when it is a real one: a cleared, invalid or zero date is no date.
COleDateTime storedDate(const COleDateTime& date)
{
    if (date.GetStatus() == COleDateTime::valid && DATE(date) != 0)
        return date;
    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    return none;
}

// Dates pass through storedDate here and again in comparedFields, so the loaded and the edited
// card are compared in the same form.
AgentCard cardOf(const FULL_AGENT_INFO& a)
{
    AgentCard c;
    c.name = a.Name, c.tag = a.Tag, c.memo = a.Memo, c.code = a.Code, c.vatNo = a.VatNo, c.regNo = a.RegNo;
    c.passport = a.Passport, c.tabNo = a.TabNo, c.address = a.Address, c.phone = a.Phone, c.contact = a.Contact;
    c.email = a.EMail, c.www = a.WWW, c.country = a.Country;
    c.dateIn = storedDate(ItemsDateOf(a.DateIn));
    c.dateOut = storedDate(ItemsDateOf(a.DateOut));
    return c;
}

// The fields each type's sheet compares and writes; the others keep their loaded values.
AgentCard comparedFields(short type, const AgentCard& c)
{
    // Starts blank, so a field outside the type's set is empty in both the loaded and the edited
    // copy and cannot count as a change. For a Department only name, tag and memo can differ.
    AgentCard k;
    k.name = c.name, k.tag = c.tag, k.memo = c.memo;
    switch (type) {
    case Company:
    case MyCompany: k.code = c.code, k.regNo = c.regNo, k.vatNo = c.vatNo; break;
    case Person: k.passport = c.passport, k.vatNo = c.vatNo, k.regNo = c.regNo; break;
    case Worker:
        k.vatNo = c.vatNo, k.tabNo = c.tabNo, k.passport = c.passport;
        k.dateIn = storedDate(c.dateIn), k.dateOut = storedDate(c.dateOut);
        break;
    default: break;
    }
    // These are the types that get the contacts page in EditAgentProperties; the two conditions
    // have to agree, or edits made on that page would not be noticed and saved.
    if (type == Company || type == MyCompany || type == Person)
        k.address = c.address, k.phone = c.phone, k.contact = c.contact, k.country = c.country, k.email = c.email,
        k.www = c.www;
    return k;
}

// Overwrites each field the card has, blank ones included, so it needs a complete card: the
// record's own values with the edits merged in, not the output of comparedFields.
void writeCard(const AgentCard& c, FULL_AGENT_INFO& a)
{
    a.Name = c.name, a.Tag = c.tag, a.Memo = c.memo, a.Code = c.code, a.VatNo = c.vatNo, a.RegNo = c.regNo;
    a.Passport = c.passport, a.TabNo = c.tabNo, a.Address = c.address, a.Phone = c.phone, a.Contact = c.contact;
    a.EMail = c.email, a.WWW = c.www, a.Country = c.country;
    a.DateIn = ItemsDateValue(storedDate(c.dateIn));
    a.DateOut = ItemsDateValue(storedDate(c.dateOut));
}

// An enterprise whose code or VAT number another agent bears is written only when the user
// confirms. An empty code matches nothing: many agents have none.
bool duplicatesAccepted(const AgentCard& card, long id)
{
    // The tests stop at the first that settles the matter: blank text needs no query, and the
    // question appears only when a duplicate was found. Cancel is the default button, so a hasty
    // Enter does not accept the duplicate.
    const auto accepted = [id](const QString& text, int kind, UINT message) {
        return text.trimmed().isEmpty() || !SHORT_AGENT_INFO::DB_HasDuplicate(text, kind, id)
               || AfxMessageBox(message, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK;
    };
    // With both values duplicated the user answers two questions; refusing the first skips the
    // second.
    return accepted(card.code, 0, IDS_DUPLICATE_AGENT_CODE) && accepted(card.vatNo, 1, IDS_DUPLICATE_AGENT_VAT);
}

} // namespace agentsheet

// ---- card pages ---------------------------------------------------------------------------------

CAgentCardPage::CAgentCardPage(UINT nIDTemplate, AgentCard& card, std::vector<Field> fields)
    : CElementPage(nIDTemplate), m_card(card), m_fields(std::move(fields))
{}

// Defined here, where CDateCombo is a complete type: the header only declares it, and the
// unique_ptr members need the full type to delete their combos.
CAgentCardPage::~CAgentCardPage() = default;

BOOL CAgentCardPage::OnInitDialog()
{
    // Both combos are made together, so m_dateIn alone tells whether the page has dates. They are
    // attached before the base call because DoDataExchange tests m_dateIn, and an exchange run
    // from there would otherwise pass over the dates.
    if (GetDlgItemWidget(agentsheet::IDC_AGENT_DATE_IN)) {
        m_dateIn = std::make_unique<CDateCombo>();
        m_dateIn->SubclassDlgItem(agentsheet::IDC_AGENT_DATE_IN, this);
        m_dateOut = std::make_unique<CDateCombo>();
        m_dateOut->SubclassDlgItem(agentsheet::IDC_AGENT_DATE_OUT, this);
    }
    return CElementPage::OnInitDialog();
}

void CAgentCardPage::DoDataExchange(CDataExchange* pDX)
{
    // Each length check directly follows its own DDX_Text, because a failed DDV check sends the
    // user to the control exchanged last. Text goes straight into the shared card, but the record
    // stays untouched until the save callback.
    for (const Field& f : m_fields) {
        DDX_Text(pDX, f.control, m_card.*f.field);
        DDV_MaxChars(pDX, m_card.*f.field, f.limit);
    }
    if (m_dateIn) {
        DDX_Date(pDX, agentsheet::IDC_AGENT_DATE_IN, m_card.dateIn);
        DDX_Date(pDX, agentsheet::IDC_AGENT_DATE_OUT, m_card.dateOut);
    }
}

BEGIN_MESSAGE_MAP(CAgentInfoPP, CAgentCardPage)
ON_EN_CHANGE(agentsheet::IDC_AGENT_MAIL, enableButtons)
ON_EN_CHANGE(agentsheet::IDC_AGENT_SITE, enableButtons)
ON_BN_CLICKED(agentsheet::IDC_SEND_MAIL, OnSendMail)
ON_BN_CLICKED(agentsheet::IDC_OPEN_SITE, OnOpenSite)
END_MESSAGE_MAP()

CAgentInfoPP::CAgentInfoPP(AgentCard& card)
    : CAgentCardPage(IDD_AGENT_INFO_PAGE, card,
                     {{agentsheet::IDC_AGENT_ADDRESS, &AgentCard::address, 255},
                      {agentsheet::IDC_AGENT_PHONE, &AgentCard::phone, 50},
                      {agentsheet::IDC_AGENT_CONTACT, &AgentCard::contact, 255},
                      {agentsheet::IDC_AGENT_MAIL, &AgentCard::email, 255},
                      {agentsheet::IDC_AGENT_SITE, &AgentCard::www, 255},
                      {agentsheet::IDC_AGENT_COUNTRY, &AgentCard::country, 50}})
{
    m_bTitleOnly = true;
}

BOOL CAgentInfoPP::OnInitDialog()
{
    CAgentCardPage::OnInitDialog();
    for (auto [id, icon] : {std::pair{agentsheet::IDC_SEND_MAIL, agentsheet::IDI_SEND_MAIL},
                            std::pair{agentsheet::IDC_OPEN_SITE, agentsheet::IDI_OPEN_SITE}})
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItemWidget(int(id))))
            button->setIcon(CResources::LoadIcon(icon));
    enableButtons();
    return TRUE;
}

void CAgentInfoPP::enableButtons()
{
    // The buttons only open what is typed; they change nothing, so a read-only page keeps them.
    for (auto [button, field] : {std::pair{agentsheet::IDC_SEND_MAIL, agentsheet::IDC_AGENT_MAIL},
                                 std::pair{agentsheet::IDC_OPEN_SITE, agentsheet::IDC_AGENT_SITE}})
        if (CWnd* w = GetDlgItem(int(button)))
            w->EnableWindow(!GetDlgItemText(field).isEmpty());
}

void CAgentInfoPP::OnSendMail()
{
    const QString mail = GetDlgItemText(agentsheet::IDC_AGENT_MAIL).trimmed();
    if (mail.isEmpty())
        return;
    // The field is the address only: what it holds never becomes headers of the message.
    QUrl address;
    // setPath takes the text as decoded, so a question mark in it is encoded and stays part of the
    // path: x?y becomes mailto:x%3Fy.
    address.setScheme(QStringLiteral("mailto"));
    address.setPath(mail);
    extStartInternetExplorer(address.toString(QUrl::FullyEncoded), IDS_NO_MAIL_PROGRAM, false);
}

void CAgentInfoPP::OnOpenSite()
{
    if (const QString site = GetDlgItemText(agentsheet::IDC_AGENT_SITE); !site.isEmpty())
        extStartInternetExplorer(site, IDS_NO_WEB_SITE, true);
}

// ---- bank accounts ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAgentBankPP, CElementPage)
ON_COMMAND_RANGE(ID_LIST_ADD, ID_LIST_DELETE, OnCommandOf)
ON_COMMAND_RANGE(ID_LIST_UP, ID_LIST_DOWN, OnCommandOf)
END_MESSAGE_MAP()

CAgentBankPP::CAgentBankPP(long agentId)
    : CElementPage(IDD_AGENT_BANK_PAGE), m_agentId(agentId), m_accounts(new CBankAccounts(agentId)),
      m_rows(std::make_unique<CBankAccountList>(m_accounts, agentId, false))
{
    m_bTitleOnly = true;
}

CAgentBankPP::~CAgentBankPP()
{
    m_accounts->ExternalRelease();
}

QTreeWidget* CAgentBankPP::List() const
{
    return m_rows->m_list;
}

BOOL CAgentBankPP::OnInitDialog()
{
    CElementPage::OnInitDialog();
    // The rows are filled and the first one selected before the selection signal is connected, so
    // setup does not trigger updateButtons; the call at the end sets the state once.
    m_rows->Fill(this);
    LockWhatThis(GetDlgItem(agentsheet::IDC_AGENT_BANK_LIST));
    reflist::Select(List(), 0);
    QObject::connect(List(), &QTreeWidget::itemSelectionChanged, List(), [this] { updateButtons(); });
    // Insert, F2 and Delete act as the buttons.
    for (auto [key, command] : {std::pair{Qt::Key_Insert, ID_LIST_ADD}, std::pair{Qt::Key_F2, ID_LIST_CHANGE},
                                std::pair{Qt::Key_Delete, ID_LIST_DELETE}}) {
        // Each action is a child of the list and goes with it. The widget context limits the key
        // to the list having the focus, so Delete pressed in another control keeps its usual
        // meaning.
        auto* action = new QAction(List());
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WidgetShortcut);
        // Posting WM_COMMAND takes the key through the same message map as the button, after the
        // key event has been handled.
        QObject::connect(action, &QAction::triggered, List(), [this, command] { PostMessage(WM_COMMAND, command); });
        List()->addAction(action);
    }
    updateButtons();
    return TRUE;
}

void CAgentBankPP::updateButtons()
{
    const bool writable = !IsReadOnly();
    // A negative row means no selection. With three rows, row 0 can only go down, since 0 > 0
    // fails, and row 2 only up, since 2 + 1 < 3 fails.
    const int row = reflist::SelectedRow(List());
    const int count = List()->topLevelItemCount();
    const std::pair<UINT, bool> states[] = {{ID_LIST_ADD, writable},
                                            {ID_LIST_CHANGE, writable && row >= 0},
                                            {ID_LIST_DELETE, writable && row >= 0},
                                            {ID_LIST_UP, writable && row > 0},
                                            {ID_LIST_DOWN, writable && row >= 0 && row + 1 < count}};
    for (auto [id, on] : states)
        if (CWnd* button = GetDlgItem(int(id)))
            button->EnableWindow(on);
}

void CAgentBankPP::OnCommandOf(UINT id)
{
    // Tested again here because the shortcut keys post their command whether or not the button is
    // enabled.
    if (IsReadOnly())
        return;
    bool changed = false;
    switch (id) {
    case ID_LIST_ADD: changed = m_rows->New(); break;
    case ID_LIST_CHANGE: changed = m_rows->Edit(); break;
    case ID_LIST_DELETE: changed = m_rows->Delete(); break;
    case ID_LIST_UP: changed = m_rows->Move(true); break;
    case ID_LIST_DOWN: changed = m_rows->Move(false); break;
    default: break;
    }
    // Written at once: Cancel could not undo it any more.
    if (changed) {
        CancelToClose();
        // Bank accounts are not part of AgentCard, so the save callback cannot see them; the
        // windows have to be told here.
        ItemsBroadcastChanged(etAgent, m_agentId);
    }
    updateButtons();
}

// ---- the sheet ----------------------------------------------------------------------------------

bool EditAgentProperties(long id)
{
    FULL_AGENT_INFO record;
    record.ID = id;
    switch (record.DB_Load()) {
    case LoadResultLoaded: break;
    case LoadResultNoRow: AfxMessageBox(IDS_AGENT_NOT_FOUND, MB_OK | MB_ICONWARNING); return false;
    default: return false;
    }
    const short type = record.Type;
    // An unknown type would otherwise land in the default branch below and be shown as an
    // enterprise.
    if (type < agentsheet::Group || type > agentsheet::MyCompany)
        return false;
    AgentCard card = agentsheet::cardOf(record);
    // The pages go on editing card, while this copy is fixed now and serves as the base for
    // finding edits.
    const AgentCard loaded = agentsheet::comparedFields(type, card);
    // The caption strings follow the type numbers: Worker, 3, gives 22009 + 3 = 22012. MyCompany,
    // 5, shares Company's, 22010.
    const UINT caption =
        IDS_AGENT_GROUP_CAPTION + UINT(type == agentsheet::MyCompany ? short(agentsheet::Company) : type);
    CElementSheet sheet(FormatIdMessage(id, caption), etAgent, id, type, card.name);

    // The vector owns the pages while the sheet gets plain pointers, so it has to live until
    // DoModal returns. Growing it moves the unique_ptrs, not the pages.
    std::vector<std::unique_ptr<CElementPage>> pages;
    const auto general = [&](UINT page, std::vector<agentsheet::F> fields) {
        pages.push_back(std::make_unique<CAgentCardPage>(page, card, std::move(fields)));
    };
    switch (type) {
    case agentsheet::Group:
        general(IDD_AGENT_GROUP_PAGE, {agentsheet::kName, agentsheet::kMemo, agentsheet::kTag});
        break;
    case agentsheet::Department:
        general(IDD_AGENT_DEPARTMENT_PAGE, {agentsheet::kName, agentsheet::kTag, agentsheet::kMemo});
        break;
    case agentsheet::Worker:
        general(IDD_AGENT_WORKER_PAGE, {agentsheet::kName,
                                        agentsheet::kTag,
                                        agentsheet::kMemo,
                                        {agentsheet::IDC_AGENT_TAX_NO, &AgentCard::vatNo, 50},
                                        {agentsheet::IDC_AGENT_TAB_NO, &AgentCard::tabNo, 50},
                                        {agentsheet::IDC_AGENT_PASSPORT, &AgentCard::passport, 255}});
        break;
    case agentsheet::Person:
        general(IDD_AGENT_PERSON_PAGE, {agentsheet::kName,
                                        agentsheet::kTag,
                                        agentsheet::kMemo,
                                        {agentsheet::IDC_AGENT_PASSPORT, &AgentCard::passport, 255},
                                        {agentsheet::IDC_AGENT_TAX_NO, &AgentCard::vatNo, 50},
                                        {agentsheet::IDC_AGENT_REG_NO, &AgentCard::regNo, 50}});
        break;
    default:
        general(IDD_AGENT_COMPANY_PAGE, {agentsheet::kName,
                                         agentsheet::kTag,
                                         {agentsheet::IDC_AGENT_COMPANY_CODE, &AgentCard::code, 50},
                                         agentsheet::kMemo,
                                         {agentsheet::IDC_AGENT_COMPANY_TAX_NO, &AgentCard::vatNo, 50},
                                         {agentsheet::IDC_AGENT_REG_NO, &AgentCard::regNo, 50}});
        break;
    }
    if (type == agentsheet::Company || type == agentsheet::MyCompany || type == agentsheet::Person) {
        pages.push_back(std::make_unique<CAgentBankPP>(id));
        pages.push_back(std::make_unique<CAgentInfoPP>(card));
    }
    for (auto& page : pages) {
        page->m_rights = sheet.m_rights;
        page->m_strTitle = card.name;
        sheet.AddPage(page.get());
    }
    sheet.AddValuePages(type != agentsheet::Group);

    // Captures the locals by reference, which holds because DoModal runs inside this function.
    // True means saved or nothing to save, false that the save was refused or failed.
    pages.front()->m_save = [&] {
        const AgentCard edited = agentsheet::comparedFields(type, card);
        if (edited == loaded)
            return true;
        if ((type == agentsheet::Company || type == agentsheet::MyCompany) && !agentsheet::duplicatesAccepted(card, id))
            return false;
        if (!CanChangeElement(etAgent, id))
            return false;
        FULL_AGENT_INFO changed = record;
        // Starts from the stored values, so the fields comparedFields left blank are kept. If only
        // the phone was edited, take copies the phone and the other texts stay as loaded.
        AgentCard all = agentsheet::cardOf(record);
        // Only the sheet's own fields move into the card.
        const auto take = [&](QString AgentCard::*f) {
            if (edited.*f != loaded.*f)
                all.*f = edited.*f;
        };
        for (auto f : {&AgentCard::name, &AgentCard::tag, &AgentCard::memo, &AgentCard::code, &AgentCard::vatNo,
                       &AgentCard::regNo, &AgentCard::passport, &AgentCard::tabNo, &AgentCard::address,
                       &AgentCard::phone, &AgentCard::contact, &AgentCard::email, &AgentCard::www, &AgentCard::country})
            take(f);
        // For other types the dates in edited are blank; copying them without this test would
        // erase dates stored in the record.
        if (type == agentsheet::Worker)
            all.dateIn = edited.dateIn, all.dateOut = edited.dateOut;
        agentsheet::writeCard(all, changed);
        if (!changed.DB_Save())
            return false;
        record = changed;
        AnnounceElementChanged(etAgent, id);
        return true;
    };
    // What follows the sheet runs after Cancel too, because bank accounts may have been written
    // before it.
    const bool ok = sheet.DoModal() == IDOK;
    // The bank-accounts page writes at once: the agent's collection reads them again.
    ReleaseAgentBankAccounts(id);
    return ok;
}
