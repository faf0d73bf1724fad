#pragma once
// The rights that the user interface offers for each kind of element: the string id of its text and
// one bit of the allowed half of the access word (the denied half holds the same bit 16 places higher).
// The same bits are the ones the rest of the program tests.

#include "platform/core/types.h"

#include <QString>

#include <span>

struct RIGHT_DESCR {
    UINT text; // string id
    DWORD bit;
};

// The table for an element: the kind, its id, and whether it is the root of the kind (id 0). An
// account's table depends on whether it is a chart of accounts and an agent's on its type; the
// caller passes what the element object says (chart: account type -1; agent type 5). Kinds
// without rights give an empty table.
struct RIGHTS_ELEMENT_FACTS {
    bool isChart = false;
    bool isAgentType5 = false;
};
std::span<const RIGHT_DESCR> GetRightsTable(long id, long kind, bool root, RIGHTS_ELEMENT_FACTS facts);
// The same, with the facts looked up through the element object registry.
std::span<const RIGHT_DESCR> GetRightsTable(long id, long kind, bool root);

// The right's text in the interface language.
QString RightText(const RIGHT_DESCR& r);

// The word's allowed and denied halves for one right.
inline bool IsRightAllowed(DWORD word, DWORD bit)
{
    return (word & bit) != 0;
}
inline bool IsRightDenied(DWORD word, DWORD bit)
{
    return ((word >> 16) & bit) != 0;
}
inline DWORD MakeAccessWord(DWORD allow, DWORD deny)
{
    return (deny << 16) | (allow & 0xFFFF);
}
