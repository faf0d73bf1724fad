/*
 * Implements the script collections of the seven tree element kinds and describes these and the
 * other collections in the type library. A CElementCollection is a list of ids with a kind and a
 * parent id: the kind picks the dispatch map, the fields for Find and Sort and the rules for new
 * elements, while the element objects come from CElementRegistry. Creating checks the arguments,
 * writes the record and only then adds the id to the list, so a failed write leaves the list
 * alone. RegisterElementCollections sets the factory through which ElementChildren makes its
 * collections.
 */
#include "program/templates/collections.h"
#include "program/templates/currentoperation.h"
#include "program/templates/templateformula.h"
#include "program/templates/templateeditor.h"
#include "program/templates/templateelement.h"
#include "program/templates/templateselect.h"
#include "program/templates/templateinvoker.h"

#include "base/foundation/utilities.h"
#include "data/access/acl.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "data/templates/templates.h"
#include "platform/com/errorinfo.h"
#include "platform/core/guid.h"
#include "platform/ui/resources.h"
#include "program/accounts/autonum.h"
#include "program/accounts/bankcollections.h"
#include "program/accounts/currencies.h"
#include "program/items/enums.h"
#include "program/items/pricecollections.h"
#include "program/items/recipes.h"
#include "program/items/series.h"
#include "program/items/units.h"
#include "program/operations/operations.h"
#include "program/operations/transparts.h"
#include "program/shell/accounthash.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/findtext.h"
#include "program/shell/mainapp.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/shell/workareamembers.h"
#include "program/templates/children.h"
#include "program/templates/formitem.h"
#include "program/templates/global.h"
#include "program/templates/idsort.h"
#include "program/templates/projectitems.h"
#include "program/templates/projectwindow.h"
#include "program/templates/taxreports.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

// Texts of the refusals in create and CreateRef, raised when the place in the tree does not allow
// the new element, as opposed to a bad argument.
enum : WORD { IDS_NO_CREATE_IN_BINDER = 29009, IDS_NO_CREATE_IN_TEMPLATE = 29010, IDS_BAD_MISC_TYPE = 29015 };

// An optional long argument; a missing one takes the default.
long optionalLong(const COleVariant& value, long fallback)
{
    // Automation passes a left-out optional argument as VT_ERROR; VT_EMPTY is a script variable
    // that was never set. Both count as missing.
    if (value.vt == VT_ERROR || value.vt == VT_EMPTY)
        return fallback;
    // ChangeType converts in place, so it works on a copy and the caller's variant stays as it is.
    // A script's text "3" becomes 3 this way.
    COleVariant v(value);
    v.ChangeType(VT_I4);
    return v.lVal;
}

// A GUID argument: the "{guid {...}}" text of the elements' GUID property, or the plain braced
// text; anything else is the empty GUID.
GUID parseGuid(const QString& text)
{
    GUID guid = String2Guid(text);
    // GUID_NULL doubles as the sign that the first form did not fit and as the result for no GUID,
    // which is what the create methods test for.
    if (guid == GUID_NULL)
        GuidFromString(text.trimmed(), &guid);
    return guid;
}

// A free function, like nodeName, so that sortFields can list it as a TextOf beside the lambdas.
QString nodeTag(CNode* node)
{
    return node->m_tag;
}
QString nodeName(CNode* node)
{
    return node->m_name;
}

// The text that Find compares for a mode of the kind; null when the mode selects no field (an
// entity's unknown mode compares an empty field).
QString findField(long kind, long mode, CNode* node)
{
    // Modes count from 0 while Sort's fields count from 1: an entity's Cat is mode 2 here but
    // field 3 in Sort. For the kinds other than entities an unknown mode falls back to the name.
    switch (kind) {
    case etAgent: return mode == 1 ? node->m_tag : mode == 2 ? NodeText(node, ElementText::Code) : node->m_name;
    case etEntity:
        switch (mode) {
        case 0: return node->m_name;
        case 1: return node->m_tag;
        case 2: return NodeText(node, ElementText::Cat);
        case 3: return NodeText(node, ElementText::Nom);
        case 4: return NodeText(node, ElementText::Art);
        case 5: return NodeText(node, ElementText::Bar);
        default: return QString();
        }
    default: return mode == 1 ? node->m_tag : node->m_name;
    }
}

// The text fields that Sort orders by, in the order of the Field values; the field after the
// last one is the id.
using TextOf = std::function<QString(CNode*)>;
std::vector<TextOf> sortFields(long kind)
{
    // The field is captured by value, as the returned functions outlive this call.
    auto text = [](ElementText f) { return TextOf([f](CNode* n) { return NodeText(n, f); }); };
    // With the id after the last text, agents sort by fields 1 to 4, entities by 1 to 7 and the
    // other kinds by 1 to 3. A text added here moves the id's number, which scripts pass to Sort.
    switch (kind) {
    case etAgent: return {nodeName, nodeTag, text(ElementText::Code)};
    case etEntity:
        return {nodeName,
                nodeTag,
                text(ElementText::Cat),
                text(ElementText::Nom),
                text(ElementText::Art),
                text(ElementText::Bar)};
    default: return {nodeName, nodeTag};
    }
}

// What Sort compares for one id, read once before sorting so that comparisons need no registry
// lookups. For id 0 and for a sort by id, type and text keep these defaults.
struct SortKey {
    long type = 0;
    QString text;
    LONG id = 0;
};

// ---- dispatch tables --------------------------------------------------------------------------

using C = CElementCollection;
using Builder = DispatchMapBuilder<C>;

// COM clients know an interface by its id, so these values stay fixed for as long as the
// interfaces do.
constexpr GUID IID_IAccounts{0x7e29d37d, 0x7b5f, 0x11d3, {0xa0, 0xcb, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IAgents{0xf4f2dad8, 0x8274, 0x11d3, {0xa0, 0xdd, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IBinders{0x90f04e77, 0x8403, 0x11d3, {0xa0, 0xde, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IEntities{0xf4f2dadb, 0x8274, 0x11d3, {0xa0, 0xdd, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IFolders{0x7e29d383, 0x7b5f, 0x11d3, {0xa0, 0xcb, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IMiscs{0x0519d09f, 0x8548, 0x11d3, {0xa0, 0xdf, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_ITemplates{0x90f04e7d, 0x8403, 0x11d3, {0xa0, 0xde, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The members every kind has, at the kind's DISPIDs; Item is also the default member.
struct CommonIds {
    // Filled by position in makeMap, so the order of these fields matters: {1, 3, 4, 2, 5, 8} for
    // accounts means Count 1, Application 3, Parent 4, TypeName 2, IsEmpty 5 and Item 8.
    DISPID count, application, parent, typeName, isEmpty, item;
};

// Returns the builder so that the kind's own members can follow in the same chain. DISPID_NEWENUM
// is the number that a script's For Each asks for. The alias names Item by its DISPID, so it comes
// after Item itself.
Builder& common(Builder& b, const CommonIds& ids)
{
    return b.readOnly(u"_NewEnum", DISPID_NEWENUM, &C::NewEnum)
        .readOnly(u"Count", ids.count, &C::GetCount)
        .readOnly(u"Application", ids.application, &C::GetApplication)
        .readOnly(u"Parent", ids.parent, &C::GetParent)
        .readOnly(u"TypeName", ids.typeName, &C::GetTypeName)
        .readOnly(u"IsEmpty", ids.isEmpty, &C::GetIsEmpty)
        .readOnly(u"Item", ids.item, &C::GetItem, {u"Index"})
        .alias(u"_Item", DISPID_VALUE, ids.item);
}

// The first parameter's name differs by kind ("What" or "Text") and is visible to callers that
// pass arguments by name. Mode and Like may be left out; optional acts on the member added last,
// so it must directly follow Find.
Builder& find(Builder& b, DISPID id, const char16_t* first)
{
    return b.method(u"Find", id, &C::Find, {first, u"Mode", u"Like"}).optional(2);
}

// Field is required; only Flags may be left out, and Sort then takes 0.
Builder& sort(Builder& b, DISPID id)
{
    return b.method(u"Sort", id, &C::Sort, {u"Field", u"Flags"}).optional(1);
}

// For the kinds whose new elements take a type and a name. Accounts and folders have other
// parameters and add their own Create and CreateGUID.
Builder& createTypeName(Builder& b, DISPID create, DISPID createGuid)
{
    return b.method(u"Create", create, &C::Create, {u"Type", u"Name"})
        .method(u"CreateGUID", createGuid, &C::CreateGUID, {u"Type", u"Name", u"GUID"});
}

// Builds the map of one kind. The same member has different DISPIDs in different kinds, such as
// Find with 7 for agents, 9 for entities and 8 for folders, so a number cannot be carried over
// from one case to another. Templates are the default case.
DispatchMap makeMap(long kind)
{
    switch (kind) {
    case etAccount: {
        DispatchMap m(QStringLiteral("IAccounts"), IID_IAccounts);
        Builder b(m);
        common(b, {1, 3, 4, 2, 5, 8})
            .method(u"Create", 6, &C::CreateAccount, {u"Type", u"Code", u"Name"})
            .method(u"CreateGUID", 7, &C::CreateAccountGUID, {u"Type", u"Code", u"Name", u"GUID"});
        return m;
    }
    case etAgent: {
        DispatchMap m(QStringLiteral("IAgents"), IID_IAgents);
        Builder b(m);
        createTypeName(common(b, {1, 2, 4, 3, 5, 10}), 6, 9);
        sort(find(b, 7, u"What"), 8);
        return m;
    }
    case etBinder: {
        DispatchMap m(QStringLiteral("IBinders"), IID_IBinders);
        Builder b(m);
        createTypeName(common(b, {1, 2, 3, 4, 5, 8}), 6, 7);
        return m;
    }
    case etEntity: {
        DispatchMap m(QStringLiteral("IEntities"), IID_IEntities);
        Builder b(m);
        createTypeName(common(b, {1, 2, 3, 4, 5, 10}), 6, 8);
        find(sort(b, 7), 9, u"Text");
        return m;
    }
    case etFolder: {
        DispatchMap m(QStringLiteral("IFolders"), IID_IFolders);
        Builder b(m);
        common(b, {1, 3, 2, 4, 5, 9})
            .method(u"Create", 6, &C::CreateFolder, {u"Name"})
            .method(u"CreateGUID", 7, &C::CreateFolderGUID, {u"Name", u"GUID"});
        sort(find(b, 8, u"Text"), 10);
        return m;
    }
    case etMisc: {
        DispatchMap m(QStringLiteral("IMiscs"), IID_IMiscs);
        Builder b(m);
        createTypeName(common(b, {1, 2, 3, 5, 4, 11}), 6, 9);
        // The optional(1) below belongs to CreateRef, the last member added before it, and lets
        // Root be left out.
        find(sort(b, 7), 8, u"Text")
            .method(u"CreateRef", 10, &C::CreateRef, {u"Name", u"Kind", u"Root"})
            .optional(1)
            .readOnly(u"ItemID", 12, &C::ItemID, {u"ID"});
        return m;
    }
    default: {
        DispatchMap m(QStringLiteral("ITemplates"), IID_ITemplates);
        Builder b(m);
        createTypeName(common(b, {1, 2, 3, 4, 5, 10}), 6, 7);
        find(sort(b, 8), 9, u"What");
        return m;
    }
    }
}

// All seven maps are built together at the first call and live as long as the program, so the
// references given out stay valid. The kind is used as an index without a check: callers must pass
// 0 to 6, which the factory in RegisterElementCollections ensures for its collections.
const DispatchMap& mapOf(long kind)
{
    static const std::array<DispatchMap, 7> maps{makeMap(0), makeMap(1), makeMap(2), makeMap(3),
                                                 makeMap(4), makeMap(5), makeMap(6)};
    return maps[size_t(kind)];
}

// The collections as the type library names and describes them: first the tree elements' by
// ElementType (their members depend on the kind), then the others with their own members.
// Scripts receive them from the program: the classes are not creatable.
enum : UINT {
    // The values run on from 49518, so IDS_ACCOUNTS_DOC is 49519 and the last one 49534. They must
    // match the string resources; a name inserted in the middle would shift all those after it.
    IDS_FOLDERS_DOC = 49518,
    IDS_ACCOUNTS_DOC,
    IDS_AGENTS_DOC,
    IDS_ENTITIES_DOC,
    IDS_MISCS_DOC,
    IDS_BINDERS_DOC,
    IDS_TEMPLATES_DOC,
    IDS_CURRENCIES_DOC,
    IDS_BANKS_DOC,
    IDS_BANK_ACCOUNTS_DOC,
    IDS_UNITS_DOC,
    IDS_PRICE_LISTS_DOC,
    IDS_PRICE_KINDS_DOC,
    IDS_ENUM_COLLECTION_DOC,
    IDS_RECIPES_DOC,
    IDS_SERIES_DOC,
    IDS_TRANS_CURRENCIES_DOC,
};
// One row of the type library's collections: the class's name and id, the resource of its
// description and the source of its interface.
struct CollectionClass {
    const char16_t* name;
    GUID clsid;
    UINT doc;
    // A function instead of a map, because the maps are made at run time and this table is a
    // compile-time constant.
    const DispatchMap& (*map)(); // none for the tree elements' collections
};
// The position of the first seven rows is their ElementType: describeCollections passes the row
// number to mapOf. New rows go after them and need a map function of their own.
constexpr CollectionClass kCollectionClasses[] = {
    {u"Folders", {0x4e196190, 0xe082, 0x4edd, {0xb1, 0xc2, 0x37, 0xd8, 0x29, 0x28, 0xa6, 0x2c}}, IDS_FOLDERS_DOC, nullptr},
    {u"Accounts", {0xe2ef503a, 0x71d9, 0x4b0c, {0x9d, 0x57, 0x63, 0x66, 0x39, 0x46, 0x9a, 0x28}}, IDS_ACCOUNTS_DOC, nullptr},
    {u"Agents", {0x50e2e519, 0xc0bc, 0x45c3, {0xae, 0x52, 0x9a, 0xb6, 0x5f, 0x58, 0xd8, 0xbb}}, IDS_AGENTS_DOC, nullptr},
    {u"Entities", {0xe57a9830, 0x9c24, 0x4bf1, {0x88, 0x18, 0x99, 0x0c, 0xeb, 0x2a, 0x3a, 0xd5}}, IDS_ENTITIES_DOC, nullptr},
    {u"Miscs", {0x4203a079, 0x2e87, 0x4681, {0xbd, 0x01, 0x44, 0x4b, 0x44, 0xc1, 0x41, 0x5e}}, IDS_MISCS_DOC, nullptr},
    {u"Binders", {0x6258ae8d, 0x548c, 0x49cb, {0xa5, 0xed, 0x9b, 0xc8, 0xc6, 0x3b, 0xaa, 0x92}}, IDS_BINDERS_DOC, nullptr},
    {u"Templates", {0x28ab33b2, 0xc207, 0x45cb, {0xa5, 0x54, 0x80, 0x3d, 0x7b, 0x09, 0x06, 0x57}}, IDS_TEMPLATES_DOC, nullptr},
    {u"ProjectItems",
     {0xb15b03be, 0xbdd4, 0x497a, {0xa4, 0x0e, 0x3f, 0xb8, 0x25, 0x0f, 0x56, 0x4a}},
     IDS_PROJECT_ITEMS_DOC,
     &CProjectItems::dispatchMap},
    {u"Autonums",
     {0x91c32924, 0x2a29, 0x40a0, {0x92, 0x0a, 0x30, 0xd5, 0xf2, 0x1f, 0xe5, 0xd8}},
     IDS_AUTONUM_ITEMS_DOC,
     &CAutonums::dispatchMap},
    {u"BankAccounts",
     {0xad277ea6, 0x97da, 0x464d, {0x84, 0x63, 0xc3, 0xb9, 0xc2, 0x9b, 0x0c, 0xc7}},
     IDS_BANK_ACCOUNTS_DOC,
     &CBankAccounts::dispatchMap},
    {u"Banks",
     {0xce517957, 0xe8bd, 0x4e14, {0x80, 0x6d, 0xbe, 0x3d, 0x77, 0x19, 0xe5, 0x4a}},
     IDS_BANKS_DOC,
     &CBanks::dispatchMap},
    {u"Currencies",
     {0x549d469b, 0xb6cb, 0x4c63, {0x8f, 0x2d, 0x9c, 0xd4, 0x16, 0xdf, 0x69, 0x3d}},
     IDS_CURRENCIES_DOC,
     &CCurrencies::dispatchMap},
    {u"EnumCollection",
     {0x38c3d21c, 0x7b34, 0x48e8, {0x8a, 0xf8, 0x8c, 0x7b, 0xf5, 0x53, 0xca, 0xe9}},
     IDS_ENUM_COLLECTION_DOC,
     &CEnumCollection::dispatchMap},
    {u"Operations",
     {0xcaca35b3, 0xcdca, 0x452d, {0xb5, 0x76, 0xd8, 0xcb, 0x83, 0xc0, 0x1f, 0x85}},
     IDS_OPERATIONS_DOC,
     &OperationsDispatchMap},
    {u"PriceLists",
     {0x5e13629c, 0xf67f, 0x44d4, {0x99, 0xa4, 0x37, 0xe8, 0x2a, 0x3c, 0x98, 0xe5}},
     IDS_PRICE_LISTS_DOC,
     &CPriceLists::dispatchMap},
    {u"PriceKinds",
     {0xce39f6db, 0x0ce8, 0x459e, {0xbe, 0x4a, 0x98, 0x27, 0x02, 0xda, 0x71, 0x04}},
     IDS_PRICE_KINDS_DOC,
     &CPriceKinds::dispatchMap},
    {u"Recipes",
     {0x06b57a1b, 0x833d, 0x4593, {0x85, 0xf4, 0x57, 0xb4, 0xea, 0xfa, 0x0a, 0x19}},
     IDS_RECIPES_DOC,
     &CRecipes::dispatchMap},
    {u"SeriesCollection",
     {0x18285f9f, 0xacfe, 0x49be, {0x90, 0x1c, 0xaf, 0xab, 0xe4, 0x27, 0x7c, 0x59}},
     IDS_SERIES_DOC,
     &CSeriesCollection::dispatchMap},
    {u"TransCurrencies",
     {0x360f2f74, 0xf825, 0x4227, {0x8f, 0xf4, 0x26, 0xbe, 0x50, 0x0f, 0x42, 0x15}},
     IDS_TRANS_CURRENCIES_DOC,
     &CTransCurrencies::dispatchMap},
    {u"Units",
     {0xef0a2f60, 0xba72, 0x424a, {0x82, 0x2a, 0x54, 0xab, 0xbd, 0xe2, 0x33, 0x66}},
     IDS_UNITS_DOC,
     &CUnits::dispatchMap},
};

// Run as a type library part when the library is made. Each interface is added before its class,
// because the class entry refers to the type information that AddToTypeLib hands back.
void describeCollections(ICreateTypeLib2* lib)
{
    for (size_t k = 0; k < std::size(kCollectionClasses); ++k) {
        const CollectionClass& c = kCollectionClasses[k];
        // Rows 0 to 6 have no map function, so row 2, "Agents", takes mapOf(2). A later row
        // without a function would index past the seven maps.
        const DispatchMap& map = c.map ? c.map() : mapOf(long(k));
        ComPtr<ITypeInfo> info;
        map.AddToTypeLib(lib, &info);
        AddCoClassToTypeLib(lib, QString::fromUtf16(c.name), c.clsid, info.get(), nullptr,
                            CResources::LoadString(c.doc), 0);
    }
}

} // namespace

// ---- CEnumElements ----------------------------------------------------------------------------

IDispatch* CEnumElements::GetElementDispatch(LONG id)
{
    // Id 0 stands for no element and gives null, as in GetItem, so a For Each loop and a loop over
    // Item see the same entries.
    return id ? CElementRegistry::GetDisp(m_kind, id) : nullptr;
}

// ---- CElementCollection -----------------------------------------------------------------------

CElementCollection::CElementCollection(long kind, std::vector<LONG> ids, long parent)
    : m_kind(kind), m_ids(std::move(ids)), m_parent(parent)
{
    EnableAutomation();
}

const DispatchMap* CElementCollection::GetDispatchMap() const
{
    return &mapOf(m_kind);
}

// Replaces the list with the binders of a document. Document 0 gives an empty list and counts as
// success. When the query fails the result is false and the old list is already gone.
bool CElementCollection::LoadForDocument(long document)
{
    m_ids.clear();
    if (document == 0)
        return true;
    struct Rows : DBC_BINDER_QUERY {
        std::vector<LONG>* ids = nullptr;
        void OnRow(const SHORT_BINDER_INFO& row) override
        {
            // The row's fields go straight into the registry's node, which saves a load for each
            // binder. The label is updated after the fields are set.
            CNode* node = CElementRegistry::GetNodeNoLoad(etBinder, row.ID);
            node->m_name = row.Name;
            node->m_tag = row.Tag;
            node->m_type = row.Type;
            node->UpdateLabel();
            ids->push_back(row.ID);
        }
    } rows;
    rows.ids = &m_ids;
    return rows.QueryDoc(document);
}

IUnknown* CElementCollection::NewEnum()
{
    // The enumerator gets its own copy of the ids, so a Create or Sort inside a For Each loop does
    // not disturb the running enumeration.
    auto* e = new CEnumElements(m_kind);
    e->m_ids = m_ids;
    return e->GetEnumVARIANT(false);
}

IDispatch* CElementCollection::GetItem(LONG index)
{
    // Scripts count from 1: with three ids, index 1 reads m_ids[0] and index 3 reads m_ids[2],
    // while 0 and 4 raise the error. In an empty list every index is out of range.
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    const LONG id = m_ids[size_t(index - 1)];
    return id ? CElementRegistry::GetDisp(m_kind, id) : nullptr;
}

QString CElementCollection::GetTypeName()
{
    // Indexed by the kind, so the names stand in the order of ElementType, 0 to 6.
    static const char* const names[] = {"Folders", "Accounts", "Agents", "Entities", "Miscs", "Binders", "Templates"};
    return QLatin1String(names[m_kind]);
}

IDispatch* CElementCollection::GetApplication()
{
    CMainApp* app = extGetMainApp();
    // The object belongs to the program, not to this call, so a reference is added for the caller.
    return app ? app->GetIDispatch(true) : nullptr;
}

IDispatch* CElementCollection::GetParent()
{
    // The parent is an element of the same kind. A list at the top of a tree has none and answers
    // with the work area, or null when there is no work area.
    if (m_parent)
        return CElementRegistry::GetDisp(m_kind, m_parent);
    CWorkArea* area = extGetWorkArea();
    return area ? area->GetIDispatch(true) : nullptr;
}

// Returns the id of the first match in the list's present order, so an earlier Sort can change
// which of several matches is found. 0 means that nothing matched.
LONG CElementCollection::Find(const COleVariant& what, const COleVariant& mode, const COleVariant& like)
{
    // Takes the three script arguments once, before the loop; the mode it read then picks the
    // field for each element.
    const CFindText find(what, mode, like);
    for (LONG id : m_ids) {
        // Id 0 names no element: its fields are empty (and it takes no place in the registry).
        if (find.Matches(id ? findField(m_kind, find.Mode(), CElementRegistry::GetNode(id, m_kind)) : QString()))
            return id;
    }
    return 0;
}

// Reorders the ids in place, so Item, Find and new enumerators follow the new order afterwards.
// The field is checked before anything is stored, and a refused call keeps the earlier order and
// settings.
void CElementCollection::Sort(SHORT field, const COleVariant& flagsArg)
{
    const std::vector<TextOf> texts = sortFields(m_kind);
    // For an agent there are three texts, so the id is field 4 and 5 raises the error.
    const long idField = long(texts.size()) + 1;
    if (field < 1 || field > idField)
        ThrowInvalidArgument();
    const long flags = optionalLong(flagsArg, 0);
    m_sortField = field;
    m_sortFlags = flags;

    const bool byId = field == idField;
    // The flags are bits: 1 compares in upper case, 4 groups agents by type before their text.
    // Flags 5 does both. For the other kinds, and in a sort by id, bit 4 has no effect.
    const bool upper = flags & 1;
    const bool byType = (flags & 4) && m_kind == etAgent && !byId;
    std::vector<SortKey> keys(m_ids.size());
    for (size_t i = 0; i < m_ids.size(); ++i) {
        keys[i].id = m_ids[i];
        // A sort by id needs no element data, so it loads no nodes. Id 0 has no node to read and
        // is compared with type 0 and an empty text.
        if (byId || m_ids[i] == 0)
            continue;
        CNode* node = CElementRegistry::GetNode(m_ids[i], m_kind);
        keys[i].type = node->m_type;
        // Fields count from 1 and the vector from 0: field 2 reads texts[1], the tag.
        keys[i].text = texts[size_t(field - 1)](node);
        if (upper)
            keys[i].text = keys[i].text.toUpper();
    }
    // Negative, zero or positive, like a string comparison. Types decide first when grouping, and
    // the text only among equal types.
    const auto compare = [byId, byType](const SortKey& a, const SortKey& b) {
        if (byId)
            return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
        if (byType && a.type != b.type)
            return a.type < b.type ? -1 : 1;
        return a.text.compare(b.text, Qt::CaseSensitive); // by UTF-16 code unit
    };
    // The keys were built in the order of m_ids, so keys[i] describes m_ids[i] when the sort
    // starts.
    QuickSortIds(m_ids, keys, compare);
}

// Looks an element up by id, but only within this list: the id of an element elsewhere in the tree
// gives null, not an error. Id 0 is refused even when the list holds it.
IDispatch* CElementCollection::ItemID(LONG id)
{
    if (id == 0 || std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end())
        return nullptr;
    return CElementRegistry::GetDisp(m_kind, id);
}

// Takes a record that was just created into the registry and the list. The caller must have a
// valid new id. The id goes to the end, whatever sort was used before.
IDispatch* CElementCollection::adopt(long id, short type, const QString& name, const GUID& guid)
{
    CNode* node = CElementRegistry::GetNodeNoLoad(m_kind, id);
    node->m_type = type;
    node->m_name = name;
    node->m_guid = guid;
    node->m_parentId = m_parent;
    node->UpdateLabel();
    // Set once the fields are filled from the known values, to mark the node as holding its data.
    node->m_flags |= CNode::Loaded;
    m_ids.push_back(id);
    return node->GetIDispatch(true);
}

IDispatch* CElementCollection::CreateAccount(SHORT type, const QString& code, const QString& name)
{
    return createAccount(type, code, name, QString());
}

IDispatch* CElementCollection::CreateAccountGUID(SHORT type, const QString& code, const QString& name, const QString& guid)
{
    return createAccount(type, code, name, guid);
}

// Shared by both account methods. With a parent it adds an account to that parent's chart, without
// one it creates a new chart of accounts.
IDispatch* CElementCollection::createAccount(short type, const QString& codeArg, const QString& nameArg,
                                             const QString& guidText)
{
    const QString code = codeArg.trimmed(), name = nameArg.trimmed();
    // Type -1 means a new chart and belongs to a list without a parent, and only there. No parent
    // with type -1 compares false with true and passes; a parent with type -1, or no parent with
    // type 0, compares equal and raises the error. The code may not be blank after trimming.
    if (code.isEmpty() || (m_parent != 0) == (type == -1))
        ThrowInvalidArgument();
    const GUID guid = parseGuid(guidText);
    if (m_parent == 0) {
        // A new chart of accounts: it sits above this list's level, so the list does not take it.
        const long id = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(code, name, guid);
        if (!id)
            return nullptr;
        // The hash of accounts no longer matches the database once the record exists, so it is
        // dropped before the new element is handed out.
        CAccountHash::Invalidate();
        CNode* node = CElementRegistry::GetNodeNoLoad(etAccount, id);
        node->m_type = type, node->m_name = name, node->m_guid = guid;
        // A chart is its own plan, so its id is also passed as the plan id.
        SetNodeAccount(node, code, id);
        node->UpdateLabel();
        node->m_flags |= CNode::Loaded;
        return node->GetIDispatch(true);
    }
    long planId = 0;
    QString planText;
    // planId starts as 0 and is filled by this call; the node needs it below.
    const long id = SHORT_ACCOUNT_INFO::DB_CreateNew(m_parent, type, code, name, planId, planText, guid);
    if (!id)
        return nullptr;
    CAccountHash::Invalidate();
    // Code and plan are set before adopt updates the label, in the same order as for a new chart.
    SetNodeAccount(CElementRegistry::GetNodeNoLoad(etAccount, id), code, planId);
    return adopt(id, type, name, guid);
}

IDispatch* CElementCollection::CreateFolder(const QString& name)
{
    return createFolder(name, QString(), false);
}

IDispatch* CElementCollection::CreateFolderGUID(const QString& name, const QString& guid)
{
    return createFolder(name, guid, true);
}

// Only CreateFolderGUID insists on a usable GUID; CreateFolder passes false and goes on without
// one.
IDispatch* CElementCollection::createFolder(const QString& name, const QString& guidText, bool guidRequired)
{
    const GUID guid = parseGuid(guidText);
    if (guidRequired && guid == GUID_NULL)
        ThrowInvalidArgument();
    // The right is checked on the parent folder, as the new one does not exist yet, and before the
    // database is written. Without it the script gets null and nothing is created.
    CAclCheckRights rights;
    rights.Type = etFolder;
    rights.ID = m_parent;
    if (!rights.IsEnabled(acl0002, true))
        return nullptr;
    // Folders take no type from the script: the record and the node both get 0.
    const long id = SHORT_FOLDER_INFO::DB_CreateNew(m_parent, 0, name, guid);
    return id ? adopt(id, 0, name, guid) : nullptr;
}

IDispatch* CElementCollection::Create(SHORT type, const QString& name)
{
    return create(type, name, QString(), false);
}

IDispatch* CElementCollection::CreateGUID(SHORT type, const QString& name, const QString& guid)
{
    return create(type, name, guid, true);
}

// Shared by Create and CreateGUID for agents, entities, binders, templates and miscs; the two
// differ only in whether a GUID must be given. Bad arguments raise an error, while a failed
// database write returns null.
IDispatch* CElementCollection::create(short type, const QString& name, const QString& guidText, bool guidRequired)
{
    const GUID guid = parseGuid(guidText);
    const auto require = [](bool ok) {
        if (!ok)
            ThrowInvalidArgument();
    };
    // Uses GetNode, which loads, because the type must be known here. It is called only with a
    // parent, since id 0 has no node.
    const auto parentType = [this] { return CElementRegistry::GetNode(m_parent, m_kind)->m_type; };
    switch (m_kind) {
    case etAgent: {
        require(type >= 0 && type <= 5 && !name.isEmpty() && !(guidRequired && guid == GUID_NULL));
        const long id = SHORT_AGENT_INFO::DB_CreateNew(m_parent, type, name, guid);
        return id ? adopt(id, type, name, guid) : nullptr;
    }
    case etEntity: {
        // Types 0, 1 and 1001 to 1019 are accepted, both ends included, so 2, 1000 and 1020 raise
        // the error.
        require((type == 0 || type == 1 || (type >= 1001 && type <= 1019)) && !name.isEmpty());
        require(!(guidRequired && guid == GUID_NULL));
        const long id = SHORT_ENTITY_INFO::DB_CreateNew(m_parent, type, name, guid);
        return id ? adopt(id, type, name, guid) : nullptr;
    }
    case etBinder: {
        require(type >= 0 && type <= 1 && !(guidRequired && guid == GUID_NULL) && !name.isEmpty());
        // A binder of type 1 takes no children. At the top level there is no parent to ask, so the
        // test is skipped.
        if (m_parent && parentType() == 1)
            ThrowAutomationError(IDS_NO_CREATE_IN_BINDER);
        SHORT_BINDER_INFO record;
        record.Type = type;
        record.Name = name;
        if (!record.DB_CreateNew(m_parent, guid))
            return nullptr;
        // The node takes the name from the record, not from the argument, so the two agree after
        // the write.
        return adopt(record.ID, type, record.Name, guid);
    }
    case etTemplate: {
        require(type >= 0 && type <= 1 && !name.isEmpty() && !(guidRequired && guid == GUID_NULL));
        // The same rule as for binders: a template of type 1 cannot be a parent.
        if (m_parent && parentType() == 1)
            ThrowAutomationError(IDS_NO_CREATE_IN_TEMPLATE);
        const long id = SHORT_TEMPLATE_INFO::DB_CreateNew(m_parent, type, name, guid);
        return id ? adopt(id, type, name, guid) : nullptr;
    }
    case etMisc: {
        require(type >= -1 && type <= 1 && !name.isEmpty() && !(guidRequired && guid == GUID_NULL));
        SHORT_MISC_INFO record;
        // Below a parent the new record takes over the parent's MscNo, so the parent is read from
        // the database first; when that fails nothing is created. An item cannot have children,
        // and at the top level only the analytic type is allowed.
        if (m_parent) {
            FULL_MISC_INFO parent;
            parent.ID = m_parent;
            if (parent.DB_Load() != LoadResultLoaded)
                return nullptr;
            if (parent.Type == SHORT_MISC_INFO::kItem)
                ThrowAutomationError(IDS_BAD_MISC_TYPE);
            record.MscNo = parent.MscNo;
        } else if (type != SHORT_MISC_INFO::kAnalyticType) {
            ThrowAutomationError(IDS_BAD_MISC_TYPE);
        }
        record.Type = type;
        record.Name = name;
        if (!record.DB_CreateNew(m_parent, guid))
            return nullptr;
        // Miscs do not go through adopt: their object comes from GetMiscDisp, so the id is added
        // to the list here.
        m_ids.push_back(record.ID);
        return CElementRegistry::GetMiscDisp(record.ID);
    }
    // Folders and accounts end here; their dispatch maps lead to their own create methods instead.
    default: ThrowInvalidArgument();
    }
}

// Creates a top-level misc that refers to the agents or the entities instead of having items
// entered by hand. It works only on a list without a parent; Root is stored as the folder of the
// reference, 0 when left out.
IDispatch* CElementCollection::CreateRef(const QString& name, SHORT kind, const COleVariant& root)
{
    const long rootId = optionalLong(root, 0);
    if (m_parent)
        ThrowAutomationError(IDS_BAD_MISC_TYPE);
    if (name.isEmpty() || (kind != etAgent && kind != etEntity))
        ThrowInvalidArgument();
    SHORT_MISC_INFO record;
    record.Name = name;
    record.Type = SHORT_MISC_INFO::kAnalyticType;
    // The check above lets only two kinds through, so whatever is not etAgent is etEntity.
    record.RefKind = kind == etAgent ? SHORT_MISC_INFO::kRefAgents : SHORT_MISC_INFO::kRefEntities;
    record.RefFolderID = rootId;
    if (!record.DB_CreateRef())
        return nullptr;
    m_ids.push_back(record.ID);
    return CElementRegistry::GetMiscDisp(record.ID);
}

// Registers this area's script objects, its part of the type library and the collection factory. A
// repeated call returns at once, so the part is not added twice.
void RegisterElementCollections()
{
    if (!FirstRegistration(&RegisterElementCollections))
        return;
    RegisterElementChildren();
    RegisterGlobalObject();
    RegisterProjectItems();
    RegisterProjectWindow();
    RegisterTaxReportObjects();
    RegisterTemplateInvoker();
    RegisterCurrentOperation();
    RegisterTemplateFormulas();
    RegisterTemplateSelection();
    RegisterTemplateEditor();
    RegisterTemplateElement();
    extAddTypeLibPart(describeCollections);
    // The factory that ElementChildren calls through its hook. The kind is checked here because
    // the collection uses it as an index into the maps and the type names. The ids are copied one
    // by one, as long and LONG need not be the same type.
    extRegisterArea<CTemplateFactories>().elementCollection = [](long kind, const std::vector<long>& ids,
                                                                 long parent) -> IDispatch* {
        if (kind < etFolder || kind > etTemplate)
            return nullptr;
        auto* collection = new CElementCollection(kind, std::vector<LONG>(ids.begin(), ids.end()), parent);
        return collection->GetIDispatch(false); // the creation's reference goes to the caller
    };
}
