// The folder and binder elements: cards, labels, images and script interfaces (IFolder,
// IBinder).
#include "program/shell/automationerrors.h"
#include "base/foundation/messages.h"
#include "program/shell/elementnodes.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

#include "base/ui/appdata.h"

namespace {

// The folder interface has no published identifier in our type library; ours is fixed here.
constexpr GUID IID_IFolder{0x3b8e5a71, 0x6c2d, 0x4f19, {0x8a, 0x4e, 0x21, 0x7d, 0x90, 0x5c, 0x13, 0x02}};
// {74338243-9143-11D2-968D-0080480180F7}
constexpr GUID IID_IBinder{0x74338243, 0x9143, 0x11d2, {0x96, 0x8d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

} // namespace

// ---- CFolder --------------------------------------------------------------------------------

void CFolder::Load()
{
    // The common fields are left to LoadCard; the inner function takes over only what a folder
    // adds to a node.
    LoadWith([this] {
        return LoadCard<FULL_FOLDER_INFO>(*this, [this](const FULL_FOLDER_INFO& f) {
            m_templateId = f.TemplateID;
            m_formId = f.FormID;
            m_sysCode = f.SysCode;
        });
    });
}

void CFolder::Clear()
{
    CNode::Clear();
    m_templateId = m_formId = 0;
}

void CFolder::UpdateLabel()
{
    m_label = ExpandNamePattern(ElementViewInfo(etFolder).ViewText);
}

// The template is looked at before the form: a folder with a template shows 12, one with only a
// form 38, and one with neither 7.
int CFolder::GetImage() const
{
    return m_templateId ? 12 : m_formId ? 38 : 7;
}

void CFolder::AssignFrom(const CNode& node)
{
    CNode::AssignFrom(node);
    if (const auto* from = dynamic_cast<const CFolder*>(&node)) {
        m_templateId = from->m_templateId;
        m_formId = from->m_formId;
    }
}

LONG CFolder::GetTemplateID()
{
    Load();
    return m_templateId;
}

// The card is loaded before the comparison, so the new id is measured against the stored one and a
// later first load cannot overwrite it. Setting the same id leaves Modified alone, and Save then
// has nothing to write. On a folder with form 8, setting template 5 makes the form 0 and turns
// picture 38 into 12.
void CFolder::SetTemplateID(LONG id)
{
    Load();
    if (m_templateId == id)
        return;
    m_templateId = id;
    // Zero only takes the template away and leaves the form as it is.
    if (id)
        m_formId = 0; // a folder runs a template or a form, never both
    m_flags |= Modified;
}

void CFolder::SetFormID(LONG id)
{
    if (m_formId == id)
        return;
    m_formId = id;
    // A form displaces the template in the same way, while 0 leaves the template in place.
    if (id)
        m_templateId = 0;
    m_flags |= Modified;
}

// A folder without an id cannot be saved here, and an unchanged one reports success without
// touching the database. The rights are checked only after that, so saving an unchanged folder
// succeeds even for a user who may not change it.
bool CFolder::Save()
{
    if (m_id == 0)
        return false;
    if (!(m_flags & Modified))
        return true;
    if (!m_rights.IsEnabled(acl0004, true))
        return false;
    // The members themselves are cut, not just the card's copies, so the label built below shows
    // what was stored: a name of 300 characters keeps its first 255.
    m_name.truncate(255), m_tag.truncate(50), m_memo.truncate(255);
    FULL_FOLDER_INFO card;
    card.ID = m_id;
    card.Name = m_name, card.Tag = m_tag, card.Memo = m_memo;
    card.TemplateID = m_templateId;
    card.FormID = m_formId;
    // A failed write returns before the label and the notice, and Modified stays set, so the next
    // Save tries again.
    if (!card.DB_Save())
        return false;
    UpdateLabel();
    // Scripts may hold a detached copy instead of the registry's object; the windows are told only
    // when the registry's own object was saved. The test is made before AfterScriptSave, so it
    // describes the registry as it was at the moment of saving.
    const bool cached = CElementRegistry::FindNode(etFolder, m_id) == this;
    AfterScriptSave();
    // The windows hear of it; the script that saved gets no event of its own.
    if (CAppData* data = extGetAppData(); cached && data)
        data->BroadcastMessage(WM_ZEM_ELEMCHANGED, WPARAM(etFolder), LPARAM(m_id));
    return true;
}

// Built once, on first use, on top of the map of CNode. The numbers identify the members to
// scripts, so new members need new numbers.
const DispatchMap& CFolder::folderMap()
{
    static const DispatchMap map = [] {
        using F = CFolder;
        DispatchMap m(QStringLiteral("IFolder"), IID_IFolder, &CNode::dispatchMap());
        DispatchMapBuilder<CNode>(m).readOnly(u"Image", 101, &CNode::ImageProp);
        DispatchMapBuilder<F>(m)
            .property(u"TemplateID", 102, &F::GetTemplateID, &F::SetTemplateID)
            .property(u"FormID", 103, &F::GetFormID, &F::SetFormID);
        DispatchMapBuilder<CNode>(m).readOnly(u"Params", 104, &CNode::ParamsProp);
        DispatchMapBuilder<F>(m).method(u"Save", 105, &F::Save).readOnly(u"RawMemo", 106, &F::GetRawMemo);
        DispatchMapBuilder<CNode>(m).method(u"Reload", 107, &CNode::Reload);
        return m;
    }();
    return map;
}

// ---- CBinder --------------------------------------------------------------------------------

void CBinder::Load()
{
    // A binder adds no fields to those of a node, so no function for extra fields is passed.
    LoadWith([this] { return LoadCard<FULL_BINDER_INFO>(*this); });
}

void CBinder::UpdateLabel()
{
    const CViewInfo& view = ElementViewInfo(etBinder);
    // Type 0 is a binder group and takes the group pattern; a binder of any other type takes the
    // reference pattern.
    m_label = ExpandNamePattern(m_type == 0 ? view.GroupText : view.RefText);
}

int CBinder::GetImage() const
{
    if (m_id == 0)
        return 6;
    return m_type == 0 ? 13 : m_type == 1 ? 44 : 0;
}

// The new name goes to the database at once, without waiting for Save. The object changes only
// after the database has accepted it, so a refusal leaves the old name and label.
bool CBinder::Rename(const QString& text)
{
    if (!DB_Binder_Rename(m_id, text))
        return false;
    m_name = text;
    UpdateLabel();
    return true;
}

// Binders nest: a binder filed in a group answers with that group, a top-level one with nothing.
IDispatch* CBinder::GetParent()
{
    // The parent is asked for on each call and not remembered, so a binder that has been moved
    // answers with its new group. A failed query counts as no parent.
    long parent = 0;
    if (DB_Binder_GetParent(m_id, parent) != LoadResultLoaded || parent == 0)
        return nullptr;
    return CElementRegistry::GetBinderDisp(parent);
}

// The operations collection comes from a factory that another area installs; until then the
// property raises an error naming Binder.Operations.
IDispatch* CBinder::GetOperations()
{
    const auto& make = extAreaHook(&COperationFactories::elementOperations);
    if (!make)
        ThrowUnavailable(QStringLiteral("Binder.Operations"));
    return make(etBinder, m_id);
}

// The event fires only after the database has filed the operation, so a handler can rely on
// finding it in the binder. Without a work area there is no event, but the result is still true.
bool CBinder::AddOperation(LONG id)
{
    if (!DB_Operation_ToBinder({id}, m_id))
        return false;
    if (CWorkArea* area = extGetWorkArea())
        area->FireOnToBinder(id, m_id);
    return true;
}

bool CBinder::RemoveOperation(LONG id)
{
    return DB_Operation_FromBinder({id}, m_id);
}

// The function is empty because a binder has no fields of its own to put on the card.
bool CBinder::Save()
{
    return SaveCard<FULL_BINDER_INFO>([](FULL_BINDER_INFO&) {});
}

// The query calls OnRow for each nested binder, which prepares the registry's node from the row
// and notes the id. The collection can then show labels without loading a card for every binder.
IDispatch* CBinder::GetNested()
{
    struct Rows : DBC_BINDER_QUERY {
        CSet<long> ids;
        void OnRow(const SHORT_BINDER_INFO& row) override
        {
            CNode* node = CElementRegistry::GetNodeNoLoad(etBinder, row.ID);
            // A loaded node is left alone, because it may hold changes that are not saved yet and
            // the row would overwrite them.
            if (!node->IsLoaded()) {
                node->m_type = row.Type, node->m_name = row.Name, node->m_tag = row.Tag, node->m_memo = row.Memo;
                node->UpdateLabel();
            }
            // The set keeps an id once even if its row comes twice; the collection follows the
            // order of the set, not that of the rows.
            ids.SetAt(row.ID);
        }
    } rows;
    rows.QueryNested(m_id);
    return ElementCollection(etBinder, std::vector<long>(rows.ids.begin(), rows.ids.end()), m_id);
}

// Works like the folder's map: built once, extending that of CNode, with numbers that must stay
// fixed for scripts.
const DispatchMap& CBinder::binderMap()
{
    static const DispatchMap map = [] {
        using B = CBinder;
        DispatchMap m(QStringLiteral("IBinder"), IID_IBinder, &CNode::dispatchMap());
        DispatchMapBuilder<CNode>(m).readOnly(u"Image", 101, &CNode::ImageProp);
        DispatchMapBuilder<B>(m).readOnly(u"Operations", 102, &B::GetOperations);
        DispatchMapBuilder<CNode>(m).readOnly(u"Params", 103, &CNode::ParamsProp);
        DispatchMapBuilder<B>(m)
            .method(u"AddOperation", 104, &B::AddOperation, {u"ID"})
            .method(u"RemoveOperation", 105, &B::RemoveOperation, {u"ID"})
            .method(u"Save", 106, &B::Save)
            .readOnly(u"Nested", 107, &B::GetNested);
        return m;
    }();
    return map;
}
