#pragma once
// The collections of tree elements that scripts receive: accounts, agents, binders, entities,
// folders, misc analytic items and templates. Each is an ordered list of element ids filled by
// whoever makes it (the work area, an element's children, a search); it turns ids into the
// registry's element objects, creates new elements of its kind below its parent, searches its
// elements' texts and sorts itself in place. One class serves the seven kinds; each kind has its
// own dispatch table, because the kinds give their members different DISPIDs.

#include "base/automation/enumlongarray.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

// The enumerator of a tree-element collection: the registry's object of each id.
class CEnumElements : public CEnumLongArray {
public:
    explicit CEnumElements(long kind) : m_kind(kind) {}
    IDispatch* GetElementDispatch(LONG id) override;
    CEnumLongArray* NewEnumerator() override { return new CEnumElements(m_kind); }

private:
    long m_kind;
};

class CElementCollection : public CCmdTarget {
public:
    // A collection of ElementType `kind` (0-6) with one reference for the caller.
    CElementCollection(long kind, std::vector<LONG> ids, long parent);

    long Kind() const { return m_kind; }
    const std::vector<LONG>& Ids() const { return m_ids; }
    long ParentId() const { return m_parent; }

    const DispatchMap* GetDispatchMap() const override;

    // Binders: the list becomes the binders that hold the document (none for document 0); their
    // objects take name, tag and type from the rows. False after a reported failure.
    bool LoadForDocument(long document);

    // Members, as the dispatch tables of the kinds bind them.
    IUnknown* NewEnum();
    LONG GetCount() { return LONG(m_ids.size()); }
    IDispatch* GetItem(LONG index);
    QString GetTypeName();
    IDispatch* GetApplication();
    IDispatch* GetParent();
    bool GetIsEmpty() { return m_ids.empty(); }
    LONG Find(const COleVariant& what, const COleVariant& mode, const COleVariant& like);
    void Sort(SHORT field, const COleVariant& flags);
    IDispatch* ItemID(LONG id);
    // Creation: the accounts take a type, a code and a name, folders only a name, the other
    // kinds a type and a name.
    IDispatch* CreateAccount(SHORT type, const QString& code, const QString& name);
    IDispatch* CreateAccountGUID(SHORT type, const QString& code, const QString& name, const QString& guid);
    IDispatch* CreateFolder(const QString& name);
    IDispatch* CreateFolderGUID(const QString& name, const QString& guid);
    IDispatch* Create(SHORT type, const QString& name);
    IDispatch* CreateGUID(SHORT type, const QString& name, const QString& guid);
    IDispatch* CreateRef(const QString& name, SHORT kind, const COleVariant& root);

private:
    IDispatch* create(short type, const QString& name, const QString& guidText, bool guidRequired);
    IDispatch* createAccount(short type, const QString& code, const QString& name, const QString& guidText);
    IDispatch* createFolder(const QString& name, const QString& guidText, bool guidRequired);
    // Takes the new element's object, fills it and appends its id.
    IDispatch* adopt(long id, short type, const QString& name, const GUID& guid);

    long m_kind;
    std::vector<LONG> m_ids;
    long m_parent;
    SHORT m_sortField = 0;
    LONG m_sortFlags = 0;
};

// Installs the collections as the shell's factory of element collections and as the children of
// element objects, the global object of scripts and the project items.
void RegisterElementCollections();
