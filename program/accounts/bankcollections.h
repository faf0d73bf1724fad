#pragma once
// The collections over banks that scripts receive: every bank of the book (read on first use,
// handing out copies of the cached banks), and the bank accounts of one agent (which owns its
// account objects and hands out those objects themselves), with the operations through which the
// agent's pages and dialogs list, add, change and delete accounts.

#include "base/automation/enumlongarray.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CBankAccount;

class CEnumBanks : public CEnumLongArray {
public:
    IDispatch* GetElementDispatch(LONG id) override;
    CEnumLongArray* NewEnumerator() override { return new CEnumBanks; }
};

class CBanks : public CCmdTarget {
public:
    CBanks();
    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    IUnknown* NewEnum();
    LONG GetCount();
    QString GetTypeName() { return QStringLiteral("Banks"); }
    IDispatch* GetApplication();
    IDispatch* GetParent();
    bool GetIsEmpty();
    IDispatch* Create(const QString& code, const QString& name);
    IDispatch* CreateGUID(const QString& code, const QString& name, const QString& guid);
    bool Remove(LONG index);
    bool RemoveID(LONG id);
    IDispatch* GetItem(LONG index);
    IDispatch* ItemID(LONG id);
    IDispatch* ItemCode(const QString& code);

    const std::vector<LONG>& Ids()
    {
        load();
        return m_ids;
    }

private:
    void load();
    IDispatch* create(const QString& code, const QString& name, const ::GUID& guid);

    std::vector<LONG> m_ids;
    bool m_loaded = false;
};

class CBankAccounts : public CCmdTarget {
public:
    // The accounts of the agent, read on first use; one reference for the caller.
    explicit CBankAccounts(long agentId);
    ~CBankAccounts() override;
    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    // Members.
    LONG GetCount();
    IDispatch* GetApplication();
    QString GetTypeName() { return QStringLiteral("BankAccounts"); }
    LONG FindIndex(const QString& account);
    LONG Browse(const COleVariant& index);
    IDispatch* Create(const QString& account, LONG bankId, const COleVariant& memo);
    IDispatch* GetItem(LONG index);
    IDispatch* ItemID(LONG id);

    // For the agent's pages and dialogs; indexes count from 0.
    long GetFirstID();
    long FindIndexByID(long id);
    CBankAccount* FindByID(long id);
    CBankAccount* At(long index);
    long GetItemImage(long index);
    void SwapItems(long a, long b);
    bool AddItem(const QString& accountNo, const QString& memo, long bankId, const QString& tag, long accId, long curId,
                 bool active);
    bool UpdateItem(long index, const QString& accountNo, long bankId, long accId, long curId, const QString& memo,
                    bool active, const QString& tag);
    bool DeleteItem(long index);
    // The first account whose number contains the text, case aside; -1 when none.
    long FindByAccountNo(const QString& text, bool skipInactive);

private:
    void load();

    long m_agentId;
    bool m_loaded = false;
    std::vector<CBankAccount*> m_accounts; // one reference on each
};
