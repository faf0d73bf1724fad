#pragma once
// What areas above the shell make for it: script objects (the collections of tree elements, the
// Site snapshot of the element tree) and services. The shell's own objects hand them out through
// each area's interface, so the shell needs no include of theirs; each area fills its own once
// per context at registration. The work area's members that an area owns it adds to the work
// area's table itself (workareamembers.h), and what a kind of element brings (texts, names,
// sheets, tree commands) it registers by kind (elementkinds.h).

#include "platform/core/context.h"
#include "platform/core/olevariant.h"
#include "platform/core/unknown.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

struct ACCOUNT_LIST;
class CCmdTarget;
class CNode;
class CPropertyPage;
class CTreePath;
class COleDateTime;

// A request to the element selector: flags (1 only the subtree of the root, the root being the top
// item; 2 groups may be chosen too; 4 the root's children fill the top level; 8 the tree queries
// carry their extra value 2; 16 the top item may be chosen and gives the root id), the element
// shown selected (in) and chosen (out), the root, and the caption (empty: the kind's title).
struct SELECTOR_PARAMS {
    DWORD Flags = 0;
    long SelectedID = 0;
    long RootID = 0;
    QString Caption;
};

// The objects and services that the areas above the shell make for it: one
// interface per area, which its registration fills in the current context and callers find by
// its type. A member left empty means that the area (or that part of it) was not registered:
// tests of the areas below fill what they link.

// program/templates: the collections of tree elements, the template element, the project's
// forms and the global object of scripts.
struct CTemplateFactories {
    static constexpr char kArea[] = "templates";
    // A new collection of tree elements of ElementType `kind` (0-6) holding `ids` in order;
    // `parent` is the element whose children they are (0: none, e.g. search results). One
    // reference for the caller.
    std::function<IDispatch*(long kind, const std::vector<long>& ids, long parent)> elementCollection;
    // The global object of scripts (no reference added), registered with the application state
    // at start-up so that every script host adds it as its global-members item.
    std::function<IUnknown*()> globalObject;
    // The project's forms and user dialogs for the areas below the template area: the chooser of
    // one (true on OK, the choice in `id`), and the first whose name holds a typed text (true with
    // its id; an empty text gives 0; none found says so and gives false).
    std::function<bool(long& id)> selectFormItem;
    std::function<bool(const QString& text, long& id)> findFormItemByName;
    // The template element's class (a new object with one reference for the caller), the element
    // tree's commands on a template (30700 its editor, 31039 its program as text) with their
    // state (-1 not offered, 0 disabled, 1 enabled), and the storing of a keyed script editor's
    // text as a template's program (main window message WM_SCRIPT_SAVE_KEYED): true when stored.
    std::function<CNode*()> makeTemplateNode;
    std::function<int(UINT command, CNode* node)> templateCommandState;
    std::function<void(UINT command, long id)> runTemplateCommand;
    std::function<bool(long id, const QString& text)> saveTemplateScript;
};

// program/workview: the Site object of the element tree made last.
struct CWorkViewFactories {
    static constexpr char kArea[] = "workview";
    // A new Site object for the element tree's current item, or null when no item is selected
    // or no tree exists. One reference for the caller.
    std::function<IDispatch*()> site;
};

// program/accounts: currencies, rate kinds, banks, autonumbering and the accounts' services.
struct CAccountFactories {
    static constexpr char kArea[] = "accounts";
    // Agent.BankAccounts and Entity.Asset: the object with one reference for the caller.
    std::function<IDispatch*(CNode* agent)> agentBankAccounts;
    std::function<IDispatch*(CNode* entity)> entityAsset;
    // The account-list service (main window message WM_ZEM_ACCOUNTLIST): runs operation 0-5 on
    // the list and gives its result.
    std::function<bool(ACCOUNT_LIST& list, int operation)> accountList;
};

// program/items: units, series, recipes, enumerations, norms, prices, the parameters and facts
// and the element sheets.
struct CItemFactories {
    static constexpr char kArea[] = "items";
    // Entity.EntUnits, SeriesColl and Recipes: the object with one reference for the caller.
    std::function<IDispatch*(CNode*entity)> entityUnits, entitySeries, entityRecipes;
    // The short name of a unit of measure; empty when there is none.
    std::function<QString(long unitId)> unitShortName;
    // The parameters and facts of the element objects: a new collection for the owner key
    // (kind, id, sub-kind) with `owner` as its Parent, one reference for the caller; whether kept
    // facts are those of a date; and the release of either, which first detaches it from its
    // owner.
    std::function<CCmdTarget*(CCmdTarget* owner, long kind, long id, long subKind)> elementParams;
    std::function<CCmdTarget*(CCmdTarget* owner, long kind, long id, long subKind, const COleDateTime& date)> elementFacts;
    std::function<bool(CCmdTarget* facts, const COleDateTime& date)> factsOf;
    std::function<void(CCmdTarget* values)> releaseValues;
    // A new page of an element's parameters (operation 1) or facts (2) for another library's
    // sheet (main window message WM_ZEM_PARAMSPAGE): the element's kind, qualifier and id and the
    // caption the page shows.
    std::function<CPropertyPage*(long operation, long kind, long qualifier, long id, const QString& caption)> elementValuePage;
};

// program/operations: the documents' objects and their collections.
struct COperationFactories {
    static constexpr char kArea[] = "operations";
    // A new operations collection, one reference for the caller: the documents of an element
    // (ElementType or view code, id) in the work period; or exactly the documents of `ids`.
    std::function<IDispatch*(long kind, long id)> elementOperations;
    std::function<IDispatch*(const std::vector<long>& ids)> operationList;
    // A document's extra status was stored: the area gives its cached object the text.
    std::function<void(long id, const QString& status)> documentXStatus;
};

// program/documents: the element selector, the folders' and binders' sheets and the documents
// finder.
struct CDocumentFactories {
    static constexpr char kArea[] = "documents";
    // The element selector of ElementType `kind` (0-6) run on the request: true on OK, the chosen
    // id then in the request.
    std::function<bool(SELECTOR_PARAMS& request, long kind)> selectElement;
    // The element find dialog of ElementType `kind`, a misc search kept to the analytic
    // `analyticNo` (0 none); its go-to hands the tree path of the found element (its own id
    // first) to `goTo`.
    std::function<void(long kind, long analyticNo, std::function<void(const CTreePath& path)> goTo)> findElements;
    // The documents selected in the work view's document list, in selection order.
    std::function<std::vector<long>()> selectedDocuments;
};

// What the areas above the shell do at the program's events.
struct CAreaEvents {
    // Run when a book closes: the areas empty their caches.
    std::vector<std::function<void()>> releaseCaches;
    // Run when the application exits, before its state is saved: the areas write what they keep
    // in the user's profile for the next run.
    std::vector<std::function<void()>> exitInstance;
    // Run when the user-interface font changed: windows of the areas that the main window's
    // broadcast does not reach (the project window) take the new font.
    std::vector<std::function<void()>> uiFontChanged;
};

// An area's interface asked for while that area is not registered in the current context.
class CAreaNotRegistered : public std::logic_error {
public:
    explicit CAreaNotRegistered(const char* area);
};

template <class Area>
struct AreaSlot {
    std::unique_ptr<Area> area;
};

// The area's interface in the current context, made empty at the first call: the area's
// registration fills it (and a test puts its stand-ins there).
template <class Area>
Area& extRegisterArea()
{
    auto& slot = zemState<AreaSlot<Area>>();
    if (!slot.area)
        slot.area = std::make_unique<Area>();
    return *slot.area;
}

// The area's interface, or null when the area is not registered in the current context.
template <class Area>
const Area* extFindArea()
{
    return zemState<AreaSlot<Area>>().area.get();
}

// The area's interface; CAreaNotRegistered when the area is not registered.
template <class Area>
const Area& extArea()
{
    if (const Area* area = extFindArea<Area>())
        return *area;
    throw CAreaNotRegistered(Area::kArea);
}

// A member of an area's interface, empty when the area is not registered: for callers that do
// without it (answer Nothing, offer no command).
template <class Area, class Member>
Member extAreaHook(Member Area::*member)
{
    const Area* area = extFindArea<Area>();
    return area ? area->*member : Member();
}

// A member of an area's interface that the caller cannot do without; CAreaNotRegistered when the
// area, or that part of it, is not registered.
template <class Area, class Member>
const Member& extRequireHook(Member Area::*member)
{
    const Member& hook = extArea<Area>().*member;
    if (!hook)
        throw CAreaNotRegistered(Area::kArea);
    return hook;
}

// The current context's lists of the areas' events.
CAreaEvents& extAreaEvents();

// True the first time an area registers in the current context: each Register function of an
// area starts with `if (!FirstRegistration(&RegisterX)) return;`, so the program and a test may
// call it as often as they like, and a new context (a test's) fills its own tables again.
bool FirstRegistration(void (*area)());
