/*
 * Maps an element of the program to the list of rights that can be granted on it, each a string id
 * paired with one bit of the access word. The tables are constant arrays, and the four-argument
 * GetRightsTable picks one by kind and hands out a view of all of it or of its leading entries.
 * The three-argument form first looks the element up in the registry to learn whether an account
 * is a chart or an agent has type 5, then calls the other. RightText turns an entry's string id
 * into text on demand, so the tables hold no text themselves.
 */
#include "program/admin/rightstables.h"

#include "platform/ui/resources.h"
#include "program/admin/dbprops.h"
#include "program/admin/options.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"

namespace {

// The rights' texts. The modes of work, the tabs and the settings that a right opens are named by
// the texts that name them elsewhere.
enum : UINT {
    // These numbers are keys that RightText passes to the resource loader, so each must match the
    // id of its string there. Several rights may share one text: IDS_RIGHT_UNITS serves both an
    // entity's right and an item of kArea2.
    IDS_RIGHT_VISIBLE = 49200,
    IDS_RIGHT_CREATE_CHILDREN = 49201,
    IDS_RIGHT_PROPERTIES = 49202,
    IDS_RIGHT_DELETE = 49203,
    IDS_RIGHT_MOVE = 49204,
    IDS_RIGHT_PARAMS_PAGE = 49205,
    IDS_RIGHT_STANDARD_REPORTS = 49206,
    IDS_RIGHT_CREATE_OPERATIONS = 49207,
    IDS_RIGHT_CHANGE_OPERATIONS = 49208,
    IDS_RIGHT_DELETE_OPERATIONS = 49209,
    IDS_RIGHT_SEE_TRANSACTIONS = 49210,
    IDS_RIGHT_CHANGE_TRANSACTIONS = 49211,
    IDS_RIGHT_MOVE_OPERATIONS = 49212,
    IDS_RIGHT_DELETED_FOLDER = 49213,
    IDS_RIGHT_INCOMPLETE_FOLDER = 49214,
    IDS_RIGHT_PERIOD_FOLDER = 49215,
    IDS_RIGHT_CREATE_SUBACCOUNTS = 49216,
    IDS_RIGHT_REPORT_WIZARD = 49217,
    IDS_RIGHT_VIEW_ALL_ACCOUNTS = 49218,
    IDS_RIGHT_CREATE_ACCOUNTS = 49219,
    IDS_RIGHT_FACTS_PAGE = 49220,
    IDS_RIGHT_ALLOW_CHOICE = 49221,
    IDS_RIGHT_UNITS = 49222,
    IDS_RIGHT_ACCOUNTS_PAGE = 49223,
    IDS_RIGHT_SERIES_PAGE = 49224,
    IDS_RIGHT_COMPOSITIONS = 49225,
    IDS_RIGHT_ATTRIBUTES_PAGE = 49226,
    IDS_RIGHT_INCLUDE_OPERATIONS = 49227,
    IDS_RIGHT_EXCLUDE_OPERATIONS = 49228,
    IDS_RIGHT_NO_TEMPLATE_FOLDER = 49229,
    IDS_RIGHT_SET_LINKS = 49230,
    IDS_RIGHT_CHANGE = 49231,
    IDS_RIGHT_COPY_FOR_ALL = 49232,
    IDS_RIGHT_CHANGE_PRICES = 49233,
    IDS_RIGHT_CORRESPONDENTS = 49234,
    IDS_RIGHT_MISC = 49235,
    IDS_RIGHT_CURRENCIES = 49236,
    IDS_RIGHT_PRICE_LISTS = 49237,
    IDS_RIGHT_PRICE_KINDS = 49238,
    IDS_RIGHT_BANKS = 49239,
    IDS_RIGHT_ENUMERATIONS = 49240,
    IDS_RIGHT_TAX_REPORTS = 49241,
    IDS_RIGHT_OTHER = 49242,
    IDS_RIGHT_PRICES = 49243,
    IDS_RIGHT_DB_PARAMS = 49244,
    IDS_RIGHT_DB_FACTS = 49245,
    IDS_RIGHT_EXTERNAL_FILES = 49246,
    IDS_RIGHT_ACTIONS_BUTTON = 49247,
    IDS_RIGHT_COPY_PASTE_DOCUMENTS = 49248,
    // These three lie outside the 49200 run; kArea1 uses the first two and kArea2 the third.
    IDS_AREA_FOLDERS = 23189,
    IDS_AREA_ACCOUNTS = 23122,
    IDS_AREA_AUTONUM = 23209,
};

// A bit has a meaning only together with its kind: 0x8000 is moving operations here but the report
// wizard for accounts, agents and entities. The entries for the root must stay last, because other
// folders get the first 13 entries; a right for every folder goes before them, and the 13 in
// GetRightsTable grows with it.
constexpr RIGHT_DESCR kFolder[] = {{IDS_RIGHT_VISIBLE, 0x1},
                                   {IDS_RIGHT_CREATE_CHILDREN, 0x2},
                                   {IDS_RIGHT_PROPERTIES, 0x4},
                                   {IDS_RIGHT_DELETE, 0x8},
                                   {IDS_RIGHT_MOVE, 0x40},
                                   {IDS_RIGHT_PARAMS_PAGE, 0x10},
                                   {IDS_RIGHT_STANDARD_REPORTS, 0x80},
                                   {IDS_RIGHT_CREATE_OPERATIONS, 0x1000},
                                   {IDS_RIGHT_CHANGE_OPERATIONS, 0x2000},
                                   {IDS_RIGHT_DELETE_OPERATIONS, 0x4000},
                                   {IDS_RIGHT_SEE_TRANSACTIONS, 0x20},
                                   {IDS_RIGHT_CHANGE_TRANSACTIONS, 0x800},
                                   {IDS_RIGHT_MOVE_OPERATIONS, 0x8000},
                                   // The root only.
                                   {IDS_RIGHT_DELETED_FOLDER, 0x100},
                                   {IDS_RIGHT_INCOMPLETE_FOLDER, 0x200},
                                   {IDS_RIGHT_PERIOD_FOLDER, 0x400}};

// Used for ordinary accounts and for the root of kind 1. The report wizard's 0x8000 is the highest
// bit that fits the allowed half; its denial is 0x80000000, the top bit of the word.
constexpr RIGHT_DESCR kAccount[] = {{IDS_RIGHT_VISIBLE, 0x1},
                                    {IDS_RIGHT_CREATE_SUBACCOUNTS, 0x2},
                                    {IDS_RIGHT_PROPERTIES, 0x4},
                                    {IDS_RIGHT_DELETE, 0x8},
                                    {IDS_RIGHT_MOVE, 0x40},
                                    {IDS_RIGHT_PARAMS_PAGE, 0x10},
                                    {IDS_RIGHT_STANDARD_REPORTS, 0x80},
                                    {IDS_RIGHT_REPORT_WIZARD, 0x8000}};

// Differs from kAccount by the extra bit 0x100 and by the text of 0x2, which here speaks of
// accounts and not of subaccounts.
constexpr RIGHT_DESCR kChart[] = {{IDS_RIGHT_VISIBLE, 0x1},         {IDS_RIGHT_VIEW_ALL_ACCOUNTS, 0x100},
                                  {IDS_RIGHT_CREATE_ACCOUNTS, 0x2}, {IDS_RIGHT_PROPERTIES, 0x4},
                                  {IDS_RIGHT_DELETE, 0x8},          {IDS_RIGHT_MOVE, 0x40},
                                  {IDS_RIGHT_PARAMS_PAGE, 0x10},    {IDS_RIGHT_STANDARD_REPORTS, 0x80},
                                  {IDS_RIGHT_REPORT_WIZARD, 0x8000}};

// The entry for type 5 must stay last: all other agents, and the root, get the first 9 entries.
constexpr RIGHT_DESCR kAgent[] = {{IDS_RIGHT_VISIBLE, 0x1},
                                  {IDS_RIGHT_CREATE_CHILDREN, 0x2},
                                  {IDS_RIGHT_PROPERTIES, 0x4},
                                  {IDS_RIGHT_DELETE, 0x8},
                                  {IDS_RIGHT_MOVE, 0x40},
                                  {IDS_RIGHT_PARAMS_PAGE, 0x10},
                                  {IDS_RIGHT_FACTS_PAGE, 0x20},
                                  {IDS_RIGHT_STANDARD_REPORTS, 0x80},
                                  {IDS_RIGHT_REPORT_WIZARD, 0x8000},
                                  // Agents of type 5 only.
                                  {IDS_RIGHT_ALLOW_CHOICE, 0x100}};

// Bits 0x200 to 0x1000 are this kind's own rights; in kFolder the same values stand for folders
// and operations, so a word must not be read with another kind's table.
constexpr RIGHT_DESCR kEntity[] = {
    {IDS_RIGHT_VISIBLE, 0x1},          {IDS_RIGHT_CREATE_CHILDREN, 0x2}, {IDS_RIGHT_PROPERTIES, 0x4},
    {IDS_RIGHT_DELETE, 0x8},           {IDS_RIGHT_MOVE, 0x40},           {IDS_RIGHT_UNITS, 0x800},
    {IDS_RIGHT_ACCOUNTS_PAGE, 0x1000}, {IDS_RIGHT_SERIES_PAGE, 0x200},   {IDS_RIGHT_PARAMS_PAGE, 0x10},
    {IDS_RIGHT_FACTS_PAGE, 0x20},      {IDS_RIGHT_COMPOSITIONS, 0x400},  {IDS_RIGHT_STANDARD_REPORTS, 0x80},
    {IDS_RIGHT_REPORT_WIZARD, 0x8000}};

// Bit 0x100 opens the attributes page here, while in kAgent it is the choice right.
constexpr RIGHT_DESCR kMisc[] = {
    {IDS_RIGHT_VISIBLE, 0x1},         {IDS_RIGHT_CREATE_CHILDREN, 0x2}, {IDS_RIGHT_PROPERTIES, 0x4},
    {IDS_RIGHT_DELETE, 0x8},          {IDS_RIGHT_MOVE, 0x40},           {IDS_RIGHT_ATTRIBUTES_PAGE, 0x100},
    {IDS_RIGHT_PARAMS_PAGE, 0x10},    {IDS_RIGHT_FACTS_PAGE, 0x20},     {IDS_RIGHT_STANDARD_REPORTS, 0x80},
    {IDS_RIGHT_REPORT_WIZARD, 0x8000}};

// Including and excluding operations are separate bits, 0x100 and 0x200, so one can be granted
// without the other.
constexpr RIGHT_DESCR kBinder[] = {{IDS_RIGHT_VISIBLE, 0x1},
                                   {IDS_RIGHT_CREATE_CHILDREN, 0x2},
                                   {IDS_RIGHT_PROPERTIES, 0x4},
                                   {IDS_RIGHT_DELETE, 0x8},
                                   {IDS_RIGHT_MOVE, 0x40},
                                   {IDS_RIGHT_PARAMS_PAGE, 0x10},
                                   {IDS_RIGHT_STANDARD_REPORTS, 0x80},
                                   {IDS_RIGHT_REPORT_WIZARD, 0x8000},
                                   {IDS_RIGHT_INCLUDE_OPERATIONS, 0x100},
                                   {IDS_RIGHT_EXCLUDE_OPERATIONS, 0x200}};

// The root has a table of its own because 0x100 is offered only there and link setting, 0x200,
// only on the templates and groups below it.
constexpr RIGHT_DESCR kTemplateRoot[] = {{IDS_RIGHT_VISIBLE, 0x1},
                                         {IDS_RIGHT_CREATE_CHILDREN, 0x2},
                                         {IDS_RIGHT_PROPERTIES, 0x4},
                                         {IDS_RIGHT_DELETE, 0x8},
                                         {IDS_RIGHT_MOVE, 0x40},
                                         {IDS_RIGHT_PARAMS_PAGE, 0x10},
                                         {IDS_RIGHT_STANDARD_REPORTS, 0x80},
                                         {IDS_RIGHT_NO_TEMPLATE_FOLDER, 0x100},
                                         {IDS_RIGHT_CREATE_OPERATIONS, 0x1000}};

// Bit 0x100 is left out here, as it belongs to the root's table.
constexpr RIGHT_DESCR kTemplate[] = {{IDS_RIGHT_VISIBLE, 0x1},
                                     {IDS_RIGHT_CREATE_CHILDREN, 0x2},
                                     {IDS_RIGHT_PROPERTIES, 0x4},
                                     {IDS_RIGHT_DELETE, 0x8},
                                     {IDS_RIGHT_MOVE, 0x40},
                                     {IDS_RIGHT_SET_LINKS, 0x200},
                                     {IDS_RIGHT_PARAMS_PAGE, 0x10},
                                     {IDS_RIGHT_STANDARD_REPORTS, 0x80},
                                     {IDS_RIGHT_CREATE_OPERATIONS, 0x1000}};

// Bit 0x2 means changing the report, where the tree kinds use it for creating children. The
// parameters and standard-report bits are not offered.
constexpr RIGHT_DESCR kReport[] = {{IDS_RIGHT_VISIBLE, 0x1}, {IDS_RIGHT_CHANGE, 0x2}, {IDS_RIGHT_PROPERTIES, 0x4},
                                   {IDS_RIGHT_DELETE, 0x8},  {IDS_RIGHT_MOVE, 0x40},  {IDS_RIGHT_COPY_FOR_ALL, 0x100}};

// Bit 0x2 is the right to change prices; there is no entry for moving, 0x40.
constexpr RIGHT_DESCR kPriceList[] = {{IDS_RIGHT_VISIBLE, 0x1},
                                      {IDS_RIGHT_PROPERTIES, 0x4},
                                      {IDS_RIGHT_DELETE, 0x8},
                                      {IDS_RIGHT_CHANGE_PRICES, 0x2}};

// The modes of work: the element kinds.
constexpr RIGHT_DESCR kArea1[] = {{IDS_AREA_FOLDERS, 0x1},   {IDS_AREA_ACCOUNTS, 0x2}, {IDS_RIGHT_CORRESPONDENTS, 0x4},
                                  {IDS_KIND_ENTITIES, 0x8},  {IDS_RIGHT_MISC, 0x10},   {IDS_KIND_BINDERS, 0x20},
                                  {IDS_KIND_TEMPLATES, 0x40}};

// The items of the "Service" menu.
constexpr RIGHT_DESCR kArea2[] = {{IDS_RIGHT_CURRENCIES, 0x1},   {IDS_RIGHT_UNITS, 0x2},
                                  {IDS_RIGHT_PRICE_LISTS, 0x4},  {IDS_RIGHT_PRICE_KINDS, 0x8},
                                  {IDS_RIGHT_BANKS, 0x10},       {IDS_RIGHT_ENUMERATIONS, 0x20},
                                  {IDS_RIGHT_TAX_REPORTS, 0x40}, {IDS_AREA_AUTONUM, 0x80}};

// The work view's tabs.
constexpr RIGHT_DESCR kArea3[] = {
    {IDS_DOCUMENTS, 0x1}, {IDS_JOURNAL, 0x2}, {IDS_REPORTS, 0x4}, {IDS_RIGHT_OTHER, 0x8}, {IDS_RIGHT_PRICES, 0x10}};

// The first two entries borrow captions declared in the database properties and options headers,
// so a right reads the same as the page it is named after.
constexpr RIGHT_DESCR kArea4[] = {{IDS_DB_PROTECT_PAGE, 0x1},
                                  {IDS_OPT_PAGE_DESIGNER, 0x2},
                                  {IDS_RIGHT_DB_PARAMS, 0x4},
                                  {IDS_RIGHT_DB_FACTS, 0x8},
                                  {IDS_RIGHT_EXTERNAL_FILES, 0x10},
                                  {IDS_RIGHT_ACTIONS_BUTTON, 0x20},
                                  {IDS_RIGHT_COPY_PASTE_DOCUMENTS, 0x40}};

// Makes a view of the first `count` entries, or of the whole table when no count is given; N is
// deduced from the array. The count must not exceed N, as the span takes it unchecked.
template <size_t N>
std::span<const RIGHT_DESCR> first(const RIGHT_DESCR (&table)[N], size_t count = N)
{
    // The span copies nothing. It stays valid after the call because the tables live as long as
    // the program.
    return std::span<const RIGHT_DESCR>(table, count);
}

} // namespace

// Loads the string at each call, so the result is not tied to the moment the table was built.
QString RightText(const RIGHT_DESCR& r)
{
    return CResources::LoadString(r.text);
}

// Chooses by kind alone, except that kinds 0, 1, 2 and 6 also look at `root` and kind 11 looks at
// `id`. The facts matter only for kinds 1 and 2; the caller must have filled them in, since
// nothing is looked up here.
std::span<const RIGHT_DESCR> GetRightsTable(long id, long kind, bool root, RIGHTS_ELEMENT_FACTS facts)
{
    switch (kind) {
    // 13 cuts off the three entries at the end of kFolder that apply to the root only.
    case 0: return root ? first(kFolder) : first(kFolder, 13);
    // The root of the accounts gets kAccount even if isChart is set.
    case 1: return !root && facts.isChart ? first(kChart) : first(kAccount);
    // 9 drops the last of the ten entries, so an agent of type 5 gets 0x100 in addition and any
    // other agent does not.
    case 2: return !root && facts.isAgentType5 ? first(kAgent) : first(kAgent, 9);
    case 3: return first(kEntity);
    case 4: return first(kMisc);
    case 5: return first(kBinder);
    case 6: return root ? first(kTemplateRoot) : first(kTemplate);
    case 10: return first(kReport);
    case 11:
        // For kind 11 the id names no element but one of four fixed groups of program functions,
        // so another id, 0 included, has no rights to offer.
        switch (id) {
        case 1: return first(kArea1);
        case 2: return first(kArea2);
        case 3: return first(kArea3);
        case 4: return first(kArea4);
        default: return {};
        }
    case 13: return first(kPriceList);
    // An unlisted kind, such as 7, gives an empty span, which a caller can loop over without a
    // special case.
    default: return {};
    }
}

// For callers that hold only an id. With id 12, kind 2 and a node of type 5, isAgentType5 becomes
// true and the whole ten-entry kAgent comes back.
std::span<const RIGHT_DESCR> GetRightsTable(long id, long kind, bool root)
{
    RIGHTS_ELEMENT_FACTS facts;
    // Only accounts and agents have tables that depend on the element, so the registry is not
    // asked for other kinds, nor for a root or id 0.
    if (!root && id != 0 && (kind == 1 || kind == 2)) {
        // If no node is found both facts stay false, and the element gets the plain account table
        // or the shorter agent table.
        if (CNode* node = CElementRegistry::GetNode(id, kind)) {
            // The kind is tested again because m_type is read differently for each: -1 marks a
            // chart among accounts, 5 the special type among agents.
            facts.isChart = kind == 1 && node->m_type == -1;
            facts.isAgentType5 = kind == 2 && node->m_type == 5;
        }
    }
    return GetRightsTable(id, kind, root, facts);
}
