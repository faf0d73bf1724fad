/*
 * Gives scripts a search over one kind of element. CreateElementFinderDisp checks the kind and
 * returns an automation object around a single CElementFinder, and the dispatch map routes script
 * calls to its private methods. AddCriteria translates the script's words into numeric codes and
 * collects them, Find runs the search, and Elems hands the found ids to the collection factory.
 * These calls and the Browse dialog share that one finder, so each works on the state the last one
 * left.
 */
#include "program/shell/elementfinderdisp.h"

#include "base/foundation/elementtype.h"
#include "data/templates/elementfinder.h"
#include "platform/com/errorinfo.h"
#include "platform/core/contexthook.h"
#include "platform/ui/cmdtarget.h"
#include "program/shell/automationerrors.h"
#include "program/shell/objecthooks.h"
#include "platform/ui/resources.h"

#include <array>
#include <vector>

// The objects' descriptions in the type information.
enum : UINT { IDS_ELEMENT_FINDER_DOC = 50257 };

namespace {

// {F01D841B-3D0B-414F-B1AA-52BFA1F0F697}
constexpr GUID IID_IElementFinder{0xf01d841b, 0x3d0b, 0x414f, {0xb1, 0xaa, 0x52, 0xbf, 0xa1, 0xf0, 0xf6, 0x97}};

// The searchable fields of each kind, in the order of their codes.
const std::vector<const char*>& fieldsOf(long kind)
{
    // A name's position is its code, so inserting or reordering names changes the codes after it.
    // The same name may differ between kinds: "MEMO" is 2 here but 3 for accounts.
    static const std::vector<const char*> common{"NAME", "TAG", "MEMO"};
    static const std::vector<const char*> accounts{"NAME", "CODE", "TAG", "MEMO"};
    static const std::vector<const char*> agents{"NAME",  "TAG",      "MEMO",  "CODE",   "VATNO",
                                                 "TABNO", "PASSPORT", "PHONE", "ADDRESS"};
    static const std::vector<const char*> entities{"NAME", "TAG", "CAT", "NOM", "ART", "BAR", "MEMO"};
    static const std::vector<const char*> miscs{"NAME", "TAG", "MEMO", "STR1", "STR2", "STR3"};
    switch (kind) {
    case etAccount: return accounts;
    case etAgent: return agents;
    case etEntity: return entities;
    case etMisc: return miscs;
    default: return common;
    }
}

// Case and outer blanks don't matter: " code " gives 1 for an account and 3 for an agent, but -1
// for a kind on the common list.
long fieldCode(long kind, const QString& text)
{
    const QString name = text.trimmed().toUpper();
    const auto& fields = fieldsOf(kind);
    for (size_t i = 0; i < fields.size(); ++i)
        if (name == QLatin1String(fields[i]))
            return long(i);
    return -1;
}

// Gives 0, 1 or 2 for the three accepted spellings and -1 for anything else, such as "like"
// without its star or an empty text.
long compareCode(const QString& text)
{
    const QString compare = text.trimmed().toLower();
    if (compare == QLatin1String("*like*"))
        return 0;
    if (compare == QLatin1String("="))
        return 1;
    if (compare == QLatin1String("like*"))
        return 2;
    return -1;
}

class CElementFinderDisp : public CCmdTarget {
public:
    CElementFinder m_finder;

    CElementFinderDisp(long kind, long extra)
    {
        EnableAutomation();
        m_finder.Kind = kind;
        m_finder.AnalyticNo = extra;
    }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        // Built at the first call and then shared by all finders, so nothing in it may depend on
        // one object.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IElementFinder"), IID_IElementFinder);
            m.setDocumentation(CResources::LoadString(IDS_ELEMENT_FINDER_DOC));
            DispatchMapBuilder<CElementFinderDisp>(m)
                .readOnly(u"Elems", 1, &CElementFinderDisp::GetElems)
                .method(u"AddCriteria", 2, &CElementFinderDisp::AddCriteria, {u"Field", u"Compare", u"Value"})
                .method(u"Find", 3, &CElementFinderDisp::Find)
                .method(u"NewFind", 4, &CElementFinderDisp::NewFind)
                .method(u"Browse", 5, &CElementFinderDisp::Browse, {u"Flags"});
            return m;
        }();
        return map;
    }

private:
    // Null when no collection factory is installed. Before the first search the id list is simply
    // empty.
    IDispatch* GetElems()
    {
        const auto& make = extAreaHook(&CTemplateFactories::elementCollection);
        if (!make)
            return nullptr;
        std::vector<long> ids;
        ids.reserve(m_finder.Results.size());
        for (const CElementFinder::FindResult& r : m_finder.Results)
            ids.push_back(r.ID);
        return make(m_finder.Kind, ids, 0);
    }

    void AddCriteria(const QString& field, const QString& compare, const COleVariant& value)
    {
        const long comparison = compareCode(compare);
        const long code = fieldCode(m_finder.Kind, field);
        // Both words are checked before the criteria are touched, so a refused call leaves them as
        // they were.
        if (comparison < 0 || code < 0)
            ThrowInvalidArgument();
        // The conversion works in place and the caller's value is const, so a copy is turned into
        // text: the number 15 is searched as "15".
        COleVariant text(value);
        text.ChangeType(VT_BSTR);
        CElementFinder::FindCriteria c;
        c.Comparison = comparison;
        c.Field = code;
        c.Value = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.bstrVal));
        m_finder.Criteria.push_back(c);
    }

    // The old results go first, so a search without a hit doesn't leave the previous ids for
    // Elems.
    bool Find()
    {
        m_finder.Results.clear();
        return m_finder.Find() == CElementFinder::Found;
    }

    // Drops the criteria only; the last results stay readable through Elems until they are
    // replaced.
    void NewFind() { m_finder.Criteria.clear(); }

    // The user's own search in the find dialog of the kind; without the dialog in the program the
    // script learns it instead of getting a search that silently did nothing.
    void Browse(LONG)
    {
        const ElementBrowser& browse = ElementBrowseHook();
        if (!browse)
            ThrowUnavailable(QStringLiteral("ElementFinder.Browse"));
        browse(m_finder);
    }
};

} // namespace

// Returned by reference so that the installing area can assign its dialog; Browse tests it for
// empty at each call.
ElementBrowser& ElementBrowseHook()
{
    return zemHook<CElementFinder, ElementBrowser>();
}

IDispatch* CreateElementFinderDisp(long elementType, long extra)
{
    // This range test relies on etFolder and etTemplate being the lowest and highest kinds
    // allowed.
    if (elementType < etFolder || elementType > etTemplate)
        return nullptr;
    auto* finder = new CElementFinderDisp(elementType, extra);
    return finder->GetIDispatch(false); // the creation's reference goes to the caller
}
