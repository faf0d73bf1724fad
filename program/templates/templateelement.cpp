/*
 * Represents one operation template or group in the element registry and to scripts: its record is
 * read on demand, and changes are stored first and then carried into memory. A header is stored by
 * SaveTemplateRecord for the property sheet and by CTemplate::Save for a script's object; both
 * then refresh the cached object. A link has two ends, so adding or removing one updates this
 * object's list and, where it is already loaded, the other template's. Scripts reach the private
 * members through templateMap. RegisterTemplateElement gives the registry the function that makes
 * these objects.
 */
#include "program/templates/templateelement.h"

#include "base/foundation/optionalargs.h"
#include "base/script/codefile.h"
#include "base/script/scriptsite.h"
#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "data/templates/templates.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formmanager.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/modal.h"
#include "program/items/elementparams.h"
#include "program/operations/operation.h"
#include "program/operations/transaction.h"
#include "program/operations/windowhooks.h"
#include "program/shell/automationerrors.h"
#include "program/shell/ids.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/templates/formitem.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// {1F384C23-AB99-11D2-96B0-0080480180F7}
constexpr GUID IID_ITemplate{0x1f384c23, 0xab99, 0x11d2, {0x96, 0xb0, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// A script module read for a template is a text file; anything larger is not one.
constexpr qint64 kMaxScriptFile = 8 * 1024 * 1024;

// Without a registered hook the result is null, which the automation members pass on to the
// script.
IDispatch* collectionOf(const std::vector<long>& ids, long parent)
{
    const auto& make = extAreaHook(&CTemplateFactories::elementCollection);
    return make ? make(etTemplate, ids, parent) : nullptr;
}

void removeFirst(std::vector<long>& ids, long id)
{
    if (auto it = std::find(ids.begin(), ids.end(), id); it != ids.end())
        ids.erase(it);
}

// The other template's cached object when its links are already in memory.
CTemplate* cachedWithLinks(long id)
{
    // Find, unlike TemplateNode, does not make the object. One whose links are not loaded needs no
    // update: its own LoadLinks will later read the stored links, including the change just made.
    auto* other = dynamic_cast<CTemplate*>(CElementRegistry::FindTemplateNode(id));
    return other && (other->m_flags & CTemplate::LinksLoaded) ? other : nullptr;
}

void requireSaved(long id)
{
    // Id 0 belongs to an object that has no stored record yet, so there is no script to read or
    // write.
    if (id == 0)
        ThrowAutomationError(IDS_NEW_ELEMENT);
}

} // namespace

// Kinds 0 to 3 give the same images as CTemplate::GetImage, and the two must be changed together.
// Any other kind gives 9 here but 0 there.
int GetTemplateImage(long kind)
{
    switch (kind) {
    case 1: return 29;
    case 2: return 28;
    case 3: return 30;
    default: return 9;
    }
}

CTemplate* TemplateNode(long id)
{
    // The cast also gives null when the registry's node is not a CTemplate, so callers have to
    // test the result even for a non-zero id.
    return id ? dynamic_cast<CTemplate*>(CElementRegistry::GetTemplateNode(id)) : nullptr;
}

void NotifyTemplateChanged(long id)
{
    if (CAppData* app = extGetAppData())
        app->BroadcastMessage(WM_ZEM_ELEMCHANGED, etTemplate, id);
    if (CWorkArea* area = extGetWorkArea(); area && area->IsDatabaseOpen())
        area->FireOnChanged(etTemplate, id);
}

bool SaveTemplateRecord(FULL_TEMPLATE_INFO& record)
{
    // A refused save leaves the cached object untouched and announces nothing. After a good one
    // only an object already in the cache is updated, and its label is rebuilt last because it is
    // made from the new name.
    if (!record.DB_Save())
        return false;
    if (auto* cached = dynamic_cast<CTemplate*>(CElementRegistry::FindTemplateNode(record.ID))) {
        cached->m_name = record.Name;
        cached->m_tag = record.Tag;
        cached->m_memo = record.Memo;
        cached->m_nFormID = record.FormID;
        cached->m_strFileName = record.FileName;
        cached->UpdateLabel();
    }
    NotifyTemplateChanged(record.ID);
    return true;
}

// ---- CTemplate ----------------------------------------------------------------------------------

void CTemplate::Load()
{
    // The fields are overwritten only by a complete read; on any other result they keep their
    // values and LoadWith receives the code.
    LoadWith([this] {
        FULL_TEMPLATE_INFO info;
        info.ID = m_id;
        const LoadResult result = info.DB_Load();
        if (result == LoadResultLoaded) {
            m_type = info.Type;
            m_name = info.Name;
            m_tag = info.Tag;
            m_memo = info.Memo;
            m_nFormID = info.FormID;
            m_guid = info.GUID;
        }
        return int(result);
    });
}

void CTemplate::Clear()
{
    CNode::Clear();
    m_guid = GUID_NULL;
    m_nFormID = 0;
    DropParams();
    m_linkedFrom.clear();
    m_linkedTo.clear();
}

void CTemplate::DropParams()
{
    if (m_pParams) {
        // The back pointer is cut before the release, since the object may be gone after it.
        m_pParams->m_owner = nullptr; // a script may keep the parameters beyond the template
        m_pParams->ExternalRelease();
        m_pParams = nullptr;
    }
}

void CTemplate::UpdateLabel()
{
    CAppData* app = extGetAppData();
    if (!app) {
        m_label = m_name;
        return;
    }
    // Groups (type 0) and templates have separate name patterns in the view settings. Without the
    // application object there is no pattern, and the plain name is the label.
    const CViewInfo& view = app->GetViewInfo(etTemplate);
    m_label = ExpandNamePattern(m_type == 0 ? view.GroupText : view.ViewText);
}

int CTemplate::GetImage() const
{
    switch (m_type) {
    case 0: return 9;
    case 1: return 29;
    case 2: return 28;
    case 3: return 30;
    default: return 0;
    }
}

bool CTemplate::Rename(const QString& text)
{
    // The name in memory changes only once the database has accepted it, so a refusal leaves the
    // old label standing.
    if (!SHORT_TEMPLATE_INFO::DB_Rename(m_id, text))
        return false;
    m_name = text;
    UpdateLabel();
    NotifyTemplateChanged(m_id);
    return true;
}

bool CTemplate::CanDelete()
{
    return m_rights.IsEnabled(acl0008, false) && DB_Template_CanDelete(m_id);
}

bool CTemplate::Delete()
{
    // The right is tested first, and without it the database call does not run.
    return m_rights.IsEnabled(acl0008, true) && DB_Template_Delete(m_id);
}

IDispatch* CTemplate::GetParent()
{
    // Null stands both for a failed read and for a template at the top level, whose parent is 0.
    long parent = 0;
    if (SHORT_TEMPLATE_INFO::DB_GetParent(m_id, parent) != LoadResultLoaded || parent == 0)
        return nullptr;
    return CElementRegistry::GetTemplateDisp(parent);
}

void CTemplate::CopyFrom(CNode* source)
{
    // The source is fetched again by its id, so a null source, id 0 or an element that is not a
    // template copies nothing. The form id is taken over only when the stored text was copied.
    CTemplate* from = source ? TemplateNode(source->m_id) : nullptr;
    if (from && SHORT_TEMPLATE_INFO::CopyText(from->m_id, m_id, from->m_nFormID))
        m_nFormID = from->m_nFormID;
}

void CTemplate::AssignTemplate(const CTemplate& source)
{
    Clear();
    AssignFrom(source);
    m_guid = source.m_guid;
    m_nFormID = source.m_nFormID;
    m_strFileName = source.m_strFileName;
    // The lists were emptied above. If the flag stayed set, LoadLinks would take them for loaded
    // and the template would seem to have no links.
    m_flags &= ~DWORD(LinksLoaded);
}

// ---- links --------------------------------------------------------------------------------------

bool CTemplate::LoadLinks()
{
    // The flag is set only after a full read, so a failed one is tried again at the next call; the
    // lists are emptied first so that such a retry does not double the ids.
    if (m_flags & LinksLoaded)
        return true;
    m_linkedFrom.clear();
    m_linkedTo.clear();
    if (!SHORT_TEMPLATE_INFO::LoadLinks(m_id, m_linkedFrom, m_linkedTo))
        return false;
    m_flags |= LinksLoaded;
    return true;
}

bool CTemplate::AddLinkFrom(long id)
{
    // The lists are loaded before the link is stored. Loaded afterwards, they would already
    // contain it and push_back would add it a second time.
    LoadLinks();
    // The first id is the linking template, the second the linked one. On template 12,
    // AddLinkFrom(5) stores the pair 5, 12, adds 5 to this m_linkedFrom and, if template 5 has its
    // lists loaded, adds 12 to its m_linkedTo.
    if (!SHORT_TEMPLATE_INFO::AddLink(id, m_id))
        return false;
    m_linkedFrom.push_back(id);
    if (CTemplate* other = cachedWithLinks(id);
        other && std::find(other->m_linkedTo.begin(), other->m_linkedTo.end(), m_id) == other->m_linkedTo.end())
        other->m_linkedTo.push_back(m_id);
    return true;
}

bool CTemplate::AddLinkTo(long id)
{
    LoadLinks();
    // The opposite direction: on template 12, AddLinkTo(5) stores the pair 12, 5.
    if (!SHORT_TEMPLATE_INFO::AddLink(m_id, id))
        return false;
    m_linkedTo.push_back(id);
    if (CTemplate* other = cachedWithLinks(id);
        other && std::find(other->m_linkedFrom.begin(), other->m_linkedFrom.end(), m_id) == other->m_linkedFrom.end())
        other->m_linkedFrom.push_back(m_id);
    return true;
}

bool CTemplate::RemoveLinkFrom(long id)
{
    LoadLinks();
    if (!SHORT_TEMPLATE_INFO::DeleteLink(id, m_id))
        return false;
    removeFirst(m_linkedFrom, id);
    if (CTemplate* other = cachedWithLinks(id))
        removeFirst(other->m_linkedTo, m_id);
    return true;
}

bool CTemplate::RemoveLinkTo(long id)
{
    LoadLinks();
    if (!SHORT_TEMPLATE_INFO::DeleteLink(m_id, id))
        return false;
    removeFirst(m_linkedTo, id);
    if (CTemplate* other = cachedWithLinks(id))
        removeFirst(other->m_linkedFrom, m_id);
    return true;
}

// ---- automation members -------------------------------------------------------------------------

const DispatchMap& CTemplate::templateMap()
{
    // Built once, at the first use. The numbers are dispatch ids, which an early-bound client
    // keeps, so existing ones must not be renumbered or reused. CNode's map is passed as the base,
    // which supplies the members common to all elements.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ITemplate"), IID_ITemplate, &CNode::dispatchMap());
        using T = CTemplate;
        DispatchMapBuilder<T>(m)
            .readOnly(u"Image", 101, &T::GetImageProp)
            .readOnly(u"Params", 102, &T::GetParams)
            .property(u"FormID", 103, &T::GetFormID, &T::SetFormID)
            .readOnly(u"Nested", 104, &T::GetNested)
            .method(u"SetScript", 105, &T::SetScript, {u"Text"})
            .method(u"Save", 106, &T::Save)
            .method(u"GetScript", 107, &T::GetScript)
            .readOnly(u"Linked", 108, &T::GetLinked, {u"Mode"})
            .method(u"CreateDocument", 109, &T::CreateDocument)
            .readOnly(u"Operations", 110, &T::GetOperations)
            .method(u"AddLink", 111, &T::AddLink, {u"Mode", u"ID"})
            .method(u"RemoveLink", 112, &T::RemoveLink, {u"Mode", u"ID"})
            .method(u"SetScriptFromFile", 113, &T::SetScriptFromFile, {u"FileName"});
        return m;
    }();
    return map;
}

IDispatch* CTemplate::GetParams()
{
    // The collection is made at the first request and kept, so repeated requests give the same
    // object. The reference from new is this object's own and is given up in DropParams.
    if (!m_pParams) {
        m_pParams = new CParamCollection(this);
        m_pParams->m_key = {etTemplate, m_id, m_type};
    }
    return m_pParams->GetIDispatch(true);
}

LONG CTemplate::GetFormID()
{
    Load();
    return m_nFormID;
}

void CTemplate::SetFormID(LONG id)
{
    // The record is loaded before the change; a later first load would otherwise overwrite the new
    // form id.
    Load();
    // Setting the same id again does not mark the object modified, so Save then has nothing to
    // write.
    if (m_nFormID != id) {
        m_nFormID = id;
        m_flags |= Modified;
    }
}

IDispatch* CTemplate::GetNested()
{
    struct Rows : DBC_TEMPLATE_QUERY {
        CSet<long> ids;
        void OnRow(const SHORT_TEMPLATE_INFO& row) override
        {
            // The nodes are filled from the query's rows, which spares a separate load for each
            // nested template.
            CNode* node = CElementRegistry::GetNodeNoLoad(etTemplate, row.ID);
            node->m_type = row.Type;
            node->m_name = row.Name;
            node->m_tag = row.Tag;
            node->m_memo = row.Memo;
            if (auto* t = dynamic_cast<CTemplate*>(node))
                t->m_nFormID = row.FormID;
            // A row does not carry the whole record, for instance no GUID is copied, so the node
            // is marked as not loaded and its next Load reads the rest.
            node->m_flags &= ~DWORD(Loaded);
            node->UpdateLabel();
            ids.SetAt(row.ID);
        }
    } rows;
    rows.QueryNested(m_id); // a failure was shown; the collection holds what was read
    return collectionOf(std::vector<long>(rows.ids.begin(), rows.ids.end()), m_id);
}

void CTemplate::SetScript(const QString& text)
{
    requireSaved(m_id);
    // The right to change is tested after the unsaved check. Unlike SaveTemplateScript, this path
    // does not call OnTemplateScriptSaved, so a running script does not bring up the dialog about
    // existing operations.
    if (!m_rights.IsEnabled(acl0004, true))
        return;
    FULL_TEMPLATE_INFO record;
    record.ID = m_id;
    record.DB_SaveScript(text, false); // a failure is reported by the data layer
}

QString CTemplate::GetScript()
{
    requireSaved(m_id);
    FULL_TEMPLATE_INFO record;
    record.ID = m_id;
    QString text;
    // A failed load gives an empty string, which the calling script cannot tell from an empty
    // program.
    if (!record.DB_LoadScript(text))
        text.clear();
    return text;
}

bool CTemplate::Save()
{
    if (m_id == 0)
        return false;
    // An unchanged object counts as saved, and neither the right nor the database is consulted.
    if (!(m_flags & Modified))
        return true;
    if (!m_rights.IsEnabled(acl0004, true))
        return false;
    // The stored design flag is kept: a script's object does not carry it.
    FULL_TEMPLATE_INFO record;
    // The stored record is loaded first and only four fields are replaced, so everything else in
    // it is written back as it was. Longer texts are cut: of a 300-character name the first 255
    // are stored.
    record.ID = m_id;
    if (record.DB_Load() != LoadResultLoaded)
        return false;
    record.Name = m_name.left(255);
    record.Memo = m_memo.left(255);
    record.Tag = m_tag.left(50);
    record.FormID = m_nFormID;
    if (!record.DB_Save())
        return false;
    m_flags &= ~DWORD(Modified);
    auto* cached = dynamic_cast<CTemplate*>(CElementRegistry::FindTemplateNode(m_id));
    // When this object is itself the cached one it must not be assigned to itself: AssignTemplate
    // begins with Clear and would wipe the values before copying them.
    if (cached && cached != this) {
        cached->AssignTemplate(*this);
        NotifyTemplateChanged(m_id);
    }
    return true;
}

IDispatch* CTemplate::GetLinked(bool incoming)
{
    LoadLinks();
    // The parent is given as 0, where GetNested gives its own id, because linked templates are not
    // children of this one.
    return collectionOf(incoming ? m_linkedFrom : m_linkedTo, 0);
}

// A script changes links only with the right that shows them on the property sheet.
bool CTemplate::AddLink(bool incoming, LONG id)
{
    if (!m_rights.IsEnabled(acl0200, true))
        return false;
    return incoming ? AddLinkFrom(id) : AddLinkTo(id);
}

bool CTemplate::RemoveLink(bool incoming, LONG id)
{
    if (!m_rights.IsEnabled(acl0200, true))
        return false;
    return incoming ? RemoveLinkFrom(id) : RemoveLinkTo(id);
}

IDispatch* CTemplate::CreateDocument()
{
    Load();
    if (m_nFormID == 0) {
        // The editor that saves on OK: a sheet over an operation in memory would drop the
        // user's new document.
        const auto& edit = extOperationWindows().editNew;
        // Without the editor hook the script gets an error, not a null that would look like
        // success.
        if (!edit)
            ThrowUnavailable(QStringLiteral("Template.CreateDocument"));
        edit(0, m_id);
        return nullptr;
    }
    CFormItem* item = GetFormItem(m_nFormID);
    if (!item)
        return nullptr;
    FORM_PARAMS_INFO params;
    params.FolderID = item->m_folderId;
    params.TemplateID = m_id;
    params.FormItemID = item->m_id;
    params.ElemType = etTemplate;
    params.ElemRef = m_id;
    // A form item of type 0 opens as a form and its object is returned to the script. Type 1 runs
    // as a dialog and gives null, and any other type does nothing.
    if (item->m_type == 0) {
        return extGetFormManager()->OpenFormWithParam(item->m_fileName, params, true, false);
    }
    if (item->m_type == 1)
        extGetDialogManager()->RunDialogWithParams(item->m_fileName, params);
    return nullptr;
}

IDispatch* CTemplate::GetOperations()
{
    const auto& make = extAreaHook(&COperationFactories::elementOperations);
    return make ? make(etTemplate, m_id) : nullptr;
}

void CTemplate::SetScriptFromFile(const QString& fileName)
{
    requireSaved(m_id);
    // Only a module file that exists is read, as the script engine reads its own modules; a
    // compound name reads the module out of its project file.
    QString file, item;
    // A compound name skips the file checks, as it does not name a plain file. For a plain name, a
    // folder or a file above 8,388,608 bytes is refused, while a path that does not exist goes on
    // to LoadCodeModule, which reports it.
    if (!SplitCompoundName(fileName, file, item)) {
        QString path;
        CRedirect redirect;
        if (!redirect.GetFullName(fileName, path, true))
            return;
        const QFileInfo info(path);
        if (info.exists() && (!info.isFile() || info.size() > kMaxScriptFile))
            ThrowInvalidArgument();
    }
    QString text, storage;
    bool packed = false;
    if (!LoadCodeModule(fileName, text, packed, storage))
        return; // the reason has been shown
    // The right to change the script is tested only here, inside SetScript, after the file has
    // been read.
    SetScript(text);
}

void RegisterTemplateElement()
{
    if (!FirstRegistration(&RegisterTemplateElement))
        return;
    extRegisterArea<CTemplateFactories>().makeTemplateNode = [] { return new CTemplate; };
}
