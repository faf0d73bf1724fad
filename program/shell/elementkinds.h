#pragma once
// What each kind of element brings to the shell, registered by the area that keeps it: its texts
// and name for the frame's messages, the preload of its cache, its property sheet and the
// commands of its element tree, and the Workarea.FindGUID finder of its objects. The shell's
// messages, trees and finders look a kind up here and know none of them, so a new kind is
// registered where its area registers its other members.

#include "base/foundation/elementtype.h"
#include "platform/core/guid.h"
#include "platform/core/types.h"
#include "platform/core/unknown.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

struct ELEMENT_TEXT_REQUEST;

struct CElementKind {
    // Its texts (WM_ZEM_ELEMTEXT): false when the element does not exist.
    std::function<bool(ELEMENT_TEXT_REQUEST& request)> text;
    // Its name (WM_ZEM_MAINREQUEST) by id and the request's companion value (an enumeration
    // value's enumeration); empty when there is none.
    std::function<QString(long id, long extra)> name;
    // The frame's preload (WM_ZEM_LOADCACHE): reads the ids not cached yet.
    std::function<void(const std::vector<long>& ids)> preload;
    // Its property sheet: true when the user confirmed it (and what changed was written).
    std::function<bool(long id)> properties;
    // The commands of the element tree of this kind on its current item: the item's element id
    // (0 for the top item) in, the id of an element the command made out; true when something
    // changed. A command the kind does not list is not offered.
    std::map<UINT, std::function<bool(long& id)>> treeCommands;
};

// The kind's registration in the current context, made empty at the first call; `kind` is an
// ElementType.
CElementKind& extRegisterElementKind(long kind);
// Registers the Workarea.FindGUID finder of the script's object kind `objectKind` (ElementKinds,
// not ElementType): the object with the GUID, or null when none has it.
void extRegisterGuidFinder(long objectKind, std::function<IDispatch*(const ::GUID& guid)> finder);

// The lookups; each is empty when no area registered it in the current context.
std::function<bool(ELEMENT_TEXT_REQUEST& request)> AreaElementText(long kind);
std::function<QString(long id, long extra)> AreaReferenceName(long kind);
std::function<IDispatch*(const ::GUID& guid)> AreaFinderByGuid(long objectKind);
std::function<void(const std::vector<long>& ids)> AreaPreload(long kind);
std::function<bool(long id)> AreaElementProperties(long kind);
std::function<bool(long& id)> AreaTreeCommand(long treeKind, UINT command);
