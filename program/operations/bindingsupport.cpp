/*
 * Turns the values that scripts write to bindings into element ids, and reads an element's
 * parameters and facts for them. A value first goes through `PlainValue`; an integer is then taken
 * by `IdOfValue`, a text goes to one of the searches, and the VoidValue marker leads to
 * `SelectElementFor`. The searches and the selector return false when the caller should leave its
 * row unchanged, and set the id when they return true. The field functions turn a field's name
 * into the number the searches expect. No state is kept between calls: the parameter and fact
 * collections are made for one read and released after it.
 */
#include "program/operations/bindingsupport.h"

#include "base/foundation/datetext.h"
#include "base/foundation/optionalargs.h"
#include "base/ui/appdata.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/elementfacts.h"
#include "program/items/elementparams.h"
#include "program/items/elementpick.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/ids.h"

#include <vector>

namespace bindingsupport {

enum : UINT {
    IDS_BAD_VALUE_TYPE = 29004,
};

// Whether the agent lies below the group `root` (or is it).
bool agentUnder(long id, long root)
{
    // Climbs from the agent through its parents. With parents 7 -> 3 -> 1 and root 1, the third
    // pass returns true. The limit of 64 levels ends the climb if the stored parents form a loop.
    for (int depth = 0; id && depth < 64; ++depth) {
        if (id == root)
            return true;
        long parent = 0;
        // A parent that cannot be read counts as outside the group, so the agent is left out of
        // the results.
        if (SHORT_AGENT_INFO::DB_GetParent(id, parent) != LoadResultLoaded)
            return false;
        id = parent;
    }
    return false;
}

// The qualifier is part of the key, so one element can have separate values for separate
// qualifiers.
FullElementType valuesKey(CNode* node, long qualifier)
{
    return FullElementType{ElementType(node->GetElementType()), node->m_id, qualifier};
}

template <class F>
auto withParams(CNode* node, long qualifier, F&& read)
{
    auto* params = new CParamCollection(nullptr);
    params->m_key = valuesKey(node, qualifier);
    // `auto` keeps the result by value, so it stays valid after the collection is released on the
    // next line.
    auto value = read(*params);
    params->ExternalRelease();
    return value;
}

template <class F>
auto withFacts(CNode* node, long qualifier, const COleVariant& date, F&& read)
{
    // Facts depend on a date, so it is settled before the collection is made. An omitted date
    // becomes today.
    auto* facts = new CFacts(valuesKey(node, qualifier), FactDate(date), nullptr);
    auto value = read(*facts);
    facts->ExternalRelease();
    return value;
}

} // namespace bindingsupport

COleVariant PlainValue(const VARIANT& value)
{
    // A script variable may arrive as a reference to a whole variant, and one such level is
    // removed here.
    const VARIANT& plain = value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal ? *value.pvarVal : value;
    // The marker is recognised by its type alone, so a new variant is given that type instead of
    // copying the contents.
    if (plain.vt == kVoidValue) {
        COleVariant marker;
        marker.vt = kVoidValue;
        return marker;
    }
    COleVariant v(plain);
    // Handles a reference to a simple type: VT_BYREF | VT_I4 becomes VT_I4, which `IdOfValue` then
    // recognises.
    if (v.vt & VT_BYREF)
        v.ChangeType(VARTYPE(v.vt & ~VT_BYREF));
    return v;
}

// On false `id` is untouched, so callers may preset it. A text such as "5" is not an id and goes
// to the search.
bool IdOfValue(const COleVariant& value, long& id)
{
    if (value.vt != VT_I2 && value.vt != VT_I4)
        return false;
    id = value.vt == VT_I2 ? value.iVal : value.lVal;
    return true;
}

void ThrowBadValueType()
{
    ThrowAutomationError(bindingsupport::IDS_BAD_VALUE_TYPE);
}

// An omitted argument means 0. The values 0, 1 and 2 pass, while -1 or 3 throws.
long LikeMode(const COleVariant& like)
{
    const long mode = iCheckOptionalLong(like, 0);
    if (mode < 0 || mode > 2)
        ThrowInvalidArgument();
    return mode;
}

long OptionalRoot(const COleVariant& root)
{
    return iCheckOptionalLong(root, 0);
}

// `id` is both the starting selection and the result, and keeps its value when the user cancels.
// The dialog is reached through a hook; if none is installed, the script gets an error that names
// `member`.
bool SelectElementFor(const QString& member, long kind, long flags, long root, long& id)
{
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    if (!select)
        ThrowUnavailable(member);
    SELECTOR_PARAMS request;
    request.Flags = DWORD(flags);
    request.SelectedID = id;
    request.RootID = root;
    if (!select(request, kind))
        return false;
    id = request.SelectedID;
    return true;
}

bool FindAccountLike(const QString&, long& id, const QString& text, int field)
{
    return PickAccountLike(text, id, field);
}

bool FindAgentLike(const QString& member, long& id, const QString& text, int field, int likeMode, long root)
{
    // Empty text means "no agent": the result is true with id 0, so the caller clears its field.
    if (text.isEmpty()) {
        id = 0;
        return true;
    }
    struct Q : DBC_AGENT_QUERY {
        std::vector<long> ids;
        long root = 0;
        void OnRow(SHORT_AGENT_INFO& row) override
        {
            // The group is checked row by row, because the root is not part of this query. A root
            // of 0 lets every row through.
            if (!root || bindingsupport::agentUnder(row.ID, root))
                ids.push_back(row.ID);
        }
    } q;
    q.root = root;
    QUERY_LIKE like;
    like.Pattern = text;
    like.Short1 = short(field);
    like.Short2 = short(likeMode);
    // A failed query returns false, so it is not reported as an agent that was not found.
    if (!q.Query(like))
        return false;
    return TakeLikeFound(etAgent, q.ids, id, IDS_CORRESPONDENT_NOT_FOUND);
}

bool FindEntityLike(const QString& member, long root, const QString& text, long& id, int field, int likeMode)
{
    if (text.isEmpty()) {
        id = 0;
        return true;
    }
    struct Q : DBC_ENTITY_QUERY {
        std::vector<long> ids;
        void OnRow(SHORT_ENTITY_INFO& row) override { ids.push_back(row.ID); }
    } q;
    QUERY_LIKE like;
    like.Pattern = text;
    like.Short1 = short(field);
    like.Short2 = short(likeMode);
    // For items the root goes into the query itself, so the rows need no filter as they do for
    // agents.
    like.Long1 = root;
    if (!q.Query(like))
        return false;
    if (!q.ids.empty())
        return TakeLikeFound(etEntity, q.ids, id, 0);
    // When nothing matches, the user may pick the item by hand. Refusing or cancelling leaves the
    // caller's id as it was.
    if (AfxMessageBox(IDS_ENTITY_NOT_FOUND, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    // A separate variable starting at 0, so the dialog opens without a selection and `id` changes
    // only after a choice.
    long chosen = 0;
    if (!SelectElementFor(member, etEntity, root ? 1 : 0, root, chosen))
        return false;
    id = chosen;
    return true;
}

bool FindMiscLike(const QString& member, int field, const QString& text, long& id, long number, int likeMode)
{
    // An analytic over counterparties or items offers the elements of its folder only.
    long folder = 0;
    switch (MiscRefKind(number, &folder)) {
    case 1: return FindAgentLike(member, id, text, field, likeMode, folder);
    case 2: return FindEntityLike(member, folder, text, id, field, likeMode);
    default: break;
    }
    return PickMiscLike(text, id, number, field);
}

namespace {

// A name's position in the list is its field number, so the order of the lists below must not
// change. Case is ignored, an empty name means field 0, and an unknown name throws.
int fieldIn(std::initializer_list<QLatin1String> names, const QString& field)
{
    if (field.isEmpty())
        return 0;
    int index = 0;
    for (const QLatin1String& name : names) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return index;
        ++index;
    }
    ThrowInvalidArgument();
}

} // namespace

int NameOrTagField(const QString& field)
{
    // Gives Name 0 and Tag 1, the same numbers the misc binding passes.
    return fieldIn({QLatin1String("Name"), QLatin1String("Tag")}, field);
}

int AgentField(const QString& field)
{
    // Example: "vatno" matches the fourth name and gives 3.
    return fieldIn({QLatin1String("Name"), QLatin1String("Tag"), QLatin1String("Code"), QLatin1String("VatNo"),
                    QLatin1String("RegNo"), QLatin1String("TabNo"), QLatin1String("Phone"), QLatin1String("Address"),
                    QLatin1String("EMail"), QLatin1String("WWW"), QLatin1String("Contact"), QLatin1String("Country"),
                    QLatin1String("Passport")},
                   field);
}

int EntityField(const QString& field)
{
    // "Bar" is the last name and gives 5; "Code" is valid for agents but throws here.
    return fieldIn({QLatin1String("Name"), QLatin1String("Tag"), QLatin1String("Cat"), QLatin1String("Nom"),
                    QLatin1String("Art"), QLatin1String("Bar")},
                   field);
}

QString ElementParamString(CNode* node, long qualifier, const QString& name)
{
    // No element gives an empty result, not an error, so a script can read through an empty
    // binding.
    if (!node)
        return QString();
    return bindingsupport::withParams(node, qualifier, [&](CParamCollection& p) { return p.GetParamString(name); });
}

COleVariant ElementParamValue(CNode* node, long qualifier, const QString& name)
{
    if (!node)
        return COleVariant();
    return bindingsupport::withParams(node, qualifier, [&](CParamCollection& p) { return p.GetParamValue(name); });
}

COleDateTime FactDate(const COleVariant& date)
{
    COleDateTime value;
    if (extCheckOptionalDate(date, value))
        return value;
    COleDateTime today = COleDateTime::GetCurrentTime();
    // The time of day is cut off, so reads on the same day use the same date. A date given by the
    // script is used as it is.
    extTrimTime(today);
    return today;
}

QString ElementFactString(CNode* node, long qualifier, const QString& name, const COleVariant& date)
{
    if (!node)
        return QString();
    return bindingsupport::withFacts(node, qualifier, date, [&](CFacts& f) { return f.GetFactString(name); });
}

COleVariant ElementFactValue(CNode* node, long qualifier, const QString& name, const COleVariant& date)
{
    if (!node)
        return COleVariant();
    return bindingsupport::withFacts(node, qualifier, date, [&](CFacts& f) { return f.GetFactValue(name); });
}
