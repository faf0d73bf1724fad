// The bindings of a row's accounts, agents and item, and Workarea.MCBind.

#include "program/operations/bindings.h"

#include "base/foundation/optionalargs.h"
#include "base/ui/appdata.h"
#include "data/reference/agents.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/bank.h"
#include "program/accounts/bankcollections.h"
#include "program/operations/bindingsupport.h"
#include "program/operations/bindingrow.h"
#include "program/operations/transaction.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workareamembers.h"
#include "program/shell/ids.h"

namespace {

// {65CE872F-4429-11D4-A21E-0080480180F7}
constexpr GUID IID_IAccountBind{0x65ce872f, 0x4429, 0x11d4, {0xa2, 0x1e, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {02FFAC53-E201-11D3-A182-0080480180F7}
constexpr GUID IID_IAgentBind{0x02ffac53, 0xe201, 0x11d3, {0xa1, 0x82, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// The entity binding's interface has no published identifier; ours is fixed here.
constexpr GUID IID_IEntityBind{0x5e1c7a30, 0x2b4d, 0x4c8e, {0x9d, 0x17, 0x6a, 0x0b, 0x3e, 0x52, 0x81, 0x01}};

// The first text is shown when a number written to BankAcc2 is not among the agent's accounts. The
// second is the question asked when a write to BankAcc3 finds no account; OK there opens the list
// to choose from.
enum : UINT { IDS_BANK_ACC_NOT_FOUND = 28533, IDS_BANK_ACC_CHOOSE = 28535 };
// The bindings' descriptions in the type information.
enum : UINT { IDS_ACCOUNT_BIND_DOC = 49489, IDS_AGENT_BIND_DOC = 49490, IDS_ENTITY_BIND_DOC = 49491 };

// ---- CAccountBind ---------------------------------------------------------------------------------

class CAccountBind : public CRowBinding {
public:
    // credit picks the side of the row the binding stands for, and both reads and writes follow
    // it. wholeList changes only where writes go: reads still come from the one row.
    CAccountBind(CTransaction* row, bool credit, bool wholeList)
        : CRowBinding(row), m_credit(credit), m_wholeList(wholeList)
    {}
    // The map is the table scripts call through; it is defined after the class because it takes
    // the addresses of the members.
    const DispatchMap* GetDispatchMap() const override;

private:
    bool m_credit;
    // When set, and the row belongs to a list, a new account is handed to the list's ApplyAccount.
    // A row without a list is written directly, as if the flag were off.
    bool m_wholeList;

    // 0 stands for no account, and is also what a binding without a row gives, so readers need no
    // separate test for the row.
    long boundId() const { return m_row ? (m_credit ? m_row->m_accCr : m_row->m_accDb) : 0; }
    // The node of the bound account, or null. An id whose node is marked missing counts as no
    // account here, so the text properties come out empty while ID still returns the stored
    // number.
    CNode* account() const
    {
        CNode* node = boundId() ? CElementRegistry::GetAccountNode(boundId()) : nullptr;
        return node && !node->IsMissing() ? node : nullptr;
    }
    // Every write of the account ends here, whichever property it came through. Writing the id
    // already bound does nothing, so SetAccount and ApplyAccount run only for a real change.
    void setAccount(long id)
    {
        if (id == boundId())
            return;
        if (m_wholeList && m_row->m_list)
            m_row->m_list->ApplyAccount(m_credit, id);
        else
            m_row->SetAccount(m_credit, id);
    }
    // Field 0 name, 1 tag, 2 code.
    void setFromVariant(const VARIANT& written, int field)
    {
        const COleVariant value = PlainValue(written);
        long id = 0;
        // Tested before the switch, so a value that IdOfValue accepts never reaches the text
        // search, whichever property was written.
        if (IdOfValue(value, id)) {
            setAccount(id);
            return;
        }
        switch (value.vt) {
        case VT_BSTR: {
            const QString text = BstrToQString(value.bstrVal);
            // An empty text unbinds the account without any search or message.
            if (text.isEmpty()) {
                setAccount(0);
                return;
            }
            // Codes are resolved within the default account plan rather than by the general
            // search. An unknown code shows the message and then binds id 0, whereas a failed
            // search by name or tag leaves the account as it was.
            if (field == 2) {
                id = AccountIdByCode(text, extGetDefaultAccountPlan());
                if (!id)
                    AfxMessageBox(IDS_ACCOUNT_NOT_FOUND, MB_OK);
                setAccount(id);
                return;
            }
            if (FindAccountLike(QStringLiteral("AccountBind"), id, text, field))
                setAccount(id);
            return;
        }
        case kVoidValue: {
            // The selector starts from the account bound now. The options value is 2 without a
            // default plan and 2 | 4 = 6 with one, and the plan itself is passed along. The
            // account changes only if the selector reports a choice.
            id = boundId();
            const long chart = extGetDefaultAccountPlan();
            if (SelectElementFor(QStringLiteral("AccountBind"), etAccount, 2 | (chart ? 4 : 0), chart, id))
                setAccount(id);
            return;
        }
        default: ThrowBadValueType();
        }
    }

    COleVariant GetCode()
    {
        CNode* node = account();
        return COleVariant(node ? NodeCode(node) : QString());
    }
    void PutCode(const VARIANT& v) { setFromVariant(v, 2); }
    COleVariant GetName()
    {
        CNode* node = account();
        return COleVariant(node ? node->m_name : QString());
    }
    void PutName(const VARIANT& v) { setFromVariant(v, 0); }
    COleVariant GetTag()
    {
        CNode* node = account();
        return COleVariant(node ? node->m_tag : QString());
    }
    void PutTag(const VARIANT& v) { setFromVariant(v, 1); }
    // Joins code and name with one space: code 311 and name Cash read as "311 Cash". The map pairs
    // this getter with PutCode, so a text written to CodeName is looked up as a code.
    COleVariant GetCodeName()
    {
        CNode* node = account();
        return COleVariant(node ? NodeCode(node) + QLatin1Char(' ') + node->m_name : QString());
    }
    // Returns the stored id without looking at the node, so it can be nonzero while Code, Name and
    // Tag are empty.
    LONG GetID() { return boundId(); }
    void PutID(LONG id) { setAccount(id); }
};

// The map is built on the first call and then shared by all account bindings, which is why it
// holds member pointers and nothing about a particular row.
const DispatchMap* CAccountBind::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IAccountBind"), IID_IAccountBind);
        m.setDocumentation(CResources::LoadString(IDS_ACCOUNT_BIND_DOC));
        using B = CAccountBind;
        // The numbers are the dispatch ids that callers bind to, so an existing member has to keep
        // its number. The alias puts Code on DISPID_VALUE, which makes it the default member:
        // using the binding as a plain value reads or writes the code.
        DispatchMapBuilder<B>(m)
            .property(u"Code", 1, &B::GetCode, &B::PutCode)
            .property(u"Name", 2, &B::GetName, &B::PutName)
            .property(u"Tag", 3, &B::GetTag, &B::PutTag)
            .property(u"CodeName", 4, &B::GetCodeName, &B::PutCode)
            .property(u"ID", 5, &B::GetID, &B::PutID)
            .alias(u"_Code", DISPID_VALUE, 1);
        return m;
    }();
    return &map;
}

// ---- CAgentBind -----------------------------------------------------------------------------------

class CAgentBind : public CRowBinding {
public:
    // giving selects the row's m_agFrom and its bank account, otherwise m_agTo and its bank
    // account. A null row is allowed and makes a binding that reads the own company.
    CAgentBind(CTransaction* row, bool giving, bool wholeList)
        : CRowBinding(row), m_giving(giving), m_wholeList(wholeList)
    {}
    const DispatchMap* GetDispatchMap() const override;

private:
    bool m_giving;
    bool m_wholeList;

    // The own company when bound to no row.
    long agentId() const
    {
        if (!m_row)
            return extGetMyCompanyID();
        return m_giving ? m_row->m_agFrom : m_row->m_agTo;
    }
    // The bank account stored in the row for the same side as the agent; 0 without a row, even
    // though agentId still gives the own company.
    long bankAccId() const { return m_row ? (m_giving ? m_row->m_agFromBank : m_row->m_agToBank) : 0; }
    CNode* agent() const
    {
        CNode* node = agentId() ? CElementRegistry::GetAgentNode(agentId()) : nullptr;
        return node && !node->IsMissing() ? node : nullptr;
    }
    // The agent's card; false without an agent.
    bool card(FULL_AGENT_INFO& info) const
    {
        if (!agent())
            return false;
        info.ID = agentId();
        return info.DB_Load() == LoadResultLoaded;
    }
    // Runs field only on a card that was loaded; without an agent, or when the load fails, the
    // result is an empty string rather than an error.
    template <class F>
    COleVariant text(F&& field) const
    {
        FULL_AGENT_INFO info;
        return COleVariant(card(info) ? field(info) : QString());
    }

    // All agent writes end here. Without a row they are dropped, which is what keeps the own
    // company's binding read-only in effect. MarkUsed follows only a real change and marks the row
    // the binding holds, also when the list applied the agent.
    void setAgentId(long id)
    {
        if (!m_row || id == agentId())
            return;
        if (m_wholeList && m_row->m_list)
            m_row->m_list->ApplyAgent(m_giving, id);
        else
            m_row->SetAgent(m_giving, id);
        m_row->MarkUsed();
    }
    // Field numbers as the agents' search has them: 0 name, 1 tag, 2 code ... 12 passport.
    void assign(const VARIANT& written, long root, int field, long like)
    {
        const COleVariant value = PlainValue(written);
        long id = 0;
        if (IdOfValue(value, id)) {
            setAgentId(id);
            return;
        }
        switch (value.vt) {
        case VT_BSTR: {
            if (FindAgentLike(QStringLiteral("AgentBind"), id, BstrToQString(value.bstrVal), field, int(like), root))
                setAgentId(id);
            return;
        }
        case kVoidValue: {
            // The selector opens on the current agent. Its option is 1 when a root is given and 0
            // otherwise, so the flag and the root passed beside it must agree.
            id = agentId();
            if (SelectElementFor(QStringLiteral("AgentBind"), etAgent, root ? 1 : 0, root, id))
                setAgentId(id);
            return;
        }
        default: ThrowBadValueType();
        }
    }

    // The agent's bank accounts for one use.
    struct Accounts {
        CBankAccounts* list = nullptr;
        // Agent 0 creates no list, and at() then answers null for every number. Callers that use
        // list directly must first make sure there is an agent.
        explicit Accounts(long agent) : list(agent ? new CBankAccounts(agent) : nullptr) {}
        // Gives back the reference that came with new. Copying is deleted because two copies would
        // release the same list twice.
        ~Accounts()
        {
            if (list)
                list->ExternalRelease();
        }
        Accounts(const Accounts&) = delete;
        Accounts& operator=(const Accounts&) = delete;
        // Turns a script's number, counted from 1, into a list index counted from 0: number 1
        // reads At(0). Numbers below 1 give null.
        CBankAccount* at(long no) const { return list && no >= 1 ? list->At(no - 1) : nullptr; }
    };
    // An omitted number means the first account.
    static long numberArg(const COleVariant& no) { return iCheckOptionalLong(no, 1); }
    // A text of the bank of account No; empty when there is none.
    template <class F>
    QString bankText(const COleVariant& no, F&& field) const
    {
        Accounts accounts(agent() ? agentId() : 0);
        CBankAccount* account = accounts.at(numberArg(no));
        CBank* bank = account && account->m_bankId ? CBankHash::GetBank(account->m_bankId, true) : nullptr;
        return bank ? field(*bank) : QString();
    }
    // The delimiter appears only when there is a city: name "First", delimiter ", " and city
    // "Riga" give "First, Riga", while an empty city gives just "First".
    static QString title(const CBank& bank, const QString& delimiter)
    {
        return bank.m_city.isEmpty() ? bank.m_name : bank.m_name + delimiter + bank.m_city;
    }

    void setBankAccId(long id)
    {
        if (!m_row || id == bankAccId())
            return;
        // A list-wide binding sets the bank account of the row it reads: the list has no
        // setter for every row's bank account.
        m_row->SetBankAccount(m_giving, id);
    }
    // Sets the row's bank account from a written value, by ledger account code or by account
    // number. A void value goes straight to the list. Types other than text are ignored here,
    // where the agent properties would throw.
    void assignBankAccount(const VARIANT& written, bool byCode)
    {
        // Besides skipping needless work, this guarantees a nonzero agent id, so accounts.list
        // below is not null.
        if (!agent())
            return;
        const COleVariant value = PlainValue(written);
        Accounts accounts(agentId());
        if (value.vt == kVoidValue) {
            browseBankAccount(accounts);
            return;
        }
        if (value.vt != VT_BSTR)
            return;
        const QString text = BstrToQString(value.bstrVal);
        // An index counted from 0, so -1 has to mean not found; 0 is the first account.
        long found = -1;
        if (byCode) {
            const long ledger = AccountIdByCode(text, extGetDefaultAccountPlan());
            // The loop does not run when the code matched no ledger account, so accounts whose
            // m_accId is 0 cannot match by accident. Otherwise the first active account tied to
            // that ledger account wins, even if several share it.
            for (long i = 0; ledger && i < accounts.list->GetCount(); ++i) {
                CBankAccount* a = accounts.list->At(i);
                if (a->IsActive() && a->m_accId == ledger) {
                    found = i;
                    break;
                }
            }
        } else {
            found = accounts.list->FindByAccountNo(text, true);
        }
        if (found >= 0) {
            setBankAccId(accounts.list->At(found)->m_id);
            return;
        }
        // Nothing matched: the user may pick from the list instead. Any answer but OK leaves the
        // row's bank account unchanged.
        if (AfxMessageBox(IDS_BANK_ACC_CHOOSE, MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
            browseBankAccount(accounts);
    }
    void browseBankAccount(Accounts& accounts)
    {
        // Browse counts from 1 and FindIndexByID from 0, hence the + 1: a current account at index
        // 2 is passed as 3. The answer counts from 1 as well, and at() takes it back to an index,
        // so a result below 1 changes nothing.
        const long chosen = accounts.list->Browse(COleVariant(LONG(accounts.list->FindIndexByID(bankAccId()) + 1)));
        if (CBankAccount* a = accounts.at(chosen))
            setBankAccId(a->m_id);
    }

    // Members.
    COleVariant GetCode()
    {
        return text([](const FULL_AGENT_INFO& i) { return i.Code.toQString(); });
    }
    void PutCode(const VARIANT& v) { assign(v, 0, 2, 0); }
    // A date is returned only if the card holds a real VT_DATE. An absent card or an empty field
    // gives 0.0, the zero of OLE dates, which is 30 December 1899, so callers must treat that
    // value as no date.
    COleDateTime dateOf(bool out)
    {
        FULL_AGENT_INFO info;
        if (!card(info))
            return COleDateTime(0.0);
        const COleVariant& d = out ? info.DateOut : info.DateIn;
        return d.vt == VT_DATE ? COleDateTime(d.date) : COleDateTime(0.0);
    }
    COleDateTime GetDateIn() { return dateOf(false); }
    COleDateTime GetDateOut() { return dateOf(true); }
    COleVariant GetRegNo()
    {
        return text([](const FULL_AGENT_INFO& i) { return i.RegNo.toQString(); });
    }
    void PutRegNo(const VARIANT& v) { assign(v, 0, 4, 0); }
    // The argument is the Root of the setter. Both halves of a property share one parameter list,
    // so the getter has to accept it, though it plays no part in reading.
    COleVariant GetVatNo(const COleVariant&)
    {
        return text([](const FULL_AGENT_INFO& i) { return i.VatNo.toQString(); });
    }
    void PutVatNo(const COleVariant& root, const VARIANT& v) { assign(v, OptionalRoot(root), 3, 0); }
    COleVariant GetPhone()
    {
        return text([](const FULL_AGENT_INFO& i) { return i.Phone.toQString(); });
    }
    void PutPhone(const VARIANT& v) { assign(v, 0, 6, 0); }
    COleVariant GetAddress()
    {
        return text([](const FULL_AGENT_INFO& i) { return i.Address.toQString(); });
    }
    void PutAddress(const VARIANT& v) { assign(v, 0, 7, 0); }
    COleVariant GetEMail()
    {
        return text([](const FULL_AGENT_INFO& i) { return i.EMail.toQString(); });
    }
    void PutEMail(const VARIANT& v) { assign(v, 0, 8, 0); }
    COleVariant GetWWW()
    {
        return text([](const FULL_AGENT_INFO& i) { return i.WWW.toQString(); });
    }
    void PutWWW(const VARIANT& v) { assign(v, 0, 9, 0); }
    COleVariant GetContact()
    {
        return text([](const FULL_AGENT_INFO& i) { return i.Contact.toQString(); });
    }
    void PutContact(const VARIANT& v) { assign(v, 0, 10, 0); }
    COleVariant GetCountry()
    {
        return text([](const FULL_AGENT_INFO& i) { return i.Country.toQString(); });
    }
    void PutCountry(const VARIANT& v) { assign(v, 0, 11, 0); }
    COleVariant GetTabNo(const COleVariant&)
    {
        return text([](const FULL_AGENT_INFO& i) { return i.TabNo.toQString(); });
    }
    void PutTabNo(const COleVariant& root, const VARIANT& v) { assign(v, OptionalRoot(root), 5, 0); }
    COleVariant GetPassport()
    {
        return text([](const FULL_AGENT_INFO& i) { return i.Passport.toQString(); });
    }
    void PutPassport(const VARIANT& v) { assign(v, 0, 12, 0); }
    QString GetBankName(const COleVariant& no)
    {
        return bankText(no, [](const CBank& b) { return b.m_name; });
    }
    QString GetBankCode(const COleVariant& no)
    {
        return bankText(no, [](const CBank& b) { return b.m_code; });
    }
    QString GetBankCity(const COleVariant& no)
    {
        return bankText(no, [](const CBank& b) { return b.m_city; });
    }
    QString GetBankTitle(const COleVariant& no, const COleVariant& delim)
    {
        const QString delimiter = iCheckOptionalString(delim, QStringLiteral(" "));
        return bankText(no, [&](const CBank& b) { return title(b, delimiter); });
    }
    QString GetBankAcc(const COleVariant& no)
    {
        const long n = numberArg(no);
        // A number below 1 is an error here, unlike in the bank text properties, which return an
        // empty string for it. A number is checked before any accounts are loaded.
        if (n < 1)
            ThrowInvalidArgument();
        Accounts accounts(agent() ? agentId() : 0);
        CBankAccount* account = accounts.at(n);
        return account ? account->m_accountNo : QString();
    }
    QString GetParamString(const QString& name) { return ElementParamString(agent(), 0, name); }
    COleVariant GetParamValue(const QString& name) { return ElementParamValue(agent(), 0, name); }
    COleVariant GetName(const COleVariant&, const COleVariant&)
    {
        CNode* node = agent();
        return COleVariant(node ? node->m_name : QString());
    }
    void PutName(const COleVariant& root, const COleVariant& like, const VARIANT& v)
    {
        // Evaluated in its own statement so that Like is converted before Root; C++ does not fix
        // the order of two calls inside one argument list.
        const long mode = LikeMode(like);
        assign(v, OptionalRoot(root), 0, mode);
    }
    QString GetFactString(const QString& name, const COleVariant& date)
    {
        return ElementFactString(agent(), 0, name, date);
    }
    COleVariant GetFactValue(const QString& name, const COleVariant& date)
    {
        return ElementFactValue(agent(), 0, name, date);
    }
    // No comes as a pointer because the setter of the same property writes its answer into it. An
    // omitted argument arrives as VT_ERROR and is refused, so the default of 1 does not apply to
    // it.
    COleVariant GetBankAcc2(VARIANT* no)
    {
        if (!no || no->vt == VT_ERROR)
            ThrowInvalidArgument();
        const long n = iCheckOptionalLong(COleVariant(*no), 1);
        if (n < 1)
            ThrowInvalidArgument();
        Accounts accounts(agent() ? agentId() : 0);
        CBankAccount* account = accounts.at(n);
        return COleVariant(account ? account->m_accountNo : QString());
    }
    // Converts between an account number and its position among the agent's accounts; the row
    // is not changed.
    void PutBankAcc2(VARIANT* no, const VARIANT& written)
    {
        if (!no || no->vt == VT_ERROR)
            ThrowInvalidArgument();
        if (!agent())
            return;
        const COleVariant value = PlainValue(written);
        Accounts accounts(agentId());
        // 0 means nothing chosen. A written value that is neither void nor text leaves it so, and
        // the caller's variable then keeps what it had.
        long chosen = 0;
        if (value.vt == kVoidValue) {
            chosen = accounts.list->Browse(COleVariant(LONG(iCheckOptionalLong(COleVariant(*no), 1))));
        } else if (value.vt == VT_BSTR) {
            const long index = accounts.list->FindByAccountNo(BstrToQString(value.bstrVal), false);
            if (index < 0) {
                AfxMessageBox(IDS_BANK_ACC_NOT_FOUND, MB_OK);
                return;
            }
            // From list index to script number: an account found at index 0 is reported as 1, the
            // number BankAcc2 takes when read.
            chosen = index + 1;
        }
        if (chosen < 1)
            return;
        COleVariant result{LONG(chosen)};
        // The old content is cleared first, since overwriting it would lose a string it might own.
        // Detach then hands the new value over, so result's destructor does not clear what the
        // caller now holds.
        VariantClear(no);
        *no = result.Detach();
    }
    COleVariant GetTag(const COleVariant&, const COleVariant&)
    {
        CNode* node = agent();
        return COleVariant(node ? node->m_tag : QString());
    }
    void PutTag(const COleVariant& root, const COleVariant& like, const VARIANT& v)
    {
        const long mode = LikeMode(like);
        assign(v, OptionalRoot(root), 1, mode);
    }
    // Reads a property, chosen by name, of the bank account stored in the row, while BankAcc and
    // BankAcc2 take an account by its number in the agent's list. Names are compared in lower
    // case, and an unknown name gives an empty string.
    COleVariant GetBankAcc3(const QString& propName, const COleVariant& params)
    {
        if (!agent())
            return COleVariant(QString());
        Accounts accounts(agentId());
        CBankAccount* account = accounts.list->FindByID(bankAccId());
        if (!account)
            return COleVariant(QString());
        const QString name = propName.toLower();
        if (name == u"accno")
            return COleVariant(account->m_accountNo);
        if (name == u"memo")
            return COleVariant(account->m_memo);
        // The code of the ledger account tied to the bank account. Like accno and memo it is
        // answered before the bank is looked up, so these three work for an account without a
        // bank; the names below need one.
        if (name == u"bankacccode") {
            CNode* ledger = account->m_accId ? CElementRegistry::GetAccountNode(account->m_accId) : nullptr;
            return COleVariant(ledger && !ledger->IsMissing() ? NodeCode(ledger) : QString());
        }
        CBank* bank = account->m_bankId ? CBankHash::GetBank(account->m_bankId, true) : nullptr;
        if (!bank)
            return COleVariant(QString());
        if (name == u"bankname")
            return COleVariant(bank->m_name);
        if (name == u"bankcode")
            return COleVariant(bank->m_code);
        if (name == u"bankcity")
            return COleVariant(bank->m_city);
        if (name == u"banktitle")
            return COleVariant(title(*bank, iCheckOptionalString(params, QStringLiteral(" "))));
        if (name == u"bankmemo")
            return COleVariant(bank->m_memo);
        if (name == u"bankcorracc")
            return COleVariant(bank->m_corrAccount);
        return COleVariant(QString());
    }
    // Only the two names that identify an account can be written; a write to any other name is
    // silently ignored, since the rest describe the bank and not the row.
    void PutBankAcc3(const QString& propName, const COleVariant&, const VARIANT& v)
    {
        const QString name = propName.toLower();
        if (name == u"accno" || name == u"bankacccode")
            assignBankAccount(v, name == u"bankacccode");
    }
    LONG GetID() { return agentId(); }
    void PutID(LONG id) { setAgentId(id); }
};

const DispatchMap* CAgentBind::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IAgentBind"), IID_IAgentBind);
        m.setDocumentation(CResources::LoadString(IDS_AGENT_BIND_DOC));
        using B = CAgentBind;
        // Each optional() belongs to the member just before it and counts parameters from the end:
        // FactString needs Name and may omit Date, BankTitle may omit both. The alias makes Name
        // the default member. Dispatch ids must stay as they are for existing callers.
        DispatchMapBuilder<B>(m)
            .property(u"Code", 1, &B::GetCode, &B::PutCode)
            .readOnly(u"DateIn", 2, &B::GetDateIn)
            .readOnly(u"DateOut", 3, &B::GetDateOut)
            .property(u"RegNo", 4, &B::GetRegNo, &B::PutRegNo)
            .property(u"VatNo", 5, &B::GetVatNo, &B::PutVatNo, {u"Root"})
            .optional(1)
            .property(u"Phone", 6, &B::GetPhone, &B::PutPhone)
            .property(u"Address", 7, &B::GetAddress, &B::PutAddress)
            .property(u"EMail", 8, &B::GetEMail, &B::PutEMail)
            .property(u"WWW", 9, &B::GetWWW, &B::PutWWW)
            .property(u"Contact", 10, &B::GetContact, &B::PutContact)
            .property(u"Country", 11, &B::GetCountry, &B::PutCountry)
            .property(u"TabNo", 12, &B::GetTabNo, &B::PutTabNo, {u"Root"})
            .optional(1)
            .property(u"Passport", 13, &B::GetPassport, &B::PutPassport)
            .readOnly(u"BankName", 14, &B::GetBankName, {u"No"})
            .optional(1)
            .readOnly(u"BankCode", 15, &B::GetBankCode, {u"No"})
            .optional(1)
            .readOnly(u"BankCity", 16, &B::GetBankCity, {u"No"})
            .optional(1)
            .readOnly(u"BankTitle", 17, &B::GetBankTitle, {u"No", u"Delim"})
            .optional(2)
            .readOnly(u"BankAcc", 18, &B::GetBankAcc, {u"No"})
            .optional(1)
            .readOnly(u"ParamString", 19, &B::GetParamString, {u"Name"})
            .readOnly(u"ParamValue", 20, &B::GetParamValue, {u"Name"})
            .property(u"Name", 21, &B::GetName, &B::PutName, {u"Root", u"Like"})
            .optional(2)
            .readOnly(u"FactString", 22, &B::GetFactString, {u"Name", u"Date"})
            .optional(1)
            .readOnly(u"FactValue", 23, &B::GetFactValue, {u"Name", u"Date"})
            .optional(1)
            .property(u"BankAcc2", 24, &B::GetBankAcc2, &B::PutBankAcc2, {u"No"})
            .optional(1)
            .property(u"Tag", 25, &B::GetTag, &B::PutTag, {u"Root", u"Like"})
            .optional(2)
            .property(u"BankAcc3", 26, &B::GetBankAcc3, &B::PutBankAcc3, {u"PropName", u"Params"})
            .optional(1)
            .property(u"ID", 27, &B::GetID, &B::PutID)
            .alias(u"_Name", DISPID_VALUE, 21);
        return m;
    }();
    return &map;
}

// ---- CEntityBind ----------------------------------------------------------------------------------

class CEntityBind : public CRowBinding {
public:
    // Needs a row: the members read m_row directly, without the null case that the agent binding
    // has. There is no side and no list-wide mode, so writes touch this row only.
    explicit CEntityBind(CTransaction* row) : CRowBinding(row) {}
    const DispatchMap* GetDispatchMap() const override;

private:
    CNode* entity() const
    {
        CNode* node = m_row->m_entity ? CElementRegistry::GetEntityNode(m_row->m_entity) : nullptr;
        return node && !node->IsMissing() ? node : nullptr;
    }
    // Nom, Cat, Art and Bar are read through here and differ only in the text asked of the node;
    // no item gives an empty string.
    COleVariant field(ElementText which) const
    {
        CNode* node = entity();
        return COleVariant(node ? NodeText(node, which) : QString());
    }
    // Unlike the account and agent setters, this one does not skip an unchanged id, so SetEntity
    // runs on every write. Removing the item also clears the row's sums, after the item itself is
    // gone.
    void setEntity(long id)
    {
        m_row->SetEntity(id);
        if (id == 0)
            m_row->ClearSums();
    }
    // Field numbers as the items' search has them: 0 name, 1 tag, 2 Cat, 3 Nom, 4 Art, 5 Bar.
    void setByValue(const VARIANT& written, const COleVariant& rootArg, const COleVariant& likeArg, int field)
    {
        const long root = OptionalRoot(rootArg);
        const long like = LikeMode(likeArg);
        const COleVariant value = PlainValue(written);
        long id = 0;
        if (IdOfValue(value, id)) {
            setEntity(id);
            return;
        }
        switch (value.vt) {
        case VT_BSTR: {
            if (FindEntityLike(QStringLiteral("EntityBind"), root, BstrToQString(value.bstrVal), id, field, int(like)))
                setEntity(id);
            return;
        }
        case kVoidValue: {
            // The selector opens on the row's item. An empty row borrows the item of the row
            // before it as the starting point, which helps when similar lines are entered in turn;
            // the borrowed id is stored only if the user confirms a choice.
            id = m_row->m_entity;
            if (!id && m_row->m_list)
                if (const CTransaction* prev = m_row->m_list->PrevRow(m_row))
                    id = prev->m_entity;
            if (SelectElementFor(QStringLiteral("EntityBind"), etEntity, root ? 1 : 0, root, id))
                setEntity(id);
            return;
        }
        default: ThrowBadValueType();
        }
    }

    COleVariant GetTag(const COleVariant&)
    {
        CNode* node = entity();
        return COleVariant(node ? node->m_tag : QString());
    }
    // Tag has no Root parameter, so an empty variant stands in for it; Tag2 is the same search
    // with a root.
    void PutTag(const COleVariant& like, const VARIANT& v) { setByValue(v, COleVariant(), like, 1); }
    COleVariant GetNom(const COleVariant&, const COleVariant&) { return field(ElementText::Nom); }
    void PutNom(const COleVariant& root, const COleVariant& like, const VARIANT& v) { setByValue(v, root, like, 3); }
    COleVariant GetCat(const COleVariant&, const COleVariant&) { return field(ElementText::Cat); }
    void PutCat(const COleVariant& root, const COleVariant& like, const VARIANT& v) { setByValue(v, root, like, 2); }
    COleVariant GetArt(const COleVariant&, const COleVariant&) { return field(ElementText::Art); }
    void PutArt(const COleVariant& root, const COleVariant& like, const VARIANT& v) { setByValue(v, root, like, 4); }
    COleVariant GetBar(const COleVariant&, const COleVariant&) { return field(ElementText::Bar); }
    void PutBar(const COleVariant& root, const COleVariant& like, const VARIANT& v) { setByValue(v, root, like, 5); }
    QString GetParamString(const QString& name) { return ElementParamString(entity(), 0, name); }
    COleVariant GetParamValue(const QString& name) { return ElementParamValue(entity(), 0, name); }
    COleVariant GetName(const COleVariant&, const COleVariant&)
    {
        CNode* node = entity();
        return COleVariant(node ? node->m_name : QString());
    }
    void PutName(const COleVariant& root, const COleVariant& like, const VARIANT& v) { setByValue(v, root, like, 0); }
    QString GetFactString(const QString& name, const COleVariant& date)
    {
        return ElementFactString(entity(), 0, name, date);
    }
    COleVariant GetFactValue(const QString& name, const COleVariant& date)
    {
        return ElementFactValue(entity(), 0, name, date);
    }
    QString GetMemo()
    {
        CNode* node = entity();
        if (!node)
            return QString();
        // The memo is read only after Load, unlike name and tag, which are taken from the node as
        // it is.
        node->Load();
        return node->m_memo;
    }
    // Root matters only to the setter, so reading Tag2 gives exactly what Tag gives.
    COleVariant GetTag2(const COleVariant& root, const COleVariant& like) { return GetTag(like); }
    void PutTag2(const COleVariant& root, const COleVariant& like, const VARIANT& v) { setByValue(v, root, like, 1); }
    LONG GetID() { return m_row->m_entity; }
    void PutID(LONG id) { setEntity(id); }
};

// Built once on first use and shared by all item bindings, as in the other two classes. Name is
// the default member, through the alias to id 8.
const DispatchMap* CEntityBind::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IEntityBind"), IID_IEntityBind);
        m.setDocumentation(CResources::LoadString(IDS_ENTITY_BIND_DOC));
        using B = CEntityBind;
        DispatchMapBuilder<B>(m)
            .property(u"Tag", 1, &B::GetTag, &B::PutTag, {u"Like"})
            .optional(1)
            .property(u"Nom", 2, &B::GetNom, &B::PutNom, {u"Root", u"Like"})
            .optional(2)
            .property(u"Cat", 3, &B::GetCat, &B::PutCat, {u"Root", u"Like"})
            .optional(2)
            .property(u"Art", 4, &B::GetArt, &B::PutArt, {u"Root", u"Like"})
            .optional(2)
            .property(u"Bar", 5, &B::GetBar, &B::PutBar, {u"Root", u"Like"})
            .optional(2)
            .readOnly(u"ParamString", 6, &B::GetParamString, {u"Name"})
            .readOnly(u"ParamValue", 7, &B::GetParamValue, {u"Name"})
            .property(u"Name", 8, &B::GetName, &B::PutName, {u"Root", u"Like"})
            .optional(2)
            .readOnly(u"FactString", 9, &B::GetFactString, {u"Name", u"Date"})
            .optional(1)
            .readOnly(u"FactValue", 10, &B::GetFactValue, {u"Name", u"Date"})
            .optional(1)
            .readOnly(u"Memo", 11, &B::GetMemo)
            .property(u"Tag2", 12, &B::GetTag2, &B::PutTag2, {u"Root", u"Like"})
            .optional(2)
            .property(u"ID", 13, &B::GetID, &B::PutID)
            .alias(u"_Name", DISPID_VALUE, 8);
        return m;
    }();
    return &map;
}

} // namespace

// ---- CRowBinding ----------------------------------------------------------------------------------

CRowBinding::CRowBinding(CTransaction* row) : m_row(row)
{
    EnableAutomation();
    if (m_row)
        m_row->ExternalAddRef();
}

// Pairs with the constructor's ExternalAddRef under the same null test. m_row never changes in
// between, so exactly one reference is returned.
CRowBinding::~CRowBinding()
{
    if (m_row)
        m_row->ExternalRelease();
}

// GetIDispatch(false) adds no reference, so the one the new object starts with passes to the
// caller, who must release it. The same holds for the two functions below.
IDispatch* NewAccountBind(CTransaction* row, bool credit, bool wholeList)
{
    return (new CAccountBind(row, credit, wholeList))->GetIDispatch(false);
}

IDispatch* NewAgentBind(CTransaction* row, bool giving, bool wholeList)
{
    return (new CAgentBind(row, giving, wholeList))->GetIDispatch(false);
}

IDispatch* NewEntityBind(CTransaction* row)
{
    return (new CEntityBind(row))->GetIDispatch(false);
}

void RegisterBindingObjects()
{
    // The function's own address is the key, so a repeated call returns here and MCBind is not
    // added a second time.
    if (!FirstRegistration(&RegisterBindingObjects))
        return;
    // The own company's binding: reads give the own company, writes change nothing.
    extWorkAreaMembers().readOnly(u"MCBind", 82, [] { return NewAgentBind(nullptr, false, false); });
}
