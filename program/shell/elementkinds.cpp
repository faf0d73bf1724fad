/*
 * Keeps what the areas registered for each kind in the state of the current context and answers
 * the shell's lookups from it. Registration fills the maps; a lookup returns a copy of the stored
 * function, or an empty one.
 */
#include "program/shell/elementkinds.h"

#include "platform/core/context.h"

#include <utility>

namespace {

// The two maps have different keys, ElementType and the script's object kind, so a number from one
// must not be looked up in the other.
struct KindRegistry {
    std::map<long, CElementKind> kinds;
    std::map<long, std::function<IDispatch*(const ::GUID&)>> guidFinders;
};

// Searches with find, as operator[] would add an empty entry for an unknown kind.
const CElementKind* findKind(long kind)
{
    const auto& kinds = zemState<KindRegistry>().kinds;
    const auto it = kinds.find(kind);
    return it == kinds.end() ? nullptr : &it->second;
}

// A member of the kind's registration, or an empty one.
template <class Member>
Member memberOf(long kind, Member CElementKind::*member)
{
    const CElementKind* k = findKind(kind);
    return k ? k->*member : Member();
}

} // namespace

CElementKind& extRegisterElementKind(long kind)
{
    // Later calls return the same entry, so its members can be filled in several steps.
    return zemState<KindRegistry>().kinds[kind];
}

void extRegisterGuidFinder(long objectKind, std::function<IDispatch*(const ::GUID& guid)> finder)
{
    // A second finder for the same object kind replaces the first.
    zemState<KindRegistry>().guidFinders[objectKind] = std::move(finder);
}

std::function<bool(ELEMENT_TEXT_REQUEST&)> AreaElementText(long kind)
{
    return memberOf(kind, &CElementKind::text);
}

std::function<QString(long, long)> AreaReferenceName(long kind)
{
    return memberOf(kind, &CElementKind::name);
}

std::function<IDispatch*(const ::GUID&)> AreaFinderByGuid(long objectKind)
{
    const auto& finders = zemState<KindRegistry>().guidFinders;
    const auto it = finders.find(objectKind);
    return it == finders.end() ? nullptr : it->second;
}

std::function<void(const std::vector<long>&)> AreaPreload(long kind)
{
    return memberOf(kind, &CElementKind::preload);
}

std::function<bool(long)> AreaElementProperties(long kind)
{
    return memberOf(kind, &CElementKind::properties);
}

std::function<bool(long&)> AreaTreeCommand(long treeKind, UINT command)
{
    // An unregistered kind and an unlisted command both give an empty function, so callers need
    // one test.
    const CElementKind* k = findKind(treeKind);
    if (!k)
        return nullptr;
    const auto it = k->treeCommands.find(command);
    return it == k->treeCommands.end() ? nullptr : it->second;
}
