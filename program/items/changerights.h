#pragma once
// The rights that the script objects of prices, parameters and facts check before they change
// the book: the same rights the program's own dialogs and commands ask for, so a script cannot
// do what the user could not do by hand. A refusal shows the access-denied message once.

#include "base/foundation/elementtype.h"
#include "data/access/acl.h"
#include "program/accounts/changerights.h" // CanChangeBook, HasDatabaseRight
// A right on one price list: its own entry, or the entry of all price lists when it has none.
bool HasPriceListRight(long listId, ACL_COMMON_FLAGS flag);

// Database group 2: the price lists dialog (4) and the price kinds dialog (8).
inline constexpr ACL_COMMON_FLAGS kPriceListsDialog = acl0004;
inline constexpr ACL_COMMON_FLAGS kPriceKindsDialog = acl0008;
// Price list entries: 2 edit prices, 4 edit the list.
inline constexpr ACL_COMMON_FLAGS kPriceListEditPrices = acl0002;
inline constexpr ACL_COMMON_FLAGS kPriceListEdit = acl0004;
// Database group 4: the database parameters (4) and facts (8) pages.
inline constexpr ACL_COMMON_FLAGS kDatabaseParams = acl0004;
inline constexpr ACL_COMMON_FLAGS kDatabaseFacts = acl0008;

// The checks a change of an element's parameters or facts needs: for the database its page
// right; the other carriers check their own rights before they hand out their collections.
bool CanChangeValuesOf(ElementType kind, ACL_COMMON_FLAGS databaseFlag);

// The right to edit the element (its access list's flag 4, as its property pages ask it), which
// also covers the lists it owns: an entity's series and units.
bool CanChangeElement(ElementType kind, long id);

// The entity's lists as its sheet's pages change them: the page's flag (series 512, units 2048)
// and the right to edit the entity. The recipes ask their own flag alone (kEntityRecipes).
inline constexpr ACL_COMMON_FLAGS kEntitySeriesPage = acl0200;
inline constexpr ACL_COMMON_FLAGS kEntityRecipes = acl0400;
inline constexpr ACL_COMMON_FLAGS kEntityUnitsPage = acl0800;
bool CanChangeEntityList(long entityId, ACL_COMMON_FLAGS page);
