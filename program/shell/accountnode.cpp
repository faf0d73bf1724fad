// The account element: its card, label, image and script interface (IAccount).
#include "program/shell/accounthash.h"
#include "base/foundation/messages.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elementnodes.h"
#include "program/shell/ids.h"
#include "platform/ui/modal.h"

#include "base/ui/appdata.h"
#include "data/session/datasource.h"

namespace {

// {035A86F7-2FBF-11D2-95B3-0080480180F7}
constexpr GUID IID_IAccount{0x035a86f7, 0x2fbf, 0x11d2, {0x95, 0xb3, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

long databaseDefaultPlan()
{
    CIDataSource* source = extGetIDataSource();
    return source ? source->SysParams.DefaultPlan : 0;
}

} // namespace

// Type -1 marks a chart. A chart cannot go under an account or another chart, so the user is told
// and the move refused; a null node passes.
bool CAccount::CanMoveTo(CNode* moved)
{
    if (moved && moved->m_type == -1) {
        AfxMessageBox(IDS_PLAN_IN_PLAN, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

// A failed read and a top-level element both give null, so a caller cannot tell them apart.
IDispatch* CAccount::GetParent()
{
    long parent = 0;
    if (SHORT_ACCOUNT_INFO::DB_GetParent(m_id, parent) != LoadResultLoaded || parent == 0)
        return nullptr;
    return CElementRegistry::GetAccountDisp(parent);
}

bool CAccount::Delete()
{
    if (!SHORT_ACCOUNT_INFO::DB_Delete(m_id))
        return false;
    // Only a successful delete drops the cached codes; otherwise the deleted account's code would
    // still resolve to its id.
    CAccountHash::Invalidate();
    return true;
}

void CAccount::Load()
{
    LoadWith([this] {
        return LoadCard<FULL_ACCOUNT_INFO>(*this, [this](const FULL_ACCOUNT_INFO& a) {
            m_code = a.Code;
            // A stored value outside 0 to 2 is read as 0, which keeps the field in the range that
            // SetSaldoType enforces.
            m_saldoType = a.SaldoType >= 0 && a.SaldoType <= 2 ? a.SaldoType : 0;
            // The card may lack the chart; a tree row's chart then stays.
            if (a.PlanID)
                m_planId = a.PlanID;
            if (!a.PlanText.toQString().isEmpty())
                m_planCode = a.PlanText;
            // A chart is its own chart: its text is its code, or the start of its name.
            if (a.Type < 0) {
                // This must follow the plan assignments above, because for a chart it replaces
                // whatever the card gave. The 50 characters match the limit that Save puts on
                // m_planCode.
                m_planId = m_id;
                m_planCode = m_code.isEmpty() ? m_name.left(50) : m_code;
            }
        });
    });
}

// Fills a temporary row from the node's current fields and lets the row expand the pattern, so
// unsaved changes show in the text without a read from the book.
QString CAccount::GetDrawText(const QString& pattern) const
{
    SHORT_ACCOUNT_INFO row;
    row.ID = m_id;
    row.Name = m_name;
    row.Code = m_code;
    row.PlanText = m_planCode;
    row.Tag = m_tag;
    return row.GetDrawText(pattern);
}

void CAccount::UpdateLabel()
{
    // The lookup below runs only for an account, not a chart, and only when the pattern really
    // shows the chart. The text found is kept in m_planCode, so later labels need no lookup.
    const QString& pattern = ElementViewInfo(m_type == -1 ? etAccPlan : etAccount).ViewText;
    // An account read by its card alone learns its chart's text when a label asks for it.
    if (m_planCode.isEmpty() && m_type >= 0 && pattern.contains(QLatin1String("%plan")))
        if (const long plan = m_planId ? m_planId : CAccountHash::GetPlanID(m_id))
            if (const auto* chart = dynamic_cast<CAccount*>(CElementRegistry::GetAccountNode(plan));
                chart && chart != this)
                m_planCode = chart->m_planCode;
    m_label = GetDrawText(pattern);
}

int CAccount::GetImage() const
{
    // Without a data source the default chart reads as 0, so the test for a nonzero id keeps an
    // element with id 0 from being drawn as the default chart.
    if (m_id != 0 && m_id == databaseDefaultPlan())
        return 82;
    return extGetAccountImage(m_id, SHORT(m_type), m_saldoType);
}

void CAccount::AssignFrom(const CNode& node)
{
    // The base part is copied from any node; the account fields follow only when the source is an
    // account too, and otherwise keep their values.
    CNode::AssignFrom(node);
    if (const auto* from = dynamic_cast<const CAccount*>(&node)) {
        m_code = from->m_code;
        m_saldoType = from->m_saldoType;
        m_planId = from->m_planId;
        m_planCode = from->m_planCode;
    }
}

void CAccount::SetSaldoType(SHORT value)
{
    // Setting the same value returns before the Modified flag is touched. A new value must be 0, 1
    // or 2: 3 raises error 29002 and leaves the field as it was.
    if (value == m_saldoType)
        return;
    if (value < 0 || value > 2)
        ThrowAutomationError(29002);
    m_saldoType = value;
    m_flags |= Modified;
}

LONG CAccount::GetPlanID()
{
    // Answers from the code cache rather than m_planId, so it works before the card is loaded; the
    // first call may run the cache's query.
    return CAccountHash::GetPlanID(m_id);
}

IDispatch* CAccount::GetNested()
{
    CSet<long> set;
    SHORT_ACCOUNT_INFO::DB_LoadSub(m_id, set);
    std::vector<long> ids;
    // The account's own id is dropped if the set holds it, so that an account is not listed as
    // nested in itself.
    for (long id : set)
        if (id != m_id)
            ids.push_back(id);
    return ElementCollection(etAccount, ids, m_id);
}

bool CAccount::Save()
{
    // The node's fields must be filled before they are copied over the card below, or unread ones
    // would overwrite stored values with blanks.
    Load();
    // The card's own mark is the property page's: it is read and written back as stored.
    FULL_ACCOUNT_INFO card;
    card.ID = m_id;
    // The stored card is read first so that the fields not assigned below go back unchanged. An
    // element with id 0 is refused, so this updates accounts but does not create them.
    if (m_id == 0 || card.DB_Load() != LoadResultLoaded)
        return false;
    // The texts are cut in the node itself, not just in the card, so the label and later reads
    // show the same text that is stored.
    m_name.truncate(255), m_tag.truncate(50), m_memo.truncate(255), m_code.truncate(50), m_planCode.truncate(50);
    card.Name = m_name;
    card.Tag = m_tag;
    card.Memo = m_memo;
    card.Code = m_code;
    card.PlanText = m_planCode;
    card.Type = short(m_type);
    card.SaldoType = m_saldoType;
    card.PlanID = m_planId;
    if (!card.DB_Save(false))
        return false;
    UpdateLabel();
    // The windows hear of it even when the registry's object itself was saved.
    const bool cached = CElementRegistry::FindNode(etAccount, m_id) == this;
    // The registry test above is taken before this call, and the broadcast below goes out only
    // when this object is the registered one and application data exists.
    AfterScriptSave();
    if (CAppData* data = extGetAppData(); cached && data)
        data->BroadcastMessage(WM_ZEM_ELEMCHANGED, WPARAM(etAccount), LPARAM(m_id));
    return true;
}

// Mode 1 uses the chart's view pattern, 2 the account's reference pattern and 3 its view pattern,
// whatever this element's own type is; another mode raises error 29002.
QString CAccount::DrawText(SHORT mode)
{
    switch (mode) {
    case 1: return GetDrawText(ElementViewInfo(etAccPlan).ViewText);
    case 2: return GetDrawText(ElementViewInfo(etAccount).RefText);
    case 3: return GetDrawText(ElementViewInfo(etAccount).ViewText);
    default: ThrowAutomationError(29002);
    }
}

const DispatchMap& CAccount::accountMap()
{
    static const DispatchMap map = [] {
        // The map is built once and chained to the node's map, so members not listed here are
        // still found there. Callers may bind by number, so the ids 101 to 109 must stay as they
        // are.
        DispatchMap m(QStringLiteral("IAccount"), IID_IAccount, &CNode::dispatchMap());
        DispatchMapBuilder<CAccount>(m).readOnly(u"Code", 101, &CAccount::GetCode);
        DispatchMapBuilder<CNode>(m).readOnly(u"Image", 102, &CNode::ImageProp).readOnly(u"Params", 103, &CNode::ParamsProp);
        DispatchMapBuilder<CAccount>(m)
            .property(u"SaldoType", 104, &CAccount::GetSaldoType, &CAccount::SetSaldoType)
            .readOnly(u"PlanID", 105, &CAccount::GetPlanID)
            .readOnly(u"Nested", 106, &CAccount::GetNested)
            .readOnly(u"HasSub", 107, &CAccount::GetHasSub)
            .method(u"Save", 108, &CAccount::Save)
            .readOnly(u"DrawText", 109, &CAccount::DrawText, {u"Mode"});
        return m;
    }();
    return map;
}
