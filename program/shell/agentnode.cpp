// The agent (counterparty) element: its card, label, image and script interface (IAgent).
#include "program/shell/automationerrors.h"
#include "program/shell/elementnodes.h"
#include "program/shell/objecthooks.h"

#include "base/ui/appdata.h"

namespace {

// {7F4B98F2-3165-11D2-95B8-0080480180F7}
constexpr GUID IID_IAgent{0x7f4b98f2, 0x3165, 0x11d2, {0x95, 0xb8, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// Keeps a missing date apart from date 0: VT_EMPTY and VT_NULL both become a date with status
// null, which cardValue, dateValue and setDate test later. Anything else goes through the
// COleDateTime conversion.
COleDateTime cardDate(const COleVariant& value)
{
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        COleDateTime none;
        none.SetStatus(COleDateTime::null);
        return none;
    }
    return COleDateTime(value);
}

// The reverse of cardDate for saving: a date that is not valid goes out as an empty variant, so an
// absent date is not stored as a real day.
COleVariant cardValue(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid ? COleVariant(date) : COleVariant();
}

// A date the card lacks reads as date 0, as the agent binding reads it: a script's date
// functions refuse the Null that a null date would hand over.
COleDateTime dateValue(const COleDateTime& date)
{
    // Date 0.0 is 30 December 1899. Only the returned copy is changed; the member keeps its null
    // status, so a later Save still writes an empty date.
    return COleDateTime(date.GetStatus() == COleDateTime::valid ? DATE(date) : 0.0);
}

} // namespace

// Gives LoadWith the loader that copies the database card into the members. The date getters,
// setDate and Save call Load before they touch a field, so none of them works on a card that was
// never asked for.
void CAgent::Load()
{
    LoadWith([this] {
        return LoadCard<FULL_AGENT_INFO>(*this, [this](const FULL_AGENT_INFO& a) {
            m_code = a.Code, m_vatNo = a.VatNo, m_regNo = a.RegNo, m_tabNo = a.TabNo;
            m_address = a.Address, m_phone = a.Phone, m_contact = a.Contact, m_country = a.Country;
            m_email = a.EMail, m_www = a.WWW, m_passport = a.Passport;
            // The dates arrive as variants and may be NULL, so they pass through cardDate instead
            // of being assigned directly like the texts.
            m_dateIn = cardDate(a.DateIn);
            m_dateOut = cardDate(a.DateOut);
        });
    });
}

// Clears the common part first, then the agent's own fields. A field added to the card has to be
// added here and in Load, AssignFrom and Save as well, or it keeps a stale value or is lost.
void CAgent::Clear()
{
    CNode::Clear();
    for (QString* text : {&m_code, &m_regNo, &m_vatNo, &m_address, &m_phone, &m_contact, &m_country, &m_email, &m_www,
                          &m_tabNo, &m_passport})
        text->clear();
    // The dates are reset by status, not by number: cardValue looks at the status and then writes
    // an empty value.
    m_dateIn.SetStatus(COleDateTime::null);
    m_dateOut.SetStatus(COleDateTime::null);
}

// Type 0 takes the group pattern of the agent view, other types the reference pattern.
// ExpandNamePattern runs first, and the %code left in its result is then replaced by the agent's
// code.
void CAgent::UpdateLabel()
{
    const CViewInfo& view = ElementViewInfo(etAgent);
    m_label = ExpandNamePattern(m_type == 0 ? view.GroupText : view.RefText);
    m_label.replace(QStringLiteral("%code"), m_code);
}

int CAgent::GetImage() const
{
    return extGetAgentImage(m_id, SHORT(m_type));
}

// Asks the database for the parent id. A failed lookup and a parent id of 0 both give the script
// Nothing.
IDispatch* CAgent::GetParent()
{
    long parent = 0;
    if (SHORT_AGENT_INFO::DB_GetParent(m_id, parent) != LoadResultLoaded || parent == 0)
        return nullptr;
    return DetachedCopy<CAgent>(etAgent, parent);
}

void CAgent::AssignFrom(const CNode& node)
{
    CNode::AssignFrom(node);
    // The cast lets a node of another kind be assigned too: then only the common part is copied
    // and the card fields here stay as they are.
    if (const auto* from = dynamic_cast<const CAgent*>(&node)) {
        m_code = from->m_code, m_regNo = from->m_regNo, m_vatNo = from->m_vatNo, m_tabNo = from->m_tabNo;
        m_address = from->m_address, m_phone = from->m_phone, m_contact = from->m_contact;
        m_country = from->m_country, m_email = from->m_email, m_www = from->m_www, m_passport = from->m_passport;
        m_dateIn = from->m_dateIn, m_dateOut = from->m_dateOut;
    }
}

// Make points to the factory hook and N is the member's own dispatch id, needed only for the error
// text: 104 yields "Agent.BankAccounts". N must equal the id given in agentMap, because the result
// of find is used without a test.
template <DISPID N, auto Make>
IDispatch* CAgent::AccountsObject()
{
    if (const auto make = extAreaHook(Make))
        return make(this);
    ThrowUnavailable(QStringLiteral("Agent.") + agentMap().find(N)->name);
}

COleDateTime CAgent::GetDateIn()
{
    Load();
    return dateValue(m_dateIn);
}

COleDateTime CAgent::GetDateOut()
{
    Load();
    return dateValue(m_dateOut);
}

// Shared by both date setters. Loading first matters twice: the comparison needs the stored date,
// and a load after the assignment could overwrite it. Modified is set only when the date was
// missing or differs.
void CAgent::setDate(COleDateTime& field, const COleDateTime& v)
{
    Load();
    if (field.GetStatus() == COleDateTime::null || !(field == v)) {
        // Only the number of v is taken, not its status.
        field = COleDateTime(DATE(v));
        m_flags |= Modified;
    }
}

IDispatch* CAgent::GetNested()
{
    return NestedCollection<DBC_AGENT_QUERY, SHORT_AGENT_INFO>(etAgent, m_id);
}

// The saving function writes all card fields, not just the changed ones, so the card must be
// loaded first; otherwise texts the script never touched would go out empty.
bool CAgent::Save()
{
    Load();
    return SaveCard<FULL_AGENT_INFO>([this](FULL_AGENT_INFO& card) {
        // Cuts the members themselves, so after Save a script reads the shortened text: a Code of
        // 60 characters becomes 50, one of 20 stays as it is. The first entry names std::pair,
        // which fixes the type of the braced entries after it.
        for (auto [field, width] : {std::pair{&m_code, 50},
                                    {&m_address, 255},
                                    {&m_phone, 50},
                                    {&m_vatNo, 50},
                                    {&m_regNo, 50},
                                    {&m_tabNo, 50},
                                    {&m_passport, 255},
                                    {&m_email, 255},
                                    {&m_www, 255},
                                    {&m_contact, 255},
                                    {&m_country, 50}})
            field->truncate(width);
        card.Code = m_code, card.Address = m_address, card.Phone = m_phone, card.VatNo = m_vatNo;
        card.RegNo = m_regNo, card.TabNo = m_tabNo, card.Passport = m_passport, card.EMail = m_email;
        card.WWW = m_www, card.Contact = m_contact, card.Country = m_country;
        card.DateIn = cardValue(m_dateIn);
        card.DateOut = cardValue(m_dateOut);
        card.GUID = m_guid;
    });
}

// Built once, on first use, on top of the map of CNode. The ids are written out because clients
// that bind early store the number, not the name.
const DispatchMap& CAgent::agentMap()
{
    static const DispatchMap map = [] {
        using A = CAgent;
        DispatchMap m(QStringLiteral("IAgent"), IID_IAgent, &CNode::dispatchMap());
        DispatchMapBuilder<CNode>(m).readOnly(u"Image", 101, &CNode::ImageProp).readOnly(u"Params", 102, &CNode::ParamsProp);
        DispatchMapBuilder<A>(m)
            .property(u"Code", 103, &A::GetCode, &A::SetCode)
            .readOnly(u"BankAccounts", 104, &A::AccountsObject<104, &CAccountFactories::agentBankAccounts>)
            .property(u"DateIn", 105, &A::GetDateIn, &A::SetDateIn)
            .property(u"DateOut", 106, &A::GetDateOut, &A::SetDateOut)
            .property(u"VatNo", 107, &A::GetText<&A::m_vatNo>, &A::SetText<&A::m_vatNo>)
            .property(u"RegNo", 108, &A::GetText<&A::m_regNo>, &A::SetText<&A::m_regNo>)
            .property(u"Phone", 109, &A::GetText<&A::m_phone>, &A::SetText<&A::m_phone>)
            .property(u"Address", 110, &A::GetText<&A::m_address>, &A::SetText<&A::m_address>)
            .property(u"EMail", 111, &A::GetText<&A::m_email>, &A::SetText<&A::m_email>)
            .property(u"WWW", 112, &A::GetText<&A::m_www>, &A::SetText<&A::m_www>)
            .property(u"Contact", 113, &A::GetText<&A::m_contact>, &A::SetText<&A::m_contact>)
            .property(u"Country", 114, &A::GetText<&A::m_country>, &A::SetText<&A::m_country>)
            .property(u"TabNo", 115, &A::GetText<&A::m_tabNo>, &A::SetText<&A::m_tabNo>)
            .property(u"Passport", 116, &A::GetText<&A::m_passport>, &A::SetText<&A::m_passport>)
            .readOnly(u"Nested", 117, &A::GetNested)
            .method(u"Save", 118, &A::Save);
        // Members implemented in CNode need a builder of that class, so the builders alternate
        // over the same map. The optional count belongs to the member before it: Facts can be read
        // with or without Date.
        DispatchMapBuilder<CNode>(m)
            .readOnly(u"Facts", 119, &CNode::FactsProp, {u"Date"})
            .optional(1)
            .method(u"Reload", 120, &CNode::Reload)
            .readOnly(u"Application", 121, &CNode::ApplicationProp);
        DispatchMapBuilder<A>(m).readOnly(u"CanDelete", 122, &A::CanDeleteProp);
        return m;
    }();
    return map;
}
