/*
 * Reads the open book's state definitions on first use and answers look-ups by id or by code from
 * memory. The look-ups in CStaticStateHash go through states(), which fills the per-book cache;
 * the CStateSet functions turn their null results into 0 or empty text. The script object and the
 * refusal message are built on these look-ups, while walk sets and flag checks are asked of the
 * data layer by state id. RemoveAll empties the cache, so a pointer from a look-up must not be
 * kept across it.
 */
#include "program/operations/states.h"

#include "base/ui/appdata.h"
#include "data/access/rights.h"
#include "data/access/states.h"
#include "data/session/bookcaches.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/operations/variantarray.h"

#include <map>

namespace {

// {3480B602-7A4E-42E1-AFEE-904B3A1E5791}
constexpr GUID IID_IStateSet{0x3480b602, 0x7a4e, 0x42e1, {0xaf, 0xee, 0x90, 0x4b, 0x3a, 0x1e, 0x57, 0x91}};

enum : UINT {
    IDS_STATE_NO_EDIT = 28105,
    IDS_STATE_NO_ACCOUNT = 28106,
    IDS_STATE_NO_DELETE = 28107,
    IDS_STATE_NO_AGENTS = 28108,
    IDS_STATE_NO_ROWS = 28109,
    IDS_STATE_NO_MISC = 28119,
    IDS_STATE_SET_DOC = 49497, // the object's description in the type information
    IDS_STATE_DEBIT = 49498, // the side IDS_STATE_NO_ACCOUNT names: "дебету", "кредиту"
    IDS_STATE_CREDIT = 49499,
};

// The flag tells a book that has no states from one not read yet: an empty map with loaded set is
// not queried again.
struct StateCache {
    std::map<long, CachedState> states;
    bool loaded = false;
};

StateCache& cache()
{
    return extBookState<StateCache>();
}

// Reads the states once per open book. A failed read leaves the cache empty and unloaded: the
// look-up finds nothing, and the next one reads again.
const std::map<long, CachedState>& states()
{
    StateCache& c = cache();
    if (!c.loaded) {
        c.loaded = true;
        struct Rows : DBC_STATES_QUERY {
            std::map<long, CachedState>* out = nullptr;
            void OnRow(STATE_INFO& row) override
            {
                (*out)[row.ID] = CachedState{row.ID, row.Name.toQString(), row.Code.toQString()};
            }
        } rows;
        rows.out = &c.states;
        // Rows may already be in the map when the query fails, so it is emptied rather than left
        // with part of the states.
        if (!rows.QueryAll()) {
            c.states.clear(); // reported; the next look-up reads again
            c.loaded = false;
        }
    }
    return c.states;
}

class CStateSetObject : public CCmdTarget {
public:
    CStateSetObject() { EnableAutomation(); }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    // Built on the first call and shared by all instances. The numbers 1 to 4 are the dispatch ids
    // scripts call by, so a member must keep its number.
    static const DispatchMap& dispatchMap()
    {
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IStateSet"), IID_IStateSet);
            m.setDocumentation(CResources::LoadString(IDS_STATE_SET_DOC));
            DispatchMapBuilder<CStateSetObject>(m)
                .readOnly(u"StateName", 1, &CStateSetObject::StateName, {u"Code"})
                .readOnly(u"NextStates", 2, &CStateSetObject::NextStates, {u"Code"})
                .readOnly(u"StateFlag", 3, &CStateSetObject::StateFlag, {u"Code", u"Mask"})
                .readOnly(u"IsStateExists", 4, &CStateSetObject::IsStateExists, {u"Code"});
            return m;
        }();
        return map;
    }

private:
    QString StateName(const QString& code)
    {
        const CachedState* s = CStaticStateHash::FindByCode(code);
        return s ? s->name : QString();
    }
    COleVariant NextStates(const QString& code)
    {
        std::vector<COleVariant> codes;
        // The walk set holds ids, but scripts work with codes. An id that is not in the cache
        // gives an empty text in the array.
        for (long id : CStateSet::GetWalkSet(code))
            codes.emplace_back(CStateSet::GetStateCode(id));
        return VariantArray(codes);
    }
    bool StateFlag(const QString& code, LONG mask)
    {
        const long id = CStateSet::GetStateIdByCode(code);
        // An empty or unknown code gives false whatever the mask, without asking for the flags of
        // state 0.
        return id != 0 && extIsStateFlagSet(id, DWORD(mask));
    }
    bool IsStateExists(const QString& code) { return CStateSet::GetStateIdByCode(code) != 0; }
};

} // namespace

const CachedState* CStaticStateHash::Find(long id)
{
    if (id == 0)
        return nullptr;
    const auto& all = states();
    auto it = all.find(id);
    return it == all.end() ? nullptr : &it->second;
}

const CachedState* CStaticStateHash::FindByCode(const QString& code)
{
    // A linear walk in ascending id order: if states 3 and 8 had the same code, 3 would be found.
    for (const auto& [id, state] : states())
        if (state.code == code)
            return &state;
    return nullptr;
}

void CStaticStateHash::RemoveAll()
{
    cache().states.clear();
    cache().loaded = false;
}

long CStateSet::GetStateIdByCode(const QString& code)
{
    // Without this check an empty text would match a state whose code is blank.
    if (code.isEmpty())
        return 0;
    const CachedState* s = CStaticStateHash::FindByCode(code);
    return s ? s->id : 0;
}

QString CStateSet::GetStateCode(long id)
{
    const CachedState* s = CStaticStateHash::Find(id);
    return s ? s->code : QString();
}

QString CStateSet::GetStateName(long id)
{
    const CachedState* s = CStaticStateHash::Find(id);
    return s ? s->name : QString();
}

CSet<long> CStateSet::GetWalkSet(const QString& code)
{
    CSet<long> set;
    const long id = GetStateIdByCode(code);
    if (id != 0)
        extGetWalkSet(id, set);
    return set;
}

IDispatch* CStateSet::Create()
{
    // The new object's own first reference passes to the caller, so none is added here.
    return (new CStateSetObject)->GetIDispatch(false);
}

// Takes one flag, not a mask: sfEdit | sfRows is 6, matches no case and shows nothing, as does
// sfView.
void ShowStateRefusal(unsigned long flag, long stateId)
{
    if (stateId == 0)
        return;
    UINT id = 0;
    switch (flag) {
    case sfEdit: id = IDS_STATE_NO_EDIT; break;
    case sfRows: id = IDS_STATE_NO_ROWS; break;
    case sfDelete: id = IDS_STATE_NO_DELETE; break;
    case sfDebit:
    case sfCredit: id = IDS_STATE_NO_ACCOUNT; break;
    case sfAgents: id = IDS_STATE_NO_AGENTS; break;
    case sfMisc: id = IDS_STATE_NO_MISC; break;
    default: return;
    }
    // Each arg() fills the lowest-numbered marker left, so the order of the calls matters: user
    // name, then the side for sfDebit and sfCredit, then the state name. The state name thus lands
    // in the third marker for flag 16 and in the second for flag 2.
    QString text = CResources::LoadString(id).arg(extGetUserName());
    if (flag == sfDebit || flag == sfCredit)
        text = text.arg(CResources::LoadString(flag == sfDebit ? IDS_STATE_DEBIT : IDS_STATE_CREDIT));
    AfxMessageBox(text.arg(CStateSet::GetStateName(stateId)), MB_OK);
}
