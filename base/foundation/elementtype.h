#pragma once
// The kinds of database elements, shared by every deliverable. Automation clients see the
// same kinds shifted by one.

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
    etPriceList = 13,
    etForm = 14,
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
    zmForm = 15,
};

inline constexpr LONG ElementTypeToAutomation(ElementType type)
{
    return type + 1;
}
inline constexpr ElementType AutomationToElementType(LONG kind)
{
    return static_cast<ElementType>(kind - 1);
}

// The key name that names a kind's stored view settings; null for kinds without one.
const char16_t* ElementKeyName(ElementType type);
