#pragma once
// Automation objects that areas above the shell make: the collections of tree elements (the
// automation model) and the Site snapshot of the element tree. The shell's own objects (the work
// area, element objects, the element finder) hand them out through these factories, so the shell
// needs no include of theirs; each area fills its factory once at start-up.

#include "platform/core/olevariant.h"
#include "platform/core/unknown.h"

#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

struct ACCOUNT_LIST;
struct ELEMENT_TEXT_REQUEST;
class CCmdTarget;
class CNode;
class CPropertyPage;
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

// A member of the work area's automation object carried out by an area above the shell: it
// takes the member's arguments in order and answers its value (VT_EMPTY for a put or a method
// without a result); it raises its errors as the shell's own members do (automationerrors.h).
using AutomationMember = std::function<COleVariant(const std::vector<COleVariant>& args)>;

struct CShellObjectFactories {
    // A new collection of tree elements of ElementType `kind` (0-6) holding `ids` in order;
    // `parent` is the element whose children they are (0: none, e.g. search results). One
    // reference for the caller.
    std::function<IDispatch*(long kind, const std::vector<long>& ids, long parent)> elementCollection;
    // A new Site object for the element tree's current item, or null when no item is selected
    // or no tree exists. One reference for the caller.
    std::function<IDispatch*()> site;
    // Work-area members by DISPID (a property's put under the negative DISPID). A member that
    // no area lists raises "not available in this version" (29090).
    std::map<long, AutomationMember> workareaMembers;
    // Workarea.FindGUID of the kinds whose objects live above the shell (10 operations, 25 banks,
    // 28 units ...), by the script's kind: the object, or null when no element has the GUID.
    std::map<long, std::function<IDispatch*(const ::GUID& guid)>> findByGuid;
    // Element texts (frame message WM_ZEM_ELEMTEXT) of the kinds whose caches live above the shell, by the
    // message's kind: false when the element does not exist.
    std::map<long, std::function<bool(ELEMENT_TEXT_REQUEST& request)>> elementTexts;
    // Names of the reference kinds whose caches live above the shell (frame message
    // WM_ZEM_MAINREQUEST: 14 project item, 17 enumeration value of the enumeration `extra`, 18
    // enumeration, 19 autonumbering, 26 price kind, 27 unit, 28 currency, 29 price list, 45
    // norm), by the message's kind: the name, or what the kind shows for one that does not exist.
    std::map<long, std::function<QString(long id, long extra)>> referenceNames;
    // Preloads (frame message WM_ZEM_LOADCACHE) of the kinds whose caches live above the shell (16 series),
    // by the message's kind: reads the ids not cached yet in one query.
    std::map<long, std::function<void(const std::vector<long>& ids)>> preloads;
    // Members of an entity's object whose objects live above the shell (its further units 107,
    // series 111, asset card 112 and recipes 113), by DISPID: the object with one reference for
    // the caller.
    std::map<long, std::function<IDispatch*(CNode* entity)>> entityObjects;
    // Members of an agent's object whose objects live above the shell (its bank accounts 104),
    // by DISPID: the object with one reference for the caller.
    std::map<long, std::function<IDispatch*(CNode* agent)>> agentObjects;
    // The parameters and facts of the element objects, which the items area makes: a new
    // collection for the owner key (kind, id, sub-kind) with `owner` as its Parent, one reference
    // for the caller; whether kept facts are those of a date; and the release of either, which
    // first detaches it from its owner. Empty when the area is not linked.
    struct ElementValueHooks {
        std::function<CCmdTarget*(CCmdTarget* owner, long kind, long id, long subKind)> params;
        std::function<CCmdTarget*(CCmdTarget* owner, long kind, long id, long subKind, const COleDateTime& date)> facts;
        std::function<bool(CCmdTarget* facts, const COleDateTime& date)> factsOf;
        std::function<void(CCmdTarget* values)> release;
    } elementValues;
    // A new page of an element's parameters (operation 1) or facts (2) for another library's
    // sheet (main window message WM_ZEM_PARAMSPAGE): the element's kind, qualifier and id and the
    // caption the page shows. Empty when the items area is not linked.
    std::function<CPropertyPage*(long operation, long kind, long qualifier, long id, const QString& caption)> elementValuePage;
    // The account-list service (main window message WM_ZEM_ACCOUNTLIST): runs operation 0-5 on the list and
    // gives its result. Empty when the accounts area is not linked.
    std::function<bool(ACCOUNT_LIST& list, int operation)> accountList;
    // The short name of a unit of measure; empty when there is none.
    std::function<QString(long unitId)> unitShortName;
    // A new operations collection, one reference for the caller: the documents of an element
    // (ElementType or view code, id) in the work period; or exactly the documents of `ids`.
    std::function<IDispatch*(long kind, long id)> elementOperations;
    std::function<IDispatch*(const std::vector<long>& ids)> operationList;
    // The documents selected in the work view's document list, in selection order.
    std::function<std::vector<long>()> selectedDocuments;
    // A document's extra status was stored: the operations area gives its cached object the text.
    std::function<void(long id, const QString& status)> documentXStatus;
    // Run when a book closes: the areas above the shell empty their caches.
    std::vector<std::function<void()>> releaseCaches;
    // Run when the application exits, before its state is saved: the areas write what they keep
    // in the user's profile for the next run.
    std::vector<std::function<void()>> exitInstance;
    // Run when the user-interface font changed: windows of the areas above the shell that the
    // main window's broadcast does not reach (the project window) take the new font.
    std::vector<std::function<void()>> uiFontChanged;
    // The element selector of ElementType `kind` (0-6) run on the request: true on OK, the chosen
    // id then in the request. Empty when the area that makes the dialog is not linked.
    std::function<bool(SELECTOR_PARAMS& request, long kind)> selectElement;
    // The project's forms and user dialogs for the areas below the template area: the chooser of
    // one (true on OK, the choice in `id`), and the first whose name holds a typed text (true with
    // its id; an empty text gives 0; none found says so and gives false). Empty when not linked.
    struct FormItemHooks {
        std::function<bool(long& id)> select;
        std::function<bool(const QString& text, long& id)> findByName;
    } formItems;
    // The global object of scripts (no reference added), registered with the application state
    // at start-up so that every script host adds it as its global-members item.
    std::function<IUnknown*()> globalObject;
    // The property sheet of an element of ElementType `kind` (0-6), by kind: true when the user
    // confirmed it (and what changed was written). A kind without an entry has no sheet.
    std::map<long, std::function<bool(long id)>> elementProperties;
    // Commands of the element tree on its current item that areas above the shell carry out, by
    // (ElementType of the tree, command id): the item's element id (0 for the top item) in, the id
    // of an element the command made out. True when something changed (the tree shows it). A
    // kind without an entry for a command does not offer it (e.g. the change of type, 31057: the
    // cached object then holds the new type).
    std::map<std::pair<long, UINT>, std::function<bool(long& id)>> treeCommands;
    // What the template area gives the shell: the template element's class (a new object with
    // one reference for the caller), the element tree's commands on a template (30700 its editor,
    // 31039 its program as text) with their state (-1 not offered, 0 disabled, 1 enabled), and
    // the storing of a keyed script editor's text as a template's program (main window message
    // WM_SCRIPT_SAVE_KEYED): true when stored.
    struct TemplateHooks {
        std::function<CNode*()> makeNode;
        std::function<int(UINT command, CNode* node)> commandState;
        std::function<void(UINT command, long id)> runCommand;
        std::function<bool(long id, const QString& text)> saveScript;
    } templates;
};

// A member's object answer: VT_DISPATCH taking the object's reference (VT_EMPTY for null).
COleVariant MemberObject(IDispatch* object);

// The factories of the current context; an empty one means the area that makes the object is not
// linked (tests of the shell alone): callers then answer Nothing.
CShellObjectFactories& extShellObjectFactories();

// True the first time an area registers in the current context: each Register function of an
// area starts with `if (!FirstRegistration(&RegisterX)) return;`, so the program and a test may
// call it as often as they like, and a new context (a test's) fills its own tables again.
bool FirstRegistration(void (*area)());
