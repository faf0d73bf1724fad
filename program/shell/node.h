#pragma once
// CNode: the one automation object of a database element (folder, account, agent, entity, misc
// analytic item, binder, template, favourites), and the element object registry that keeps one
// object per (kind, id), creates it on first request, loads it from the database once, and
// releases every object when the database closes.

#include "base/foundation/elementtype.h"
#include "data/access/acl.h"
#include "data/session/conventions.h"
#include "platform/core/guid.h"
#include "platform/ui/cmdtarget.h"

#include <QString>

#include <functional>
#include <unordered_map>

class CNode : public CCmdTarget {
public:
    enum Flags : DWORD { Modified = 1, HasChildren = 2, Loaded = 4, NotFound = 8, KindSpecific = 16 };

    long m_id = 0;
    long m_type = 0;
    QString m_name;
    QString m_tag;
    QString m_label;
    QString m_memo;
    CAclCheckRights m_rights;
    CTreePath m_path;
    long m_parentId = 0;
    ::GUID m_guid = GUID_NULL;
    QString m_sysCode;
    DWORD m_flags = 0;
    // The element's parameters and the facts of one date, made on first use through the items
    // area's hooks (objecthooks.h); one reference each belongs to the element.
    CCmdTarget* m_params = nullptr;
    CCmdTarget* m_facts = nullptr;

    CNode();
    ~CNode() override;

    virtual long GetElementType() const { return -1; }
    using ChildrenMaker = std::function<IDispatch*(long kind, long id, long flags)>;
    // A new collection of the element's children; the area that makes collections installs
    // ChildrenHook() (in the context; without it: null).
    virtual IDispatch* GetChildren(long flags);
    static ChildrenMaker& ChildrenHook();
    virtual void Load() {}
    virtual void Clear();
    virtual void ReleaseFacts();
    void ReleaseParams();
    virtual QString GetLabel() const { return m_label; }
    virtual void UpdateLabel() { m_label = m_name; }
    virtual int GetImage() const { return 0; }
    virtual bool Rename(const QString& text);
    // The element's property sheet, made by the area of its kind (objecthooks.h); false when
    // there is none or the user cancelled.
    virtual bool ShowProperties();
    virtual bool CanDelete() { return false; }
    virtual bool Delete() { return false; }
    virtual bool CanMoveTo(CNode* target) { return true; }
    virtual IDispatch* GetParent() { return nullptr; }
    virtual bool IsSelectable() const { return false; }
    virtual void CopyFrom(CNode* node) {}
    virtual void OnRegistryGet() {}

    // Copies the fields of another object of the same kind (a detached copy that a script saved
    // gives its data to the registry's object); each kind adds its own.
    virtual void AssignFrom(const CNode& node);
    // The pattern with "%id", "%name" and "%tag" replaced, in this order.
    QString ExpandNamePattern(const QString& pattern) const;

    // Members that several kinds' interfaces share under DISPIDs of their own.
    SHORT ImageProp() { return SHORT(GetImage() + 1); }
    IDispatch* ParamsProp();
    // The facts of the date (today without its time when missing or not a date); the element
    // keeps those of the last date asked.
    IDispatch* FactsProp(const COleVariant& date);
    IDispatch* ApplicationProp();
    // Forgets the card and reads it again.
    void Reload();
    bool IsLoaded() const { return m_flags & Loaded; }
    bool IsMissing() const { return m_flags & NotFound; }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

protected:
    void OnFinalRelease() override;
    // The owner sub-kind of the element's parameters and facts.
    virtual long ValuesSubKind() const { return m_type; }
    // A script's setter: loads the card, then stores a different value and marks it modified.
    template <class T>
    void SetField(T& field, const T& value)
    {
        Load();
        if (!(field == value)) {
            field = value;
            m_flags |= Modified;
        }
    }
    // A script's save of the card (Save): nothing to write unless modified; else the head (type,
    // name, tag and memo, cut to their columns) and what `fill` adds go to the book, and the label
    // and the registry's object follow. False without an id or when the book refuses.
    template <class Card, class Fill>
    bool SaveCard(Fill&& fill)
    {
        if (m_id == 0)
            return false;
        if (!(m_flags & Modified))
            return true;
        m_name.truncate(255), m_tag.truncate(50), m_memo.truncate(255);
        Card card;
        card.ID = m_id;
        card.Type = short(m_type);
        card.Name = m_name, card.Tag = m_tag, card.Memo = m_memo;
        fill(card);
        if (!card.DB_Save())
            return false;
        UpdateLabel();
        AfterScriptSave();
        return true;
    }
    // After a save by a script: the modified mark goes; when the registry holds another object
    // of this id (this one is a detached copy), that one takes this one's data and the windows
    // and the work area's script hear of the change.
    void AfterScriptSave();
    // The windows and the work area's OnChanged hear that the element changed.
    void NotifyChanged() const;
    // The windows alone hear it (the caller tells the work area when it should).
    void BroadcastChanged() const;
    // Loads through the kind's record: the result of its DB_Load with its fields copied on 1.
    void LoadWith(const std::function<int()>& load);

private:
    // Automation members.
    LONG GetID() { return m_id; }
    QString GetName() { return m_name; }
    void SetName(const QString& v);
    QString GetTag() { return m_tag; }
    void SetTag(const QString& v);
    QString GetMemo();
    void SetMemo(const QString& v);
    bool GetHasChildren() { return m_flags & HasChildren; }
    SHORT GetTypeProp() { return SHORT(m_type); }
    void SetTypeProp(SHORT v);
    IDispatch* GetParentProp() { return GetParent(); }
    bool GetModified() { return m_flags & Modified; }
    void SetModified(bool v);
    QString GetGUIDText();
    // The work area's OnProperties event may take the sheet over first.
    bool ShowProps();
    IDispatch* Children(const COleVariant& flags);
    bool IsRightEnabled(LONG right);
    QString GetSysCode() { return m_sysCode; }
    // The reports of this element, and those of the kind's root.
    IDispatch* GetRepElems();
    IDispatch* GetRepElemsRoot();
    void setText(QString& field, const QString& v);
};

// One kind's cache: element id -> object, holding one reference on each.
class CHash {
public:
    using Factory = std::function<CNode*()>;
    CHash() = default;
    ~CHash() { RemoveAll(); }
    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    CNode* LookupOrCreate(long id, const Factory& make, bool load = true);
    CNode* Lookup(long id) const;
    void Release(long id);
    void RemoveAll();
    size_t GetCount() const { return m_map.size(); }
    // Every cached object, in no particular order; `visit` must not add or release any.
    template <class F>
    void ForEach(F&& visit) const
    {
        for (const auto& [id, node] : m_map)
            visit(node);
    }

private:
    std::unordered_map<long, CNode*> m_map;
};

class CElementRegistry {
public:
    static constexpr int kCaches = 8;
    // The cache index of a kind: 0-6 for themselves, 7 for favourites; -1 for other kinds.
    static int CacheIndex(long kind);
    static CHash& Cache(long kind);

    static CNode* GetNode(long id, long kind);
    static CNode* GetNodeNoLoad(long kind, long id);
    static CNode* FindNode(long kind, long id);
    static void ReleaseNode(long kind, long id);
    // Removes 0 and every id whose cached object is loaded (or is merely cached).
    static void RemoveLoadedIds(long kind, CSet<long>& ids);
    static void RemoveCachedIds(long kind, CSet<long>& ids);
    // Releases every object of every cache (the database closed).
    static void ReleaseAll();

    // The object's dispatch with a reference; null for id 0 or an element the database lacks.
    // Accounts and agents answer an empty object for id 0.
    static IDispatch* GetDisp(long kind, long id);
    static CNode* GetAccountNode(long id) { return GetNode(id, etAccount); }
    static CNode* GetAgentNode(long id) { return GetNode(id, etAgent); }
    static CNode* GetEntityNode(long id) { return GetNode(id, etEntity); }
    static CNode* GetMiscNode(long id) { return GetNode(id, etMisc); }
    static CNode* GetFolderNode(long id) { return GetNode(id, etFolder); }
    static CNode* GetBinderNode(long id) { return GetNode(id, etBinder); }
    static CNode* GetTemplateNode(long id) { return GetNode(id, etTemplate); }
    static IDispatch* GetFolderDisp(long id) { return GetDisp(etFolder, id); }
    static IDispatch* GetAccountDisp(long id) { return GetDisp(etAccount, id); }
    static IDispatch* GetAgentDisp(long id) { return GetDisp(etAgent, id); }
    static IDispatch* GetEntityDisp(long id) { return GetDisp(etEntity, id); }
    static IDispatch* GetMiscDisp(long id) { return GetDisp(etMisc, id); }
    static IDispatch* GetBinderDisp(long id) { return GetDisp(etBinder, id); }
    static IDispatch* GetTemplateDisp(long id) { return GetDisp(etTemplate, id); }
    static CNode* FindEntityNode(long id) { return id ? FindNode(etEntity, id) : nullptr; }
    static CNode* FindMiscNode(long id) { return id ? FindNode(etMisc, id) : nullptr; }
    static CNode* FindTemplateNode(long id) { return id ? FindNode(etTemplate, id) : nullptr; }
    // The agent or entity object of id when the misc analytic with this number offers agents or
    // entities; otherwise the misc item object of id.
    static CNode* GetMiscOrRefNode(long id, long number);
};

// The view commands of the element tree and their kinds and hyperlink keywords.
long ElementCommandToType(UINT command);
long ElementTypeToCommand(long type);
QString ElementCommandKeyword(UINT command);

// Caption helpers of the dialogs.
QString FormatIdMessage(long id, UINT patternId);
QString FormatElementCaption(long id, const QString& name);
QString FormatTwoIdMessage(long id1, long id2);
