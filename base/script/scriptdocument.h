#pragma once
// CScriptDocument: the document base of every scripted document (work area, user dialog, sheet)
// and of the module runs. It owns one VBScript engine and is its site: it names the items the
// script sees (its own top-level object and the application's global object), runs script text
// with its '#include modules, evaluates expressions, calls script procedures, fires its events
// to the script and hands script errors to the error reporter.

#include "base/foundation/messages.h"
#include "base/script/scripterror.h"
#include "base/script/scriptsite.h"
#include "platform/com/comptr.h"
#include "platform/core/olevariant.h"
#include "platform/script/activescript.h"
#include "platform/storage/storage.h"
#include "platform/ui/docview.h"

#include <QStringList>

#include <memory>

class QComboBox;
#include <vector>

class CScriptDocument : public CDocument {
public:
    enum GuidType { guidDispatch = 0, guidClass = 1, guidEvents = 2 };

    CScriptDocument();
    ~CScriptDocument() override;

    // ---- the engine ----
    // Creates the engine with the top-level item (visible, source of events) and the global item.
    HRESULT CreateEngine();
    // An engine with the global item only (module runs).
    HRESULT CreateNoNameScriptInterfaces();
    // Attaches the script debugger to the engine when the debugging option is on and the editor
    // installed one (S_OK); S_FALSE when the script runs without it.
    HRESULT CreateDebugDocHelper();
    // The engine's debugger, or null.
    CScriptDebugSession* DebugSession() const { return m_debug.get(); }
    void ReleaseEngine();
    // Runs a program: its includes first, then the text; then connects the events.
    HRESULT RunScript(const QString& text, const QString& contextName);
    // Executes a statement in the running engine.
    HRESULT CalcExpression(const QString& text, const QString& contextName = QString());
    // Evaluates an expression; an empty one gives 0 and leaves `value` as it is.
    HRESULT CalcFormula(const QString& expression, COleVariant& value, const QString& contextName = QString());
    // Adds code to the running engine.
    HRESULT AddScriptFragment(const QString& text);
    // Calls a procedure of the script; args in automation order (the last first). Failures are
    // reported by the site or ignored, as for an event.
    void InvokeMethod(const QString& name, VARIANT* args, int count);
    // The same with its status and the procedure's result (may be null). Item name empty: the
    // global namespace.
    HRESULT CallScript(const QString& name, VARIANT* args, int count, VARIANT* result);
    CFrameWnd* GetParentFrame() const;
    bool HasEngine() const { return m_engine; }

    // ---- overridables ----
    virtual QString GetTopLevelName() { return QString(); }
    // Whether the program reaches the top-level item's members and sub-items by their names
    // alone (a user dialog's "Unload vbOk", "txtSum.Text").
    virtual bool TopLevelMembersAreGlobal() const { return false; }
    virtual BOOL GetSubItemTypeInfo(const QString& name, DWORD mask, IUnknown** unknown, ITypeInfo** typeInfo);
    // Loads a module by name: a compound name "file#item", or a name the redirection resolves
    // to a plain or packed file. Sets the packed-code flag and, for compound names, the storage
    // file path.
    virtual bool LoadCodeFile(const QString& name, QString& text);
    // Writes the text as a packed code file.
    virtual bool SaveCodeFile(const QString& path, const QString& text);
    virtual void GetGUID(GuidType kind, GUID& guid)
    {
        (void)kind;
        guid = GUID_NULL;
    }
    virtual void OnStopScriptError() {}
    // x: zero-based character position, y: zero-based line.
    virtual void OnGotoScriptError(const QString& contextName, QPoint point)
    {
        (void)contextName;
        (void)point;
    }

    // The script editor's lists: the document's events, and its objects (filled by its first
    // view, which answers WM_PROPPANE_FILLOBJECTS).
    virtual void EnumEvents(QComboBox* combo);
    virtual void FillMembersList(QComboBox* combo);

    void OnCloseDocument() override;

    // ---- sub-items: named objects below the top-level item, grouped in pages ----
    virtual int GetPageCount() { return 0; }
    // When the page itself is a named sub-item: store `dispIndex` with it, give its name and
    // class description, 0. S_FALSE when it is none.
    virtual HRESULT GetPageItemAttr(int page, ITypeInfo** typeInfo, QString& name, LONG dispIndex);
    // Null when the page has no items.
    virtual void* GetStartItemPosition(int page)
    {
        (void)page;
        return nullptr;
    }
    // Advances `position`; for the current item as GetPageItemAttr (S_FALSE for one without name).
    virtual HRESULT GetNextItemAttr(int page, void*& position, ITypeInfo** typeInfo, QString& name, LONG dispIndex);
    // The page's stored dispatch index and 0; S_FALSE when the page is no sub-item.
    virtual HRESULT GetNextPageDispID(int page, LONG& dispIndex)
    {
        (void)page;
        (void)dispIndex;
        return S_FALSE;
    }
    // Advances `position`; the current item's stored index and 0, S_FALSE for one without name.
    virtual HRESULT GetNextItemDispID(int page, void*& position, LONG& dispIndex);
    virtual BOOL FindItemDispID(const QString& name, LONG& dispIndex);
    // The sub-item's dispatch with a reference added, or null.
    virtual IDispatch* GetItemDispatch(LONG dispIndex)
    {
        (void)dispIndex;
        return nullptr;
    }
    // True when the document gives the sub-item property's value itself.
    virtual BOOL GetItemValue(LONG dispIndex, VARIANT& value)
    {
        (void)dispIndex;
        (void)value;
        return FALSE;
    }
    // Called after the named items are added to a new engine.
    virtual void AddNamedSubItems() {}
    // Builds, once, the class the engine sees for the top-level item: one source property per
    // named sub-item, so that the script handles the sub-items' events as Name_Event.
    virtual HRESULT BuildTypeInfo();
    // Number of class descriptions offered to the engine.
    virtual ULONG GetClassInfoCount() { return 2; }
    // Removes the sub-item properties from the description of the document's automation
    // interface (GetGUID kind 0) when the generated library holds it.
    virtual void ClearTypeInfo();
    void ReleaseTypeInfo();
    // The sub-item interface's GUID as "{guid {...}}", in upper case.
    QString GetGuidString() const;

    // ---- the document in a compound file: its archive is the root stream "Contents" ----
    BOOL OnOpenDocument(const QString& path) override;
    BOOL OnSaveDocument(const QString& path) override;
    // Writes "Contents" of the root storage and commits it. S_FALSE without a root storage.
    virtual HRESULT SaveToStorage(CObject* object = nullptr);
    // Empties the document before a load; derived documents clear their content.
    virtual void DeleteContents() {}

    // ---- state the derived documents set ----
    bool m_bEventsStopped = false;
    bool m_bPackedCode = false;
    bool m_bReadOnlyStorage = false;
    bool m_bQuietErrors = false;
    HRESULT m_hrLastError = S_OK;
    QString m_strStorageFilePath;
    const QStringList& ContextNames() const { return m_contextNames; }

    // Fires one of the document's events to the connected script; by-reference arguments
    // (DispRef) bring the handler's assignments back. Nothing while events are stopped.
    void FireEvent(DISPID id, const std::vector<VARIANT>& args = {});

protected:
    // The same with the class library's parameter type codes (VTS_..., a zero-terminated byte
    // string) and the values, one per code (see dispatchdriver.h); the VTS_P... codes pass the
    // caller's variables by reference.
    void FireEvent(DISPID id, const BYTE* paramTypes, ...);
    void* GetInterface(REFIID iid) override;
    // Loads the document from the sub-storage `name` of the compound file `file`.
    BOOL OpenStorageFile(const QString& file, const QString& name);
    // Writes the document into a new sub-storage `name` of a caller's storage.
    BOOL SaveStorageFile(IStorage* parent, const QString& name);
    ComPtr<IStorage> m_rootStorage;

private:
    friend struct CScriptSiteOf<CScriptDocument>;
    HRESULT OnSiteItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo);
    HRESULT OnSiteScriptError(IActiveScriptError* error);
    // Two classes for the top-level item: index 0 the generated one (its source properties lead
    // to the sub-items), index 1 the document's own (its event interface carries the document's
    // events, handled as Top_Event).
    struct XProvideMultipleClassInfo final : CNestedInterface<IProvideMultipleClassInfo> {
        using CNestedInterface::CNestedInterface;
        HRESULT GetClassInfo(ITypeInfo** typeInfo) override;
        HRESULT GetGUID(DWORD kind, GUID* guid) override;
        HRESULT GetMultiTypeInfoCount(ULONG* count) override;
        HRESULT GetInfoOfIndex(ULONG index, DWORD flags, ITypeInfo** classInfo, DWORD* typeInfoFlags,
                               ULONG* reservedIds, IID* primary, IID* source) override;
    };
    // The document's dispatch with the sub-items as properties (ids 0x80010000 + index).
    struct XDispatch2 final : CNestedInterface<IDispatch> {
        using CNestedInterface::CNestedInterface;
        HRESULT GetTypeInfoCount(UINT* count) override;
        HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo) override;
        HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
        HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excep, UINT* argErr) override;
    };
    friend struct XDispatch2;
    friend struct XProvideMultipleClassInfo;

    HRESULT CreateEngineWith(bool topLevel);
    HRESULT LoadFromStorage(IStorage* storage);
    DWORD_PTR RegisterContext(const QString& name);
    HRESULT Parse(const QString& text, bool forTopLevel, DWORD flags, VARIANT* result, const QString& contextName);
    // Parses the includes of `text`, deepest first. False after reporting an include cycle.
    bool ResolveIncludes(const QString& text, QStringList& chain);

    CScriptSiteOf<CScriptDocument> m_xSite{this};
    CScriptSiteWindow m_xSiteWindow{this};
    XProvideMultipleClassInfo m_xClassInfo{this};
    XDispatch2 m_xDispatch2{this};
    GUID m_subItemGuid{};
    ComPtr<ITypeLib> m_typeLib;
    ComPtr<ITypeInfo> m_classTypeInfo;
    ComPtr<IActiveScript> m_engine;
    ComPtr<IActiveScriptParse> m_parser;
    QStringList m_contextNames;
    std::unique_ptr<CScriptDebugSession> m_debug;
};

// A document without a top-level item, for running modules.
class CNoNameScriptDocument : public CScriptDocument {};
