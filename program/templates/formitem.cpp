/*
 * Keeps one shared object for each form, dialog, sheet and module of the project and offers it to
 * scripts, operations and the shell. The first look-up reads the registry into a map by id;
 * look-ups then hand out pointers that the cache owns, until an item is removed or the caches are
 * released. Script setters change only the object and mark it modified, and Save writes the row
 * and tells the application. Links between items are read on first use and then kept in step at
 * both ends. RegisterProjectItems connects all this with the work area's members, the element
 * kinds and the release of the caches.
 */
#include "program/templates/formitem.h"

#include "base/foundation/elementtype.h"
#include "base/foundation/messages.h"
#include "base/script/scriptsite.h"
#include "base/scripteditor/vbeditdoc.h"
#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "data/session/bookcaches.h"
#include "data/session/datasource.h"
#include "data/templates/templates.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formdoc.h"
#include "outside/forms/formmanager.h"
#include "base/scripteditor/vbeditmanager.h"
#include "platform/core/contexthook.h"
#include "sheets/sheetmanager.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/autonum.h"
#include "program/items/elementparams.h"
#include "program/operations/formitems.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/shell/workareamembers.h"
#include "program/templates/projectitems.h"
#include "program/shell/ids.h"
#include "program/shell/elementkinds.h"

#include <QFileInfo>

#include <algorithm>
#include <map>

namespace {

enum : UINT { IDS_FORM_ITEM_DOC = 49412 }; // the item's description in the type information

// {6F3B6F63-110E-4034-AA15-0BDAD6FA3863}: the item's dispatch interface, ours.
constexpr GUID IID_IFormItem{0x6f3b6f63, 0x110e, 0x4034, {0xaa, 0x15, 0x0b, 0xda, 0xd6, 0xfa, 0x38, 0x63}};

// The registry's widths of the texts.
constexpr qsizetype kNameWidth = 255, kShortNameWidth = 16, kTagWidth = 50;

// The cache: one object per item, holding one reference on each; `loaded` once the registry was
// read.
struct FormItemCache {
    // The map owns one reference per object. Look-ups return the pointer without adding one, so
    // code that keeps an item beyond the cache's life has to take its own.
    std::map<long, CFormItem*> items;
    bool loaded = false;

    void clear()
    {
        for (auto& [id, item] : items)
            item->ExternalRelease();
        // Emptying the map keeps the destructor from releasing the same objects again, and with
        // `loaded` off the next look-up reads the registry afresh.
        items.clear();
        loaded = false;
    }
    ~FormItemCache() { clear(); }
};

FormItemCache& cache()
{
    return extBookState<FormItemCache>();
}

const std::map<long, CFormItem*>& loadedItems()
{
    FormItemCache& c = cache();
    // Without a book there is no registry to read (and nothing to report).
    if (!c.loaded && extGetIDataSource()->IsOpen()) {
        struct Rows : DBC_FORM_QUERY {
            std::map<long, CFormItem*>* items = nullptr;
            void OnRow(const FORM_ITEM_INFO& row) override
            {
                // An object already in the map is refilled, not replaced. When a read fails
                // halfway and is repeated, the rows that did arrive keep their objects, and
                // pointers to them stay good.
                CFormItem*& item = (*items)[row.ID];
                if (!item)
                    item = new CFormItem;
                item->SetFromInfo(row);
            }
        } rows;
        rows.items = &c.items;
        // A failed read was shown; the next look-up tries again.
        c.loaded = rows.Query();
    }
    return c.items;
}

// Removes the first occurrence of the id.
void removeFirst(std::vector<long>& ids, long id)
{
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end())
        ids.erase(it);
}

} // namespace

// ---- CFormItem --------------------------------------------------------------------------------

CFormItem::PropsShower& CFormItem::ShowPropsHook()
{
    return zemHook<CFormItem, PropsShower>();
}

CFormItem::CFormItem()
{
    EnableAutomation();
}

CFormItem::~CFormItem()
{
    ReleaseParams();
}

const DispatchMap* CFormItem::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CFormItem::dispatchMap()
{
    // Built once, at the first request, and shared by all items. The numbers are the DISPIDs by
    // which callers may have bound a member, so a new member needs an unused number and the
    // existing ones have to stay.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IFormItem"), IID_IFormItem);
        m.setDocumentation(CResources::LoadString(IDS_FORM_ITEM_DOC));
        using F = CFormItem;
        DispatchMapBuilder<F>(m)
            .readOnly(u"TypeName", 1, &F::GetTypeName)
            .property(u"Name", 2, &F::GetNameMember, &F::SetName)
            .property(u"Memo", 3, &F::GetMemo, &F::SetMemo)
            .readOnly(u"ID", 4, &F::GetID)
            .property(u"AutonumID", 5, &F::GetAutonumID, &F::SetAutonumID)
            .property(u"ShortName", 6, &F::GetShortName, &F::SetShortName)
            .readOnly(u"Type", 7, &F::GetType)
            .property(u"FileName", 8, &F::GetFileName, &F::SetFileName)
            .property(u"Modified", 9, &F::GetModified, &F::SetModified)
            .property(u"FolderID", 10, &F::GetFolderID, &F::SetFolderID)
            .readOnly(u"Autonum", 11, &F::GetAutonum)
            .property(u"Tag", 12, &F::GetTag, &F::SetTag)
            .readOnly(u"Params", 13, &F::GetParams)
            .readOnly(u"Templates", 14, &F::GetTemplates)
            .method(u"Save", 15, &F::Save)
            .readOnly(u"Linked", 16, &F::GetLinked, {u"Mode"})
            .method(u"Compile", 17, &F::Compile, {u"FilePath", u"Flags"})
            .optional(1)
            .method(u"AddLink", 18, &F::AddLink, {u"Mode", u"ID"})
            .method(u"RemoveLink", 19, &F::RemoveLink, {u"Mode", u"ID"})
            .method(u"ShowProps", 20, &F::ShowProps);
        return m;
    }();
    return map;
}

// Overwrites the fields from the row, including changes not yet saved, but leaves the Modified
// flag as it was. The display text is built after name and file name are set, and the links are
// marked unread so that the next use fetches them again.
void CFormItem::SetFromInfo(const FORM_ITEM_INFO& info)
{
    m_id = info.ID;
    m_type = info.Type;
    m_name = info.Name;
    m_fileName = info.FileName;
    m_shortName = info.ShortName;
    m_memo = info.Memo;
    m_tag = info.Tag;
    m_autonumId = info.AutonumID;
    m_folderId = info.FolderID;
    m_presence = info.Attr;
    updateDisplay();
    m_flags &= ~LinksLoaded;
}

void CFormItem::updateDisplay()
{
    m_display = QStringLiteral("%1 (%2)").arg(m_name, m_fileName);
}

// Writes the new name to the registry at once, without Save. The object changes only after the
// write succeeded, so a failure leaves name and display text as they were.
bool CFormItem::Rename(const QString& name)
{
    if (!FORM_ITEM_INFO::DB_Rename(m_id, name))
        return false;
    m_name = name;
    updateDisplay();
    return true;
}

int CFormItem::GetImage() const
{
    switch (m_type) {
    case FORM_ITEM_INFO::kForm: return 8;
    case FORM_ITEM_INFO::kDialog: return 9;
    case FORM_ITEM_INFO::kSheet: return 10;
    case FORM_ITEM_INFO::kModule: return 11;
    case FORM_ITEM_INFO::kWorkareaModule: return 13;
    default: return 0;
    }
}

// A nonzero presence value is enough. Otherwise the redirected path of the file is looked up on
// disk, where it has to be a file; a folder of that name does not count.
bool CFormItem::IsAvailable() const
{
    if (m_presence != 0)
        return true;
    QString path;
    return CRedirect().GetFullName(m_fileName, path, false) && QFileInfo(path).isFile();
}

bool CFormItem::LoadLinks()
{
    if (m_flags & LinksLoaded)
        return true;
    // Both lists are emptied first, since an earlier attempt may have failed after adding some
    // links, which would then appear twice.
    m_incoming.clear();
    m_outgoing.clear();
    if (!FORM_ITEM_INFO::LoadLinks(m_id, m_incoming, m_outgoing))
        return false; // tried again at the next use
    m_flags |= LinksLoaded;
    return true;
}

// Assigning the value a field already has does not set Modified, so a script that writes back
// unchanged values causes no write in Save.
void CFormItem::setText(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    m_flags |= Modified;
}

void CFormItem::setLong(LONG& field, LONG value)
{
    if (field == value)
        return;
    field = value;
    m_flags |= Modified;
}

void CFormItem::SetName(const QString& value)
{
    setText(m_name, value);
}

void CFormItem::SetMemo(const QString& value)
{
    setText(m_memo, value);
}

void CFormItem::SetAutonumID(LONG value)
{
    setLong(m_autonumId, value);
}

void CFormItem::SetShortName(const QString& value)
{
    setText(m_shortName, value);
}

void CFormItem::SetFileName(const QString& value)
{
    setText(m_fileName, value);
}

void CFormItem::SetModified(bool value)
{
    // A script can force a write in Save by setting this to true, or make Save do nothing by
    // setting it to false; the changed fields themselves are not put back.
    m_flags = value ? m_flags | Modified : m_flags & ~Modified;
}

void CFormItem::SetFolderID(LONG value)
{
    setLong(m_folderId, value);
}

void CFormItem::SetTag(const QString& value)
{
    setText(m_tag, value);
}

IDispatch* CFormItem::GetAutonum()
{
    if (m_autonumId == 0)
        return nullptr;
    // Each call makes a new rule object and hands its creation reference to the caller; the item
    // keeps no pointer to it.
    auto* rule = new CAutonum;
    rule->m_id = m_autonumId;
    rule->Load();
    return rule->GetIDispatch(false);
}

IDispatch* CFormItem::GetParams()
{
    // Made at the first request and kept, so later calls return the same collection. The item
    // holds the creation's reference and the caller gets one of its own, hence true below. The
    // collection points back to the item until ReleaseParams cuts that tie.
    if (!m_params) {
        m_params = new CParamCollection(this);
        m_params->m_key = {etForm, m_id, m_type};
    }
    return m_params->GetIDispatch(true);
}

IDispatch* CFormItem::GetTemplates()
{
    struct Rows : DBC_TEMPLATE_QUERY {
        std::vector<long> ids;
        void OnRow(const SHORT_TEMPLATE_INFO& row) override { ids.push_back(row.ID); }
    } rows;
    rows.QueryForm(m_id); // a failure was shown; the list holds what was read
    // The factory is installed from elsewhere at start-up; as long as there is none, scripts
    // receive Nothing.
    const auto& make = extAreaHook(&CTemplateFactories::elementCollection);
    return make ? make(etTemplate, rows.ids, 0) : nullptr;
}

bool CFormItem::Save()
{
    if (!(m_flags & Modified))
        return true;
    // The texts are cut to the registry's widths only in the row. A short name of 20 characters is
    // stored as its first 16, while the object still shows all 20 until it is filled from the
    // registry again.
    FORM_ITEM_INFO info;
    info.ID = m_id;
    info.Type = m_type;
    info.Name = m_name.left(kNameWidth);
    info.FileName = m_fileName.left(kNameWidth);
    info.Memo = m_memo.left(kNameWidth);
    info.ShortName = m_shortName.left(kShortNameWidth);
    info.Tag = m_tag.left(kTagWidth);
    info.AutonumID = m_autonumId;
    info.FolderID = m_folderId;
    if (!info.DB_Save())
        return false;
    // Modified stays set: a second Save writes again.
    extGetAppData()->BroadcastMessage(WM_ZEM_ELEMCHANGED, WPARAM(etForm), LPARAM(m_id));
    return true;
}

IDispatch* CFormItem::GetLinked(bool incoming)
{
    // The result is not checked: after a failed read the collection holds the links that were
    // read, perhaps none. The ids are copied, so later link changes do not reach a collection
    // already handed out.
    LoadLinks();
    const std::vector<long>& links = incoming ? m_incoming : m_outgoing;
    auto* items = new CProjectItems(-1, std::vector<LONG>(links.begin(), links.end()));
    return items->GetIDispatch(false);
}

// The optional second argument has no effect. Modules are loaded as text and written here, the
// other kinds are left to their managers, and an item of an unknown type reports success without
// writing anything.
bool CFormItem::Compile(const QString& filePath, const COleVariant&)
{
    switch (m_type) {
    case FORM_ITEM_INFO::kModule:
    case FORM_ITEM_INFO::kWorkareaModule: {
        QString text, storage;
        bool packed = false;
        // The target is written only when the module could be loaded.
        return LoadCodeModule(m_fileName, text, packed, storage) && extSaveCompiledFile(filePath, text);
    }
    case FORM_ITEM_INFO::kDialog: return extGetDialogManager()->DialogSaveCompiled(m_fileName, filePath);
    case FORM_ITEM_INFO::kSheet: return extGetSheetManager()->SheetSaveCompiled(m_fileName, filePath);
    case FORM_ITEM_INFO::kForm: return extGetFormManager()->FormSaveCompiled(m_fileName, filePath);
    default: return true;
    }
}

void CFormItem::Open()
{
    const CAppData* app = extGetAppData();
    // With a project name set, forms and dialogs are opened by the calls that also take the item's
    // id; without one, by file name alone.
    const bool project = app && !app->m_strProjectName.isEmpty();
    // Set only for forms and dialogs. Sheets and modules leave it null and so skip the message to
    // the frame at the end.
    CDocument* designed = nullptr;
    CDocument* editor = nullptr;
    switch (m_type) {
    case FORM_ITEM_INFO::kForm:
        designed = project ? extGetFormManager()->OpenForm3(m_fileName, true, true, m_id)
                           : extGetFormManager()->OpenForm2(m_fileName, true, true);
        break;
    case FORM_ITEM_INFO::kDialog:
        designed = project ? extGetDialogManager()->OpenDialog3(m_fileName, 1, m_id)
                           : extGetDialogManager()->OpenDialog2(m_fileName, 1);
        break;
    case FORM_ITEM_INFO::kSheet: extGetSheetManager()->OpenSheetExists(m_fileName, 1); break;
    case FORM_ITEM_INFO::kModule:
        extGetScriptEditManager()->OpenEditorExists(m_fileName, editor, nullptr, nullptr, 1, nullptr);
        break;
    case FORM_ITEM_INFO::kWorkareaModule:
        // This module is opened together with the work area object; without a work area nothing
        // opens.
        if (CWorkArea* area = extGetWorkArea())
            extGetScriptEditManager()->OpenEditorExists(m_fileName, editor, area, nullptr, 1, nullptr);
        break;
    default: break;
    }
    // The designer learns which project item it shows.
    if (designed)
        if (CView* view = designed->GetFirstView())
            if (CFrameWnd* frame = view->GetParentFrame())
                frame->SendMessage(WM_DIALOG_SET_ITEM_ID, 0, LPARAM(m_id));
}

bool CFormItem::AddLink(bool incoming, LONG id)
{
    // The links are read before the new row is written. Read afterwards, they would already
    // contain the new link, and the push_back below would add it a second time.
    LoadLinks();
    if (!(incoming ? FORM_ITEM_INFO::AddLink(id, m_id) : FORM_ITEM_INFO::AddLink(m_id, id)))
        return false;
    (incoming ? m_incoming : m_outgoing).push_back(id);
    // The other item, when it has read its links, sees this one at its other end.
    if (CFormItem* other = GetFormItem(id); other && other != this && (other->m_flags & LinksLoaded)) {
        // The ends are mirrored: when item 5 adds 8 as incoming, the row runs from 8 to 5, item 5
        // gets 8 in its incoming list and item 8 gets 5 in its outgoing list. An item that has not
        // read its links is left alone, as its first read will find the row.
        std::vector<long>& theirs = incoming ? other->m_outgoing : other->m_incoming;
        if (std::find(theirs.begin(), theirs.end(), m_id) == theirs.end())
            theirs.push_back(m_id);
    }
    return true;
}

bool CFormItem::RemoveLink(bool incoming, LONG id)
{
    LoadLinks();
    if (!(incoming ? FORM_ITEM_INFO::DeleteLink(id, m_id) : FORM_ITEM_INFO::DeleteLink(m_id, id)))
        return false;
    // The lists change only after the registry has dropped the row, so a failed delete leaves both
    // items as they were.
    removeFirst(incoming ? m_incoming : m_outgoing, id);
    if (CFormItem* other = GetFormItem(id); other && other != this && (other->m_flags & LinksLoaded))
        removeFirst(incoming ? other->m_outgoing : other->m_incoming, m_id);
    return true;
}

void CFormItem::ShowProps()
{
    const PropsShower& show = ShowPropsHook();
    if (!show)
        ThrowUnavailable(QStringLiteral("ProjectItem.ShowProps"));
    show(m_id);
}

void CFormItem::ReleaseParams()
{
    if (m_params) {
        // The owner is cleared before the release, because a collection that outlives the item
        // would otherwise point to a destroyed object.
        m_params->m_owner = nullptr; // a script may keep the parameters beyond the item
        m_params->ExternalRelease();
        m_params = nullptr;
    }
}

// ---- the cache --------------------------------------------------------------------------------

CFormItem* GetFormItem(long id)
{
    // Id 0 stands for no item and is answered without causing the registry to be read.
    if (id == 0)
        return nullptr;
    const auto& items = loadedItems();
    const auto it = items.find(id);
    return it == items.end() ? nullptr : it->second;
}

QString GetFormItemName(long id)
{
    const CFormItem* item = GetFormItem(id);
    return item ? item->m_name : QString();
}

// Finds the first item whose name contains the text, whatever the letter case. All forms are tried
// before any dialog, each in order of id: for "inv", form 7 "Inventory" wins over dialog 3
// "Invoice". An empty text succeeds with id 0; when nothing matches, the user sees a message, the
// id is 0 and the result is false.
bool FindFormOrDialogByName(const QString& text, long& id)
{
    id = 0;
    if (text.isEmpty())
        return true;
    const QString wanted = text.toUpper();
    for (short type : {FORM_ITEM_INFO::kForm, FORM_ITEM_INFO::kDialog}) {
        for (const auto& [itemId, item] : loadedItems()) {
            if (item->m_type == type && item->m_name.toUpper().contains(wanted)) {
                id = itemId;
                return true;
            }
        }
    }
    AfxMessageBox(IDS_FORM_NOT_FOUND, MB_OK | MB_ICONWARNING);
    return false;
}

// Appends to the caller's list and sorts only the ids added by this call. The comparison goes by
// character code, so "Zebra" comes before "apple"; items of the same name follow each other by
// ascending id.
void CollectFormItemsByType(short type, std::vector<long>& ids)
{
    const auto& items = loadedItems();
    std::vector<long> found;
    for (const auto& [id, item] : items)
        if (item->m_type == type)
            found.push_back(id);
    // Ordinal, letter case counting; equal names keep the cache's order.
    std::stable_sort(found.begin(), found.end(),
                     [&](long a, long b) { return items.at(a)->m_name.compare(items.at(b)->m_name) < 0; });
    ids.insert(ids.end(), found.begin(), found.end());
}

void GetAllFormItemIDs(std::vector<long>& ids)
{
    for (const auto& [id, item] : loadedItems())
        ids.push_back(id);
}

// Returns the new row's id, or 0 when the registry refused it. Name and file name are cut to the
// column width before the write, so the cached object holds the same texts as the row.
long CreateFormItem(const QString& fileName, short type, const QString& name)
{
    FORM_ITEM_INFO info;
    info.Type = type;
    info.Name = name.left(kNameWidth);
    info.FileName = fileName.left(kNameWidth);
    if (!DB_Form_CreateNew(info))
        return 0;
    loadedItems(); // the registry read first holds the new row already
    // The slot is empty when the cache had been read before the row was created, and filled when
    // the read has just happened. Both cases end with one object for the id.
    CFormItem*& item = cache().items[info.ID];
    if (!item)
        item = new CFormItem;
    item->SetFromInfo(info);
    return info.ID;
}

// Leaves at most one work area module in the cache: if 4 has the type and 9 is passed, 4 becomes
// an ordinary module and 9 takes its place. With 0 or an unknown id every such item turns back
// into an ordinary module. Only the cached objects change; nothing is written to the registry
// here.
void SetWorkareaModuleType(long id)
{
    for (const auto& [itemId, item] : loadedItems()) {
        if (itemId == id && id != 0)
            item->m_type = FORM_ITEM_INFO::kWorkareaModule;
        else if (item->m_type == FORM_ITEM_INFO::kWorkareaModule)
            item->m_type = FORM_ITEM_INFO::kModule;
    }
}

// Drops the item from the cache and leaves the registry row alone. The map is used directly, so
// the call does not cause a read just to forget one entry. The object lives on while a script
// still holds a reference.
void RemoveFormItem(long id)
{
    auto& items = cache().items;
    const auto it = items.find(id);
    if (it == items.end())
        return;
    it->second->ExternalRelease();
    items.erase(it);
}

void ReleaseFormItems()
{
    cache().clear();
}

void RegisterProjectItems()
{
    // Later calls end here, so the members and the release function are not added a second time.
    if (!FirstRegistration(&RegisterProjectItems))
        return;
    // An operation takes its form's name, autonumbering and folder from the cached item.
    FormItemLookupHook() = [](long formId, CFormItemInfo& info) {
        const CFormItem* item = GetFormItem(formId);
        if (!item)
            return false;
        info.type = item->m_type;
        info.shortName = item->m_shortName;
        info.autonumId = item->m_autonumId;
        info.folderId = item->m_folderId;
        return true;
    };
    extWorkAreaMembers()
        // Workarea.ProjectItem(ID): the cached item, Nothing when unknown.
        .readOnly(u"ProjectItem", 64,
                  [](LONG id) -> IDispatch* {
                      CFormItem* item = GetFormItem(id);
                      // The added reference belongs to the script; without it, the script's
                      // release would use up the one the cache holds.
                      return item ? item->GetIDispatch(true) : nullptr;
                  },
                  {u"ID"})
        // Workarea.ProjectItems(Type): the items of type Type - 1.
        .readOnly(u"ProjectItems", 65,
                  [](SHORT type) {
                      // Scripts count the types from 1: 1 to 4 become 0 to 3, and any other number
                      // is answered with a bad argument error.
                      if (type < 1 || type > 4)
                          ThrowAutomationError(AUTO_E_BADARG);
                      return CreateProjectItems(type - 1);
                  },
                  {u"Type"});
    CElementKind& kind = extRegisterElementKind(etForm);
    kind.text = [](ELEMENT_TEXT_REQUEST& request) {
        const CFormItem* item = GetFormItem(request.ID);
        if (!item)
            return false;
        // The first text is the short name and the second the full name; for an unknown id the
        // request stays untouched.
        request.S[0] = item->m_shortName;
        request.S[1] = item->m_name;
        return true;
    };
    kind.name = [](long id, long) {
        const CFormItem* item = GetFormItem(id);
        return item ? item->m_name : QString();
    };
    // Drops the items whenever the shell has the caches released; the next look-up reads them
    // again if a book is open.
    extAreaEvents().releaseCaches.push_back(&ReleaseFormItems);
}
