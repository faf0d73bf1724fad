#include "program/shell/elements.h"

#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"

namespace {

long g_loads = 0;

// Copies the head fields that every tree record shares.
template <class Info>
void copyHead(CNode& node, const Info& info)
{
    node.m_type = info.Type;
    node.m_name = info.Name;
    node.m_tag = info.Tag;
    node.m_memo = info.Memo;
    node.m_guid = info.GUID;
}

template <class Info>
int loadRecord(CNode& node, const std::function<void(const Info&)>& more = {})
{
    ++g_loads;
    Info info;
    info.ID = node.m_id;
    const int result = info.DB_Load();
    if (result == LoadResultLoaded) {
        copyHead(node, info);
        if (more)
            more(info);
    }
    return result;
}

class CFolder : public CNode {
public:
    long GetElementType() const override { return etFolder; }
};

class CAccount : public CNode {
public:
    QString m_code;
    long GetElementType() const override { return etAccount; }
    void Load() override
    {
        LoadWith([this] {
            return loadRecord<FULL_ACCOUNT_INFO>(*this, [this](const FULL_ACCOUNT_INFO& a) { m_code = a.Code; });
        });
    }
    void UpdateLabel() override { m_label = m_code.isEmpty() ? m_name : m_code + QLatin1Char(' ') + m_name; }
    bool IsSelectable() const override { return m_type >= 0; }
};

class CAgent : public CNode {
public:
    long GetElementType() const override { return etAgent; }
    void Load() override { LoadWith([this] { return loadRecord<FULL_AGENT_INFO>(*this); }); }
    bool IsSelectable() const override { return m_type != 0; }
};

class CEntity : public CNode {
public:
    long GetElementType() const override { return etEntity; }
    void Load() override { LoadWith([this] { return loadRecord<FULL_ENTITY_INFO>(*this); }); }
    bool IsSelectable() const override { return m_type != 0; }
};

class CMisc : public CNode {
public:
    long GetElementType() const override { return etMisc; }
    void Load() override { LoadWith([this] { return loadRecord<FULL_MISC_INFO>(*this); }); }
};

class CBinder : public CNode {
public:
    long GetElementType() const override { return etBinder; }
};

class CTemplate : public CNode {
public:
    long GetElementType() const override { return etTemplate; }
};

class CFavoritesFolder : public CNode {
public:
    long GetElementType() const override { return etFavorites; }
};

} // namespace

CNode* CreateElementNode(long kind)
{
    switch (kind) {
    case etFolder: return new CFolder;
    case etAccount: return new CAccount;
    case etAgent: return new CAgent;
    case etEntity: return new CEntity;
    case etMisc: return new CMisc;
    case etBinder: return new CBinder;
    case etTemplate: return new CTemplate;
    default: return new CFavoritesFolder;
    }
}

long ElementLoadCount()
{
    return g_loads;
}
