/*
 * Serves scripts with bank and bank account objects and keeps the cache of banks behind them.
 * GetBank fills the cache on a miss by having Load read a BANK_INFO, and CreateCopy hands out a
 * separate object whose setters only raise Modified. Save then checks the required fields and the
 * user's right, writes the record and refreshes the cached bank. Bank accounts are not cached
 * here: they move between object and record through FromInfo and ToInfo, and their Save drops the
 * agent's kept collection.
 */
#include "program/accounts/bank.h"
#include "program/accounts/elementobjects.h"

#include "base/foundation/utilities.h"
#include "data/reference/banks.h"
#include "data/session/bookcaches.h"
#include "platform/ui/resources.h"
#include "program/accounts/appobjects.h"
#include "program/accounts/changerights.h"
#include "program/accounts/refcache.h"
#include "program/shell/automationerrors.h"
#include "program/shell/ids.h"

// The objects' descriptions in the type information.
enum : UINT { IDS_BANK_DOC = 50253, IDS_BANK_ACCOUNT_DOC = 50254 };

namespace bank {

enum : UINT { IDS_BANK_NAME_CITY = 49287, IDS_BANK_CODE_LINE = 49288 };

constexpr GUID IID_IBank{0xb825ead5, 0x8f0b, 0x11d3, {0xa0, 0xf4, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IBankAccount{0xabd2a9c5, 0x24bb, 0x11d4, {0xa1, 0xef, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The one way CBankHash reaches the cache, so finding, adding and clearing work on the same set of
// banks.
CRefCache<CBank>& cache()
{
    return extBookState<CRefCache<CBank>>();
}

} // namespace bank

QString TextOrEmpty(const COleVariant& value)
{
    // VT_ERROR is how automation passes an optional argument that was left out.
    if (value.vt == VT_ERROR || value.vt == VT_EMPTY || value.vt == VT_NULL)
        return QString();
    // ChangeType works in place and the argument is const, so a copy is converted; a script's
    // number 12 becomes the text "12".
    COleVariant v(value);
    v.ChangeType(VT_BSTR);
    return BstrToQString(v.bstrVal);
}

// ---- CBank --------------------------------------------------------------------------------------

CBank::CBank(long id) : m_id(id)
{
    EnableAutomation();
}

const DispatchMap* CBank::GetDispatchMap() const
{
    // Built on the first call and shared by every bank object. The number after each name must
    // stay unique in the map, so a new member needs one not used below.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IBank"), bank::IID_IBank);
        m.setDocumentation(CResources::LoadString(IDS_BANK_DOC));
        using B = CBank;
        DispatchMapBuilder<B>(m)
            .readOnly(u"ID", 1, &B::GetID)
            .property(u"Name", 2, &B::GetName, &B::SetName)
            .property(u"Code", 3, &B::GetCode, &B::SetCode)
            .property(u"Modified", 4, &B::GetModified, &B::SetModified)
            .readOnly(u"TypeName", 5, &B::GetTypeName)
            .readOnly(u"Application", 6, &B::GetApplication)
            .property(u"City", 7, &B::GetCity, &B::SetCity)
            .property(u"Country", 8, &B::GetCountry, &B::SetCountry)
            .property(u"CorrAccount", 9, &B::GetCorrAccount, &B::SetCorrAccount)
            .readOnly(u"CorrBank", 10, &B::GetCorrBank)
            .property(u"CorrBankID", 11, &B::GetCorrBankID, &B::SetCorrBankID)
            .property(u"Memo", 12, &B::GetMemo, &B::SetMemo)
            .readOnly(u"GUID", 13, &B::GetGUIDText)
            .method(u"Save", 14, &B::Save);
        return m;
    }();
    return &map;
}

// Leaves m_flags alone: Load marks the bank loaded itself, and only after this has filled it.
void CBank::FromInfo(const BANK_INFO& info)
{
    m_id = info.ID;
    m_name = info.Name;
    m_memo = info.Memo;
    m_code = info.Code;
    m_city = info.City;
    m_country = info.Country;
    m_corrAccount = info.CorrAccount;
    m_corrBankId = info.CorrBankID;
    m_guid = info.GUID;
}

// Copies the record's fields but not m_flags. A script's copy therefore starts unmodified, and
// Save does not carry Modified over to the cached bank.
void CBank::CopyFrom(const CBank& other)
{
    m_id = other.m_id;
    m_name = other.m_name;
    m_memo = other.m_memo;
    m_code = other.m_code;
    m_city = other.m_city;
    m_country = other.m_country;
    m_corrAccount = other.m_corrAccount;
    m_corrBankId = other.m_corrBankId;
    m_guid = other.m_guid;
}

// On failure the object keeps its id and stays unloaded, which GetBank takes as "no such bank". A
// row with neither name nor code counts as a failure too.
void CBank::Load()
{
    if (IsLoaded())
        return;
    BANK_INFO info;
    info.ID = m_id;
    // The call completes without a row for a bank the book does not have: ID then reads 0.
    if (info.DB_Load() == LoadResultLoaded && info.ID == m_id && !(info.Name.isEmpty() && info.Code.isEmpty())) {
        FromInfo(info);
        m_flags |= Loaded;
    }
}

// Both texts go into the resource string in one arg call, so a percent sign inside the name is not
// taken for the city's place.
QString CBank::GetNameCity() const
{
    return m_city.isEmpty() ? m_name : CResources::LoadString(bank::IDS_BANK_NAME_CITY).arg(m_name, m_city);
}

QString CBank::GetTitle() const
{
    return GetNameCity() + QStringLiteral("\r\n") + CResources::LoadString(bank::IDS_BANK_CODE_LINE).arg(m_code);
}

// Only a real difference raises Modified, so assigning the same text again does not make Save
// write.
void CBank::setText(QString& field, const QString& text)
{
    if (text != field)
        field = text, m_flags |= Modified;
}

// The comparison comes first, so giving an empty name to a bank that has none is no error;
// clearing an existing name is refused and the old one stays.
void CBank::SetName(const QString& text)
{
    if (text == m_name)
        return;
    if (text.isEmpty())
        ThrowAutomationError(IDS_BANK_NAME_EMPTY);
    setText(m_name, text);
}

void CBank::SetCode(const QString& text)
{
    if (text == m_code)
        return;
    if (text.isEmpty())
        ThrowAutomationError(IDS_BANK_CODE_EMPTY);
    setText(m_code, text);
}

// Touches the one bit only: flags 0x3 (Loaded and Modified) become 0x1 when switched off.
void CBank::SetModified(bool on)
{
    m_flags = on ? m_flags | Modified : m_flags & ~unsigned(Modified);
}

IDispatch* CBank::GetApplication()
{
    return ApplicationDispatch();
}

void CBank::SetCity(const COleVariant& value)
{
    setText(m_city, TextOrEmpty(value));
}

void CBank::SetCountry(const QString& text)
{
    setText(m_country, text);
}

void CBank::SetCorrAccount(const QString& text)
{
    setText(m_corrAccount, text);
}

// Each call makes a new copy, so a change to the returned object does not reach this one; null
// when there is no correspondent bank.
IDispatch* CBank::GetCorrBank()
{
    return CBankHash::CreateCopy(m_corrBankId);
}

void CBank::SetCorrBankID(LONG id)
{
    if (id != m_corrBankId)
        m_corrBankId = id, m_flags |= Modified;
}

void CBank::SetMemo(const QString& text)
{
    setText(m_memo, text);
}

QString CBank::GetGUIDText()
{
    return Guid2String(m_guid);
}

// The required fields are checked even when nothing was modified, while the right is asked only
// when there is something to write. A refusal or a failed write returns false with Modified still
// set, so a later Save tries again.
bool CBank::Save()
{
    if (m_code.isEmpty())
        ThrowAutomationError(IDS_BANK_CODE_EMPTY);
    if (m_name.isEmpty())
        ThrowAutomationError(IDS_BANK_NAME_EMPTY);
    if (m_flags & Modified) {
        if (!CanChangeReference(kRightBanks))
            return false;
        BANK_INFO info;
        info.ID = m_id;
        info.GUID = m_guid;
        info.Code = m_code.left(32);
        info.Name = m_name;
        info.Memo = m_memo.left(255);
        info.City = m_city.left(128);
        info.Country = m_country.left(50);
        info.CorrAccount = m_corrAccount.left(50);
        info.CorrBankID = m_corrBankId;
        if (!info.DB_Save())
            return false;
        m_flags &= ~unsigned(Modified);
    }
    // Every list that shows the bank reads the cached one.
    if (CBank* cached = CBankHash::Find(m_id); cached && cached != this)
        cached->CopyFrom(*this);
    return true;
}

// ---- CBankHash ----------------------------------------------------------------------------------

CBank* CBankHash::GetBank(long id, bool load)
{
    // A cached bank is returned as it is, whatever `load` says. One that was put in empty is not
    // read here later, so the caller that asked for it must fill it.
    if (CBank* cached = bank::cache().find(id))
        return cached;
    auto* bank = new CBank(id);
    if (load) {
        bank->Load();
        if (!bank->IsLoaded()) {
            // Drops the only reference. The bank never entered the cache, so the next request
            // reads the book again.
            bank->ExternalRelease();
            return nullptr;
        }
    }
    bank::cache().put(id, bank);
    return bank;
}

CBank* CBankHash::Find(long id)
{
    return bank::cache().find(id);
}

IDispatch* CBankHash::CreateCopy(long id)
{
    if (id == 0)
        return nullptr;
    CBank* bank = GetBank(id, true);
    if (!bank)
        return nullptr;
    auto* copy = new CBank(id);
    copy->CopyFrom(*bank);
    // Passing false adds no reference: the one from construction goes to the caller.
    return copy->GetIDispatch(false);
}

bool CBankHash::RemoveKey(long id)
{
    return bank::cache().take(id);
}

void CBankHash::RemoveAll()
{
    bank::cache().clear();
}

// ---- CBankAccount -------------------------------------------------------------------------------

CBankAccount::CBankAccount()
{
    EnableAutomation();
}

const DispatchMap* CBankAccount::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IBankAccount"), bank::IID_IBankAccount);
        m.setDocumentation(CResources::LoadString(IDS_BANK_ACCOUNT_DOC));
        using A = CBankAccount;
        DispatchMapBuilder<A>(m)
            .readOnly(u"Bank", 1, &A::GetBank)
            .property(u"BankID", 2, &A::GetBankID, &A::SetBankID)
            .property(u"AccountNo", 3, &A::GetAccountNo, &A::SetAccountNo)
            .property(u"Memo", 4, &A::GetMemo, &A::SetMemo)
            .property(u"Modified", 5, &A::GetModified, &A::SetModified)
            .readOnly(u"ID", 6, &A::GetID)
            .property(u"Tag", 7, &A::GetTag, &A::SetTag)
            .property(u"AccID", 8, &A::GetAccID, &A::SetAccID)
            .method(u"Save", 9, &A::Save)
            .property(u"CurID", 10, &A::GetCurID, &A::SetCurID)
            .property(u"Active", 11, &A::GetActive, &A::SetActive);
        return m;
    }();
    return &map;
}

// m_agentId and m_position are not set here. Whoever makes the account must set the agent, since
// Save uses it for the right and for the collection to drop.
void CBankAccount::FromInfo(const BANK_ACCOUNTS& info)
{
    m_id = info.ID;
    m_bankId = info.BankID;
    m_aux = info.Aux;
    m_accId = info.AccID;
    m_curId = info.CurID;
    m_flags = info.Flags;
    m_accountNo = info.AccountNo;
    m_memo = info.Memo;
    m_tag = info.Tag;
}

// Texts are cut to the record's lengths: a memo of 300 characters goes out as its first 255.
void CBankAccount::ToInfo(BANK_ACCOUNTS& info) const
{
    info.ID = m_id;
    info.BankID = m_bankId;
    info.Aux = m_aux;
    info.AccID = m_accId;
    info.CurID = m_curId;
    info.Flags = m_flags;
    info.AccountNo = m_accountNo.left(50);
    info.Memo = m_memo.left(255);
    info.Tag = m_tag.left(50);
}

// Gives the shared cached bank, not a copy, and adds no reference; for the program's own reading,
// while scripts go through GetBank.
CBank* CBankAccount::GetCachedBank() const
{
    return m_bankId ? CBankHash::GetBank(m_bankId, true) : nullptr;
}

IDispatch* CBankAccount::GetBank()
{
    return CBankHash::CreateCopy(m_bankId);
}

void CBankAccount::SetMemo(const COleVariant& value)
{
    setText(m_memo, TextOrEmpty(value));
}

// The stored bit means the opposite of the property: flags 0x1 become 0x0 when switched on, and
// other bits are kept.
void CBankAccount::SetActive(bool on)
{
    setLong(m_flags, on ? m_flags & ~InactiveFlag : m_flags | InactiveFlag);
}

void CBankAccount::setLong(long& field, long value)
{
    if (value != field)
        field = value, m_modified = true;
}

void CBankAccount::setText(QString& field, const QString& text)
{
    if (text != field)
        field = text, m_modified = true;
}

bool CBankAccount::Save()
{
    // An unchanged account succeeds at once, without asking for the right to change the agent.
    if (!m_modified)
        return true;
    if (!CanChangeAgent(m_agentId))
        return false;
    BANK_ACCOUNTS info;
    ToInfo(info);
    if (!info.Edit())
        return false;
    // Takes the record back after the write, so the object holds what was written, cut texts
    // included.
    FromInfo(info);
    m_modified = false;
    // The agent's kept collection is read again on its next use; the reference keeps this
    // account alive should that collection hold it.
    ExternalAddRef();
    ReleaseAgentBankAccounts(m_agentId);
    ExternalRelease();
    return true;
}
