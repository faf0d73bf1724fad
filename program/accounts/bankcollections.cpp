/*
 * Gives scripts two collections, the banks of the book and the bank accounts of one agent, and
 * gives the agent's dialogs their operations on accounts. Both read the database lazily: methods
 * that need the list call load() first, and a flag keeps it from being read twice. The bank
 * collection holds ids and takes the data from CBankHash, while the account collection owns its
 * objects, with one reference on each. Creating, changing and deleting go to the database first,
 * and memory follows once that has succeeded. Script indexes count from 1, those of the dialogs
 * from 0.
 */
#include "program/accounts/bankcollections.h"

#include "base/foundation/optionalargs.h"
#include "base/foundation/utilities.h"
#include "data/reference/banks.h"
#include "platform/core/guid.h"
#include "program/accounts/appobjects.h"
#include "program/accounts/bank.h"
#include "program/accounts/bankaccountdialogs.h"
#include "program/accounts/changerights.h"
#include "program/accounts/elementobjects.h"
#include "program/shell/automationerrors.h"

#include <algorithm>

namespace {

constexpr GUID IID_IBanks{0xb825ead8, 0x8f0b, 0x11d3, {0xa0, 0xf4, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IBankAccounts{0x26e979eb, 0x3280, 0x11d4, {0xa2, 0x03, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

enum : UINT { IDS_NO_SUCH_BANK = 29019 };

} // namespace

// ---- CBanks -------------------------------------------------------------------------------------

IDispatch* CEnumBanks::GetElementDispatch(LONG id)
{
    // The enumerator carries ids, so the copy of a bank is made when the loop reaches it.
    return CBankHash::CreateCopy(id);
}

CBanks::CBanks()
{
    EnableAutomation();
}

const DispatchMap* CBanks::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CBanks::dispatchMap()
{
    // The lambda builds the map on the first call, and every object of the class then shares it.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IBanks"), IID_IBanks);
        using B = CBanks;
        // The numbers are dispatch ids. Callers bound early keep them, so a new member takes a
        // free number and the present ones stay as they are. DISPID_VALUE makes Item the default
        // member: banks(1) means banks.Item(1).
        DispatchMapBuilder<B>(m)
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &B::NewEnum)
            .readOnly(u"Count", 1, &B::GetCount)
            .readOnly(u"TypeName", 2, &B::GetTypeName)
            .readOnly(u"Application", 3, &B::GetApplication)
            .readOnly(u"Parent", 4, &B::GetParent)
            .readOnly(u"IsEmpty", 5, &B::GetIsEmpty)
            .method(u"Create", 6, &B::Create, {u"Code", u"Name"})
            .method(u"Remove", 7, &B::Remove, {u"Index"})
            .method(u"RemoveID", 8, &B::RemoveID, {u"ID"})
            .method(u"CreateGUID", 9, &B::CreateGUID, {u"Code", u"Name", u"GUID"})
            .readOnly(u"Item", 10, &B::GetItem, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 10)
            .readOnly(u"ItemID", 11, &B::ItemID, {u"ID"})
            .readOnly(u"ItemCode", 12, &B::ItemCode, {u"Code"});
        return m;
    }();
    return map;
}

void CBanks::load()
{
    if (m_loaded)
        return;
    struct Rows : DBC_BANK_QUERY {
        std::vector<LONG>* ids = nullptr;
        void OnRow(BANK_INFO& row) override
        {
            // The row already carries the bank's fields, so the cache entry is filled from it here
            // and marked as loaded.
            CBank* bank = CBankHash::GetBank(row.ID, false);
            bank->FromInfo(row);
            bank->m_flags |= CBank::Loaded;
            ids->push_back(row.ID);
        }
    } rows;
    rows.ids = &m_ids;
    rows.LoadAll();
    m_loaded = true;
}

IUnknown* CBanks::NewEnum()
{
    load();
    auto* e = new CEnumBanks;
    // The enumerator gets its own list of ids, so a script may add or remove banks inside its loop
    // without disturbing the walk.
    e->m_ids = m_ids;
    return e->GetEnumVARIANT(false);
}

LONG CBanks::GetCount()
{
    load();
    return LONG(m_ids.size());
}

IDispatch* CBanks::GetApplication()
{
    return ApplicationDispatch();
}

IDispatch* CBanks::GetParent()
{
    return WorkareaDispatch();
}

bool CBanks::GetIsEmpty()
{
    load();
    return m_ids.empty();
}

IDispatch* CBanks::Create(const QString& code, const QString& name)
{
    // GUID_NULL stands for "no identity given". CreateGUID refuses that value, so the two ways in
    // stay distinct.
    return create(code, name, GUID_NULL);
}

IDispatch* CBanks::CreateGUID(const QString& code, const QString& name, const QString& guidText)
{
    ::GUID guid = String2Guid(guidText);
    // A second parser tries the trimmed text when the first yields nothing. The null GUID is the
    // sign of failure for both, so a text that spells the null GUID is refused as well.
    if (guid == GUID_NULL)
        GuidFromString(guidText.trimmed(), &guid);
    if (guid == GUID_NULL)
        ThrowInvalidArgument();
    return create(code, name, guid);
}

IDispatch* CBanks::create(const QString& code, const QString& name, const ::GUID& guid)
{
    // Must come before the new id is appended: a list read later would meet the new bank in the
    // database and hold it twice.
    load();
    if (code.isEmpty() || name.isEmpty())
        ThrowInvalidArgument();
    // Bad arguments throw, whereas a missing right or a failed write gives the script no object.
    if (!CanChangeReference(kRightBanks))
        return nullptr;
    BANK_INFO info;
    // Longer texts are cut, not refused: of a code of 40 characters the first 32 are kept. The
    // cache is filled from the same record and so holds the cut text too.
    info.Name = name.left(255);
    info.Code = code.left(32);
    info.GUID = guid;
    if (!info.DB_Create())
        return nullptr;
    CBank* bank = CBankHash::GetBank(info.ID, false);
    bank->FromInfo(info);
    bank->m_flags |= CBank::Loaded;
    m_ids.push_back(info.ID);
    return CBankHash::CreateCopy(info.ID);
}

bool CBanks::Remove(LONG index)
{
    load();
    // Scripts count from 1, so index 1 is m_ids[0] and the last valid index equals Count.
    if (index < 1 || index > LONG(m_ids.size()) || m_ids[size_t(index - 1)] == 0)
        ThrowInvalidArgument();
    return RemoveID(m_ids[size_t(index - 1)]);
}

bool CBanks::RemoveID(LONG id)
{
    if (!CanChangeReference(kRightBanks))
        return false;
    BANK_INFO info;
    info.ID = id;
    if (!info.DB_Remove())
        return false;
    // The list need not have been read by now. If it is still empty nothing is found here, and the
    // later read no longer meets the deleted row.
    if (auto it = std::find(m_ids.begin(), m_ids.end(), id); it != m_ids.end())
        m_ids.erase(it);
    return true;
}

IDispatch* CBanks::GetItem(LONG index)
{
    load();
    if (index < 1 || index > LONG(m_ids.size()))
        ThrowInvalidArgument();
    return CBankHash::CreateCopy(m_ids[size_t(index - 1)]);
}

IDispatch* CBanks::ItemID(LONG id)
{
    // Needs no load(): the id leads straight to the bank, whether or not the list has been read.
    if (id == 0)
        ThrowInvalidArgument();
    return CBankHash::CreateCopy(id);
}

IDispatch* CBanks::ItemCode(const QString& code)
{
    load();
    // A linear search for the exact code, case included. Of several banks with the same code the
    // first in the list wins, and ids the cache cannot supply are passed over.
    for (LONG id : m_ids) {
        CBank* bank = id ? CBankHash::GetBank(id, true) : nullptr;
        if (bank && bank->m_code == code)
            return CBankHash::CreateCopy(id);
    }
    return nullptr;
}

// ---- CBankAccounts ------------------------------------------------------------------------------

CBankAccounts::CBankAccounts(long agentId) : m_agentId(agentId)
{
    EnableAutomation();
}

CBankAccounts::~CBankAccounts()
{
    // Drops the collection's own references. An account that a script still holds lives on through
    // the script's reference.
    for (CBankAccount* account : m_accounts)
        account->ExternalRelease();
}

const DispatchMap* CBankAccounts::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CBankAccounts::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IBankAccounts"), IID_IBankAccounts);
        using A = CBankAccounts;
        // Each optional(1) belongs to the method above it and frees its last argument: Index of
        // Browse and Memo of Create may be left out.
        DispatchMapBuilder<A>(m)
            .readOnly(u"Count", 1, &A::GetCount)
            .readOnly(u"Application", 2, &A::GetApplication)
            .readOnly(u"TypeName", 3, &A::GetTypeName)
            .method(u"FindIndex", 4, &A::FindIndex, {u"Account"})
            .method(u"Browse", 5, &A::Browse, {u"Index"})
            .optional(1)
            .method(u"Create", 6, &A::Create, {u"Account", u"BankID", u"Memo"})
            .optional(1)
            .readOnly(u"Item", 7, &A::GetItem, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 7)
            .readOnly(u"ItemID", 8, &A::ItemID, {u"ID"});
        return m;
    }();
    return map;
}

void CBankAccounts::load()
{
    if (m_loaded)
        return;
    // Set before the read, so a call that comes back here while rows arrive does not start a
    // second one.
    m_loaded = true;
    struct Rows : DBC_BANK_ACCOUNT_QUERY {
        CBankAccounts* self = nullptr;
        void OnRow(BANK_ACCOUNTS& row) override
        {
            auto* account = new CBankAccount;
            account->FromInfo(row);
            account->m_agentId = self->m_agentId;
            // Taken before the append, so it equals the account's index: 0 for the first row, 1
            // for the second.
            account->m_position = long(self->m_accounts.size());
            self->m_accounts.push_back(account);
        }
    } rows;
    rows.self = this;
    rows.LoadForAgent(m_agentId);
}

LONG CBankAccounts::GetCount()
{
    load();
    return LONG(m_accounts.size());
}

IDispatch* CBankAccounts::GetApplication()
{
    return ApplicationDispatch();
}

// Compares whole numbers without regard to case and answers from 1, with 0 for none.
// FindByAccountNo differs in all three: it accepts a part of the number, counts from 0 and gives
// -1 for none.
LONG CBankAccounts::FindIndex(const QString& number)
{
    load();
    for (size_t k = 0; k < m_accounts.size(); ++k) {
        if (m_accounts[k]->m_accountNo.compare(number, Qt::CaseInsensitive) == 0)
            return LONG(k + 1);
    }
    return 0;
}

LONG CBankAccounts::Browse(const COleVariant& index)
{
    CSelectBankAccDialog dlg(this);
    dlg.m_nAgentID = m_agentId;
    // Converts between the script's count from 1 and the dialog's from 0. A missing index becomes
    // -1, which selects nothing; a pick at place 2 returns 3, and cancelling returns 0.
    dlg.m_nIndex = iCheckOptionalLong(index, 0) - 1;
    return dlg.DoModal() == IDOK ? dlg.m_nIndex + 1 : 0;
}

IDispatch* CBankAccounts::Create(const QString& number, LONG bankId, const COleVariant& memo)
{
    if (bankId == 0 || !CBankHash::GetBank(bankId, true))
        ThrowAutomationError(IDS_NO_SUCH_BANK);
    if (!CanChangeAgent(m_agentId))
        return nullptr;
    if (!AddItem(number, TextOrEmpty(memo), bankId, QString(), 0, 0, true))
        return nullptr;
    // AddItem appends, so the new account is the last one and its script index equals the count.
    return GetItem(GetCount());
}

IDispatch* CBankAccounts::GetItem(LONG index)
{
    load();
    if (index < 1 || index > LONG(m_accounts.size()))
        ThrowInvalidArgument();
    // Hands out the collection's own object with a reference added for the caller, so both see the
    // same state.
    return m_accounts[size_t(index - 1)]->GetIDispatch(true);
}

IDispatch* CBankAccounts::ItemID(LONG id)
{
    CBankAccount* account = FindByID(id);
    return account ? account->GetIDispatch(true) : nullptr;
}

long CBankAccounts::GetFirstID()
{
    load();
    return m_accounts.empty() ? 0 : m_accounts.front()->m_id;
}

long CBankAccounts::FindIndexByID(long id)
{
    // An id of 0 or one not found gives 0, which is also the first account's place. A caller that
    // must know whether the account exists asks FindByID.
    if (id == 0)
        return 0;
    load();
    for (size_t k = 0; k < m_accounts.size(); ++k) {
        if (m_accounts[k]->m_id == id)
            return long(k);
    }
    return 0;
}

CBankAccount* CBankAccounts::FindByID(long id)
{
    if (id == 0)
        return nullptr;
    load();
    for (CBankAccount* account : m_accounts) {
        if (account->m_id == id)
            return account;
    }
    return nullptr;
}

CBankAccount* CBankAccounts::At(long index)
{
    load();
    // The bounds check that the other index methods lean on: they test the pointer for null and do
    // not check the range themselves.
    return index >= 0 && index < long(m_accounts.size()) ? m_accounts[size_t(index)] : nullptr;
}

long CBankAccounts::GetItemImage(long index)
{
    CBankAccount* account = At(index);
    if (!account)
        return 0;
    // Being out of use outranks the currency: an inactive account in a foreign currency shows
    // image 2, an active one image 1. Currencies 0 and 1 both mean the national one and give 0.
    if (!account->IsActive())
        return 2;
    return account->m_curId != 0 && account->m_curId != 1 ? 1 : 0;
}

void CBankAccounts::SwapItems(long a, long b)
{
    // At() also loads the list. If either index is out of range, the order stays as it was.
    if (At(a) && At(b))
        std::swap(m_accounts[size_t(a)], m_accounts[size_t(b)]);
}

// Does not check the right to change the agent; the caller does that first, as Create does. The
// list is loaded before the insert, since a later read would bring the new account in a second
// time.
bool CBankAccounts::AddItem(const QString& number, const QString& memo, long bankId, const QString& tag, long accId,
                            long curId, bool active)
{
    load();
    BANK_ACCOUNTS info;
    info.AccountNo = number.left(50);
    info.Memo = memo.left(255);
    info.Tag = tag.left(50);
    info.BankID = bankId;
    info.AccID = accId;
    info.CurID = curId;
    info.Flags = active ? 0L : long(CBankAccount::InactiveFlag);
    if (!info.Insert(m_agentId))
        return false;
    auto* account = new CBankAccount;
    account->m_agentId = m_agentId;
    account->FromInfo(info);
    account->m_position = long(m_accounts.size());
    m_accounts.push_back(account);
    // The agent's own collection (when it is not this one) no longer holds every account; the
    // reference keeps this one alive should it be the agent's.
    ExternalAddRef();
    ReleaseAgentBankAccounts(m_agentId);
    ExternalRelease();
    return true;
}

bool CBankAccounts::UpdateItem(long index, const QString& numberArg, long bankId, long accId, long curId,
                               const QString& memoArg, bool active, const QString& tagArg)
{
    CBankAccount* account = At(index);
    if (!account)
        return false;
    const QString number = numberArg.left(50), memo = memoArg.left(255), tag = tagArg.left(50);
    // Changes the inactive bit alone, so other flags of the account survive the edit.
    const long flags =
        active ? account->m_flags & ~long(CBankAccount::InactiveFlag) : account->m_flags | CBankAccount::InactiveFlag;
    // With nothing changed the answer is true without a write: true means the account holds these
    // values, not that the database was touched.
    if (account->m_accountNo == numberArg && account->m_bankId == bankId && account->m_accId == accId
        && account->m_curId == curId && account->m_memo == memoArg && account->IsActive() == active
        && account->m_tag == tagArg)
        return true;
    BANK_ACCOUNTS info;
    // Starts from the full record, so the fields this method does not take are written back as
    // they were.
    account->ToInfo(info);
    info.AccountNo = number;
    info.BankID = bankId;
    info.AccID = accId;
    info.CurID = curId;
    info.Memo = memo;
    info.Flags = flags;
    info.Tag = tag;
    if (!info.Edit())
        return false;
    // The object follows after the write has succeeded, so a failed edit leaves it with the old
    // values.
    account->m_accountNo = number;
    account->m_bankId = bankId;
    account->m_accId = accId;
    account->m_curId = curId;
    account->m_memo = memo;
    account->m_flags = flags;
    account->m_tag = tag;
    return true;
}

bool CBankAccounts::DeleteItem(long index)
{
    CBankAccount* account = At(index);
    if (!account || !BANK_ACCOUNTS::Delete(account->m_id))
        return false;
    // Gives up the collection's reference and then the slot. Later accounts move down by one, so
    // indexes a caller took before the deletion must be taken again.
    account->ExternalRelease();
    m_accounts.erase(m_accounts.begin() + index);
    return true;
}

long CBankAccounts::FindByAccountNo(const QString& text, bool skipInactive)
{
    load();
    const QString wanted = text.toUpper();
    for (size_t k = 0; k < m_accounts.size(); ++k) {
        const CBankAccount* account = m_accounts[k];
        // Skipped accounts still count in the result: if account 0 is inactive and account 1
        // matches, the answer is 1. An empty text is contained in every number and so finds the
        // first account not skipped.
        if (skipInactive && !account->IsActive())
            continue;
        if (account->m_accountNo.toUpper().contains(wanted))
            return long(k);
    }
    return -1;
}
