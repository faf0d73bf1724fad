#pragma once
// The kinds of database elements, shared by every deliverable. Three numberings meet here: the
// element types (ElementType, as the frame's messages and the trees carry them), the automation
// kinds (ElementKinds: an element type + 1, as scripts see them) and the access-list kinds
// (AccessListKind: an element type, or a list that has no element type).

#include "platform/core/types.h"

enum ElementType : std::int32_t {
    etFolder = 0,
    etAccount = 1,
    etAgent = 2,
    etEntity = 3,
    etMisc = 4,
    etBinder = 5,
    etTemplate = 6,
    etMethodCode = 7,
    etUserTable = 8,
    etDocument = 9,
    etReport = 10,
    etDatabase = 11,
    etForm = 14, // a project item: a form or a user dialog
    // The reference kinds whose texts and names the program's areas give (WM_ZEM_ELEMTEXT,
    // WM_ZEM_MAINREQUEST, WM_ZEM_LOADCACHE); they have no tree.
    etSeries = 16,
    etEnumValue = 17,
    etEnum = 18,
    etAutonum = 19,
    etBank = 24,
    etPriceKind = 26,
    etUnit = 27,
    etCurrency = 28,
    etPriceList = 29,
    etNorm = 45,
    etUntemplated = 30,
    etIncomplete = 31,
    etAllDocuments = 32,
    etAccPlan = 33,
    etTrash = 34,
    etFavorites = 39,
};

// The automation enumeration ElementKinds.
enum ElementKinds : std::int32_t {
    zmFolder = 1,
    zmAccount = 2,
    zmAgent = 3,
    zmEntity = 4,
    zmMisc = 5,
    zmBinder = 6,
    zmTemplate = 7,
    zmOperation = 10,
    zmForm = 15,
    zmBank = 25,
    zmUnit = 28,
};

// The kinds of access lists (ACL_INFO) that no element type names; the other lists are keyed by
// the element type of their elements.
enum AccessListKind : std::int32_t {
    alPriceList = 13,
};
// The key of such a list where the access lists take an element type.
inline constexpr ElementType AccessListKey(AccessListKind kind)
{
    return static_cast<ElementType>(kind);
}

// The one conversion between the two numberings.
inline constexpr LONG ElementTypeToAutomation(LONG type)
{
    return type + 1;
}
inline constexpr ElementType AutomationToElementType(LONG kind)
{
    return static_cast<ElementType>(kind - 1);
}
static_assert(ElementTypeToAutomation(etDocument) == zmOperation && ElementTypeToAutomation(etBank) == zmBank
              && ElementTypeToAutomation(etUnit) == zmUnit && ElementTypeToAutomation(etForm) == zmForm);

// The key name that names a kind's stored view settings; null for kinds without one.
const char16_t* ElementKeyName(ElementType type);
