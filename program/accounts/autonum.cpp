/*
 * Lets scripts read, change, create and delete numbering rules, and keeps a per-book cache of rule
 * names for lookups by id or text. The work area members hand out either a single rule read by id
 * or a collection filled with copies of all records; a rule taken from the collection is again a
 * separate object. Setters only mark a rule as modified, and Save carries it to the book. Save,
 * Create and RemoveID each drop the names cache after a successful write, and the next lookup
 * fills it again.
 */
#include "program/accounts/autonum.h"

#include "data/session/bookcaches.h"
#include "data/session/datasource.h"
#include "program/shell/automationerrors.h"
#include "program/shell/findtext.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workareamembers.h"
#include "program/shell/elementkinds.h"
#include "platform/ui/resources.h"

#include <algorithm>
#include <map>
#include <optional>

// The objects' descriptions in the type information.
enum : UINT { IDS_AUTONUM_ITEM_DOC = 50251 };

namespace {

// {027AC3A5-F53B-11D4-A369-0080480180F7}
constexpr GUID IID_IAutonum{0x027ac3a5, 0xf53b, 0x11d4, {0xa3, 0x69, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {8AE18570-BD49-41CB-8DEA-D07B7ED26BEC}
constexpr GUID IID_IAutonums{0x8ae18570, 0xbd49, 0x41cb, {0x8d, 0xea, 0xd0, 0x7b, 0x7e, 0xd2, 0x6b, 0xec}};

constexpr qsizetype kTextWidth = 50; // name, prefix and suffix of a rule

const std::map<long, QString> kNone; // the names while no book is open

// The names cache of the open book: filled on first use, emptied when the rules change.
std::optional<std::map<long, QString>>& names()
{
    return extBookState<std::optional<std::map<long, QString>>>();
}

const std::map<long, QString>& loadedNames()
{
    auto& cache = names();
    // An unset cache means the names are not read yet; a set but empty map means the book has no
    // rules and is not read again.
    if (!cache) {
        if (!extGetIDataSource()->IsOpen())
            return kNone; // no book, no rules (read when one is open)
        struct Rows : DBC_AUTONUM_QUERY {
            std::map<long, QString> names;
            void OnRow(const FORM_AUTONUM_INFO& row) override { names[row.ID] = row.Name.toQString(); }
        } rows;
        if (!rows.LoadAll())
            return kNone; // a failure was shown; the next use reads again
        // Stored only after a complete read, so names from a read that broke off are not kept.
        cache = std::move(rows.names);
    }
    return *cache;
}

// A new rule object for the script: the creation's reference is the script's.
IDispatch* handOut(CAutonum* rule)
{
    return rule->GetIDispatch(false);
}

} // namespace

// ---- CAutonum ---------------------------------------------------------------------------------

CAutonum::CAutonum()
{
    EnableAutomation();
}

// Fills the fields without the setters, so the object starts unmodified and Save writes nothing
// until something changes.
CAutonum::CAutonum(const FORM_AUTONUM_INFO& record)
    : m_id(record.ID), m_name(record.Name), m_prefix(record.Prefix), m_suffix(record.Suffix), m_number(record.Number)
{
    EnableAutomation();
}

const DispatchMap* CAutonum::GetDispatchMap() const
{
    return &dispatchMap();
}

// The alias on DISPID_VALUE makes Name the default member: a script that uses the object where a
// value is wanted gets the name.
const DispatchMap& CAutonum::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IAutonum"), IID_IAutonum);
        m.setDocumentation(CResources::LoadString(IDS_AUTONUM_ITEM_DOC));
        using A = CAutonum;
        DispatchMapBuilder<A>(m)
            .property(u"Name", 1, &A::GetName, &A::SetName)
            .readOnly(u"ID", 2, &A::GetID)
            .alias(u"_Name", DISPID_VALUE, 1)
            .property(u"Prefix", 3, &A::GetPrefix, &A::SetPrefix)
            .property(u"Suffix", 4, &A::GetSuffix, &A::SetSuffix)
            .property(u"Number", 5, &A::GetNumber, &A::SetNumber)
            .readOnly(u"TypeName", 6, &A::GetTypeName)
            .property(u"Modified", 7, &A::GetModified, &A::SetModified)
            .method(u"Save", 8, &A::Save);
        return m;
    }();
    return map;
}

// Reads into a local record, so a failed read leaves the object's fields as they were and only
// sets the not-found mark.
bool CAutonum::Load()
{
    FORM_AUTONUM_INFO record;
    record.ID = m_id;
    if (!record.DB_Load()) {
        m_notFound = true;
        return false;
    }
    m_id = record.ID;
    m_name = record.Name;
    m_prefix = record.Prefix;
    m_suffix = record.Suffix;
    m_number = record.Number;
    return true;
}

// Setting the text a field already has does not mark the rule, so it causes no write in Save. The
// comparison counts letter case.
void CAutonum::setText(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    m_modified = true;
}

void CAutonum::SetName(const QString& value)
{
    setText(m_name, value);
}

void CAutonum::SetPrefix(const QString& value)
{
    setText(m_prefix, value);
}

void CAutonum::SetSuffix(const QString& value)
{
    setText(m_suffix, value);
}

void CAutonum::SetNumber(LONG value)
{
    if (m_number == value)
        return;
    m_number = value;
    m_modified = true;
}

// Cuts the texts before the write: a name of 60 characters becomes its first 50, and stays cut in
// the object even if the write then fails. The names cache is dropped only once the book has
// really changed.
bool CAutonum::Save()
{
    if (!m_modified)
        return true;
    // The book keeps 50 characters of each text; the object keeps what was stored.
    m_name.truncate(kTextWidth);
    m_prefix.truncate(kTextWidth);
    m_suffix.truncate(kTextWidth);
    FORM_AUTONUM_INFO record;
    record.ID = m_id;
    record.Name = m_name;
    record.Prefix = m_prefix;
    record.Suffix = m_suffix;
    record.Number = m_number;
    if (!record.DB_Save())
        return false;
    ResetAutonumNames();
    return true;
}

// ---- CAutonums --------------------------------------------------------------------------------

CAutonums::CAutonums()
{
    EnableAutomation();
}

const DispatchMap* CAutonums::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CAutonums::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IAutonums"), IID_IAutonums);
        m.setDocumentation(CResources::LoadString(IDS_AUTONUM_ITEMS_DOC));
        using A = CAutonums;
        DispatchMapBuilder<A>(m)
            .readOnly(u"Item", 1, &A::Item, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 1)
            .readOnly(u"Count", 2, &A::Count)
            .method(u"Create", 3, &A::Create, {u"Name"})
            .method(u"RemoveID", 4, &A::RemoveID, {u"ID"})
            .method(u"Find", 5, &A::Find, {u"Text", u"Mode", u"Like"})
            .optional(2);
        return m;
    }();
    return map;
}

// Rows are appended to m_records without clearing it, so call this once, on a new collection.
// After a failure the rows read so far remain.
bool CAutonums::LoadAll()
{
    struct Rows : DBC_AUTONUM_QUERY {
        std::vector<FORM_AUTONUM_INFO>* records = nullptr;
        void OnRow(const FORM_AUTONUM_INFO& row) override { records->push_back(row); }
    } rows;
    rows.records = &m_records;
    return rows.LoadAll();
}

// Indexes count from 1: with three rules, 1 gives m_records[0], while 0 and 4 throw. The object is
// built from the collection's copy, so a later Save on it does not show in the collection.
IDispatch* CAutonums::Item(LONG index)
{
    if (index < 1 || index > Count())
        ThrowInvalidArgument();
    return handOut(new CAutonum(m_records[size_t(index - 1)]));
}

// The record goes into the collection after the write, when it carries the id that the rule object
// also takes. A failed write returns null and leaves collection and cache unchanged.
IDispatch* CAutonums::Create(const QString& name)
{
    FORM_AUTONUM_INFO record;
    record.Name = name;
    if (!record.DB_Save())
        return nullptr;
    m_records.push_back(record);
    ResetAutonumNames();
    auto* rule = new CAutonum;
    rule->m_id = record.ID;
    rule->m_name = record.Name;
    return handOut(rule);
}

// Deletes from the book first and from the collection only on success. A rule that the collection
// does not hold, such as one added after it was read, is still deleted and gives true.
bool CAutonums::RemoveID(LONG id)
{
    FORM_AUTONUM_INFO record;
    record.ID = id;
    if (!record.DB_Delete())
        return false;
    ResetAutonumNames();
    const auto it =
        std::find_if(m_records.begin(), m_records.end(), [id](const FORM_AUTONUM_INFO& r) { return r.ID == id; });
    if (it != m_records.end())
        m_records.erase(it);
    return true;
}

// Mode 1 searches the prefixes, 2 the suffixes and any other value the names. The result is the id
// of the first match in collection order, not its index for Item; 0 means no match.
LONG CAutonums::Find(const COleVariant& text, const COleVariant& mode, const COleVariant& like)
{
    const CFindText find(text, mode, like);
    for (const FORM_AUTONUM_INFO& r : m_records) {
        const QString field = find.Mode() == 1   ? r.Prefix.toQString()
                              : find.Mode() == 2 ? r.Suffix.toQString()
                                                 : r.Name.toQString();
        if (find.Matches(field))
            return r.ID;
    }
    return 0;
}

// ---- the names cache --------------------------------------------------------------------------

QString GetAutonumName(long id)
{
    const auto& all = loadedNames();
    const auto it = all.find(id);
    return it == all.end() ? QString() : it->second;
}

bool FindAutonumByName(const QString& text, long& id)
{
    // The map is ordered by id, so of several matching rules the lowest id wins. An empty text is
    // contained in any name and gives the first rule; without a match id stays untouched.
    for (const auto& [ruleId, name] : loadedNames()) {
        if (name.contains(text, Qt::CaseSensitive)) {
            id = ruleId;
            return true;
        }
    }
    return false;
}

void ResetAutonumNames()
{
    // Unsets the cache instead of emptying the map, so the next lookup reads the book. References
    // returned by loadedNames end here and must not be kept across this call.
    names().reset();
}

void RegisterAutonumObjects()
{
    // The members, the name lookup and the release hook below are to be added once; a repeated
    // call stops here.
    if (!FirstRegistration(&RegisterAutonumObjects))
        return;
    extWorkAreaMembers()
        // Workarea.Autonum(ID): a new rule object, Nothing when the book has no such rule.
        .readOnly(u"Autonum", 72,
                  [](LONG id) -> IDispatch* {
                      // Load needs an object that already has its id. If the read fails, no script
                      // will receive the object, so its creation reference is released here.
                      auto* rule = new CAutonum;
                      rule->m_id = id;
                      if (!rule->Load()) {
                          rule->ExternalRelease();
                          return nullptr;
                      }
                      return handOut(rule);
                  },
                  {u"ID"})
        // Workarea.AutoNums: every rule of the book.
        .readOnly(u"AutoNums", 93, [] {
            auto* rules = new CAutonums;
            rules->LoadAll(); // a failure was shown; the collection holds what was read
            return rules->GetIDispatch(false);
        });
    extRegisterElementKind(etAutonum).name = [](long id, long) { return GetAutonumName(id); };
    // The names belong to one book, so they are dropped together with the other caches of the work
    // area.
    extAreaEvents().releaseCaches.push_back(&ResetAutonumNames);
}
