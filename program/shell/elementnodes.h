#pragma once
// The element classes of the shell's kinds: each loads its card through the data-access library,
// builds its label after the user's label patterns and answers its script interface. Setters
// change the object only (the modified mark tells); Save writes the card, and the save of a
// detached copy (a Parent) refreshes the registry's object of the same id.

#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "base/foundation/viewinfo.h"
#include "data/session/bookcaches.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "program/shell/node.h"

#include <QString>

#include <unordered_map>
#include <vector>

// Rename and delete over the kind's row record.
template <class Info>
class CTreeNode : public CNode {
public:
    bool Rename(const QString& text) override
    {
        if (!Info::DB_Rename(m_id, text))
            return false;
        m_name = text;
        UpdateLabel();
        // Other windows that show the element (the journal, other trees) name it anew.
        BroadcastChanged();
        return true;
    }
    bool Delete() override { return Info::DB_Delete(m_id); }
};

class CAccount : public CTreeNode<SHORT_ACCOUNT_INFO> {
public:
    QString m_code;
    short m_saldoType = 0;
    long m_planId = 0;
    QString m_planCode;

    long GetElementType() const override { return etAccount; }
    bool CanDelete() override { return SHORT_ACCOUNT_INFO::DB_CanDelete(m_id); }
    bool Delete() override;
    void Load() override;
    void UpdateLabel() override;
    int GetImage() const override;
    bool IsSelectable() const override { return m_type >= 0; }
    // A chart of accounts is never put into another chart (message 28118).
    bool CanMoveTo(CNode* moved) override;
    IDispatch* GetParent() override;
    void AssignFrom(const CNode& node) override;
    // The pattern with "%id", "%name", "%code", "%plan" and "%tag" replaced, in this order.
    QString GetDrawText(const QString& pattern) const;

    const DispatchMap* GetDispatchMap() const override { return &accountMap(); }

protected:
    long ValuesSubKind() const override { return m_type >= 1 && m_type <= 3 ? 0 : m_type; }

private:
    static const DispatchMap& accountMap();
    QString GetCode() { return m_code; }
    SHORT GetSaldoType() { return m_saldoType; }
    void SetSaldoType(SHORT value);
    LONG GetPlanID();
    IDispatch* GetNested();
    bool GetHasSub() { return SHORT_ACCOUNT_INFO::DB_HasSub(m_id); }
    bool Save();
    QString DrawText(SHORT mode);
};

class CAgent : public CTreeNode<SHORT_AGENT_INFO> {
public:
    QString m_code, m_regNo, m_vatNo, m_address, m_phone, m_contact, m_country, m_email, m_www, m_tabNo, m_passport;
    COleDateTime m_dateIn, m_dateOut; // valid 0 when new; null after Clear

    long GetElementType() const override { return etAgent; }
    bool CanDelete() override { return SHORT_AGENT_INFO::DB_CanDelete(m_id, true); }
    void Load() override;
    void Clear() override;
    void UpdateLabel() override;
    int GetImage() const override;
    // Groups, enterprises and departments; not employees, persons or the own company.
    bool IsSelectable() const override { return m_type < 3; }
    IDispatch* GetParent() override;
    void AssignFrom(const CNode& node) override;

    const DispatchMap* GetDispatchMap() const override { return &agentMap(); }

private:
    static const DispatchMap& agentMap();
    // Members whose objects the accounts area makes by `Make`.
    template <DISPID N, auto Make>
    IDispatch* AccountsObject();
    QString GetCode() { return m_code; }
    void SetCode(const QString& v) { SetField(m_code, v); }
    COleDateTime GetDateIn();
    void SetDateIn(const COleDateTime& v) { setDate(m_dateIn, v); }
    COleDateTime GetDateOut();
    void SetDateOut(const COleDateTime& v) { setDate(m_dateOut, v); }
    void setDate(COleDateTime& field, const COleDateTime& v);
    // The texts that read the card first.
    template <QString CAgent::*F>
    QString GetText()
    {
        Load();
        return this->*F;
    }
    template <QString CAgent::*F>
    void SetText(const QString& v)
    {
        SetField(this->*F, v);
    }
    IDispatch* GetNested();
    bool Save();
    bool CanDeleteProp() { return SHORT_AGENT_INFO::DB_CanDelete(m_id, false); }
};

class CEntity : public CTreeNode<SHORT_ENTITY_INFO> {
public:
    enum : DWORD { ParentAsked = KindSpecific };
    QString m_cat, m_nom, m_art, m_bar, m_code;
    long m_unitId = 0; // the entity's own unit
    bool m_unSelf = false; // the units are the entity's own, else its group's
    long m_accId = 0; // the entity's own account
    bool m_acSelf = false; // the account is the entity's own, else its group's

    long GetElementType() const override { return etEntity; }
    bool CanDelete() override { return SHORT_ENTITY_INFO::DB_CanDelete(m_id, true); }
    void Load() override;
    void Clear() override;
    void UpdateLabel() override;
    int GetImage() const override;
    bool IsSelectable() const override { return m_type != 0; }
    // Only a group (type 0 or 1) takes elements in (message 28025 on an item).
    bool CanMoveTo(CNode* moved) override;
    IDispatch* GetParent() override;
    void AssignFrom(const CNode& node) override;
    static bool IsAssetType(long type) { return (type >= 1006 && type <= 1013) || type == 1019; }

    // The group above, asked of the book once.
    long ParentId();
    // Groups and entities with units (an account) of their own count in their own; the others in
    // the unit (account) of the group one level up.
    long EffectiveUnitId() { return effective(m_unSelf, &CEntity::m_unitId); }
    long EffectiveAccId() { return effective(m_acSelf, &CEntity::m_accId); }

    const DispatchMap* GetDispatchMap() const override { return &entityMap(); }

private:
    static const DispatchMap& entityMap();
    long effective(bool own, long CEntity::*field);
    // Members whose objects the items area (the asset: the accounts area) makes by `Make`.
    template <DISPID N, auto Make>
    IDispatch* ItemObject();
    template <QString CEntity::*F>
    QString GetText()
    {
        return this->*F;
    }
    template <QString CEntity::*F>
    void SetText(const QString& v)
    {
        SetField(this->*F, v);
    }
    IDispatch* GetNested();
    LONG GetUnitID();
    void SetUnitID(LONG v) { setOwn(m_unitId, long(v)); }
    bool GetUnSelf() { return m_unSelf; }
    void SetUnSelf(bool v) { setOwn(m_unSelf, v); }
    bool GetAcSelf() { return m_acSelf; }
    void SetAcSelf(bool v) { setOwn(m_acSelf, v); }
    LONG GetAccID();
    void SetAccID(LONG v) { setOwn(m_accId, long(v)); }
    template <class T>
    void setOwn(T& field, T v)
    {
        if (field != v) {
            field = v;
            m_flags |= Modified;
        }
    }
    bool GetIsAsset();
    bool Save();
    bool CanDeleteProp() { return SHORT_ENTITY_INFO::DB_CanDelete(m_id, false); }
};

class CMisc : public CTreeNode<SHORT_MISC_INFO> {
public:
    long m_mscNo = 0; // the number of the analytic the element belongs to
    short m_refKind = 0; // analytic types that offer agents (1) or entities (2)
    long m_refFolder = 0;
    QString m_string[3];
    long m_long[3] = {};
    COleCurrency m_sum[3];
    COleDateTime m_date[3];

    // The parent's id is asked of the book once (m_parentId); a tree row read afresh drops it.
    enum : DWORD { ParentCached = KindSpecific };

    CMisc();
    long GetElementType() const override { return etMisc; }
    bool CanDelete() override { return SHORT_MISC_INFO::DB_CanDelete(m_id, true); }
    // Elements stay within their analytic (message 28034) and go into a type or a group, never
    // into an item (28035).
    bool CanMoveTo(CNode* moved) override;
    IDispatch* GetParent() override;
    void Load() override;
    void Clear() override;
    void UpdateLabel() override;
    int GetImage() const override;
    void AssignFrom(const CNode& node) override;

    const DispatchMap* GetDispatchMap() const override { return &miscMap(); }

protected:
    long ValuesSubKind() const override { return m_type == 0 ? 0 : m_mscNo; }

private:
    static const DispatchMap& miscMap();
    template <int I>
    QString GetString()
    {
        Load();
        return m_string[I];
    }
    template <int I>
    void SetString(const QString& v)
    {
        SetField(m_string[I], v);
    }
    template <int I>
    LONG GetLong()
    {
        Load();
        return m_long[I];
    }
    template <int I>
    void SetLong(LONG v)
    {
        SetField(m_long[I], long(v));
    }
    template <int I>
    COleCurrency GetSum()
    {
        Load();
        return m_sum[I];
    }
    template <int I>
    void SetSum(const COleCurrency& v)
    {
        setSum(m_sum[I], v);
    }
    template <int I>
    COleDateTime GetDate()
    {
        Load();
        return COleDateTime(m_date[I].GetStatus() == COleDateTime::valid ? DATE(m_date[I]) : 0.0);
    }
    template <int I>
    void SetDate(const COleDateTime& v)
    {
        setDate(m_date[I], v);
    }
    void setSum(COleCurrency& field, const COleCurrency& v);
    void setDate(COleDateTime& field, const COleDateTime& v);
    LONG GetMscNo() { return m_mscNo; }
    SHORT GetRefKind() { return m_refKind == 1 ? 3 : m_refKind == 2 ? 4 : 0; }
    LONG GetRefFolderID() { return m_refFolder; }
    IDispatch* GetNested();
    bool Save();
    bool CanDeleteProp() { return SHORT_MISC_INFO::DB_CanDelete(m_id, false); }
};

class CFolder : public CTreeNode<SHORT_FOLDER_INFO> {
public:
    long m_templateId = 0;
    long m_formId = 0;

    long GetElementType() const override { return etFolder; }
    bool CanDelete() override { return SHORT_FOLDER_INFO::DB_CanDelete(m_id); }
    void Load() override;
    void Clear() override;
    void UpdateLabel() override;
    int GetImage() const override;
    void AssignFrom(const CNode& node) override;

    const DispatchMap* GetDispatchMap() const override { return &folderMap(); }

protected:
    long ValuesSubKind() const override { return 0; }

private:
    static const DispatchMap& folderMap();
    LONG GetTemplateID();
    void SetTemplateID(LONG id);
    LONG GetFormID() { return m_formId; }
    void SetFormID(LONG id);
    bool Save();
    QString GetRawMemo() { return m_memo; }
};

class CBinder : public CNode {
public:
    long GetElementType() const override { return etBinder; }
    bool CanDelete() override { return SHORT_BINDER_INFO::DB_CanDelete(m_id); }
    bool Delete() override { return SHORT_BINDER_INFO::DB_Delete(m_id); }
    void Load() override;
    void UpdateLabel() override;
    int GetImage() const override;
    bool Rename(const QString& text) override;
    IDispatch* GetParent() override;

    const DispatchMap* GetDispatchMap() const override { return &binderMap(); }

private:
    static const DispatchMap& binderMap();
    IDispatch* GetOperations();
    bool AddOperation(LONG id);
    bool RemoveOperation(LONG id);
    bool Save();
    IDispatch* GetNested();
};

// Counts a card read (ElementLoadCount).
void CountElementLoad();

// Copies the head fields that every card shares.
template <class Info>
void CopyCardHead(CNode& node, const Info& info)
{
    node.m_type = info.Type;
    node.m_name = info.Name;
    node.m_tag = info.Tag;
    node.m_memo = info.Memo;
    node.m_guid = info.GUID;
}

// Cards read ahead in a batch (the elements of a page of operations), each taken by its
// element's next load in place of a query of its own. The reader empties it when it is done, so
// no card waits here longer than the batch.
template <class Info>
struct CardsReadAhead {
    std::unordered_map<long, Info> cards;
};
template <class Info>
std::unordered_map<long, Info>& ReadAheadCards()
{
    return extBookState<CardsReadAhead<Info>>().cards;
}

// Reads the card of the node's id (or takes the one read ahead): the load result, the head and
// `more` on success.
template <class Info, class More>
int LoadCard(CNode& node, More&& more)
{
    Info info;
    info.ID = node.m_id;
    int result = LoadResultLoaded;
    auto& ahead = ReadAheadCards<Info>();
    if (auto it = ahead.find(node.m_id); it != ahead.end()) {
        info = std::move(it->second);
        ahead.erase(it);
    } else {
        CountElementLoad();
        result = info.DB_Load();
    }
    if (result == LoadResultLoaded) {
        CopyCardHead(node, info);
        more(info);
    }
    return result;
}
template <class Info>
int LoadCard(CNode& node)
{
    return LoadCard<Info>(node, [](const Info&) {});
}

// A new collection of the kind's elements (one reference for the caller); null when the area
// that makes collections is not linked.
IDispatch* ElementCollection(long kind, const std::vector<long>& ids, long parent);

// The collection of the elements below `id` at any depth, each once, as the kind's nested query
// gives them (Nested).
template <class Query, class Row>
IDispatch* NestedCollection(long kind, long id)
{
    struct Rows : Query {
        CSet<long> ids;
        void OnRow(Row& row) override { ids.SetAt(row.ID); }
    } rows;
    rows.QueryNested(id);
    return ElementCollection(kind, std::vector<long>(rows.ids.begin(), rows.ids.end()), id);
}

// A detached copy of the element `id` (Parent): the registry's object's data when it holds one,
// else the card; a script that saves it refreshes the registry's object. One reference for the
// caller.
template <class Node>
IDispatch* DetachedCopy(long kind, long id)
{
    auto* copy = new Node;
    if (CNode* cached = CElementRegistry::FindNode(kind, id))
        copy->AssignFrom(*cached);
    else {
        copy->m_id = id;
        copy->Load();
    }
    IDispatch* disp = copy->GetIDispatch(true);
    copy->ExternalRelease();
    return disp;
}
// The user's label patterns of a kind.
const CViewInfo& ElementViewInfo(ElementType kind);
