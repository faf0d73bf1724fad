#pragma once
// What the binding objects share: reading a written value, the like mode and root arguments, the
// element searches by a text in one of the element's fields, the element selector, and the
// parameters and facts of a bound element.

#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"

#include <QString>

class CNode;

// The global object's VoidValue: a request to ask the user.
inline constexpr VARTYPE kVoidValue = VT_VOID;

// The written value without a by-reference wrapper. Property values arrive as plain VARIANTs:
// VoidValue is a type no VARIANT copy accepts, so it is passed on as a marker of its own.
COleVariant PlainValue(const VARIANT& value);
// A 16- or 32-bit integer value as an id; false for a value of another type.
bool IdOfValue(const COleVariant& value, long& id);
// A value of a type the property does not take: error 29004.
[[noreturn]] void ThrowBadValueType();
// An optional like mode: 0 when missing; outside 0..2 raises 10000.
long LikeMode(const COleVariant& like);
long OptionalRoot(const COleVariant& root);

// The element selector (objecthooks.h) with its request flags (1 the subtree of `root`, 2 groups
// may be chosen, 4 the root's children at the top); `id` is the current element in and the chosen
// one out. Raises 29090 naming `member` while no selector is linked.
bool SelectElementFor(const QString& member, long kind, long flags, long root, long& id);

// Searches by a text in a field of the kind's elements. An empty text gives id 0 and true; one
// element found gives its id; of several the user chooses one in the kind's list; none shows the
// kind's message and gives false.
bool FindAccountLike(const QString& member, long& id, const QString& text, int field);
bool FindAgentLike(const QString& member, long& id, const QString& text, int field, int like, long root);
// None found asks whether to choose through the selector (items only, below the root).
bool FindEntityLike(const QString& member, long root, const QString& text, long& id, int field, int like);
// For an analytic over agents or items, the search of that kind.
bool FindMiscLike(const QString& member, int field, const QString& text, long& id, long number, int like);

// The search field that a field name gives for folders, binders, templates and misc elements:
// empty or "Name" 0, "Tag" 1; any other raises 10000.
int NameOrTagField(const QString& field);

// The search fields of counterparties (0 "Name" ... 12 "Passport", in the order of their search)
// and of items (0 "Name", 1 "Tag", 2 "Cat", 3 "Nom", 4 "Art", 5 "Bar"), named in any case; an
// empty name is the name; any other raises 10000.
int AgentField(const QString& field);
int EntityField(const QString& field);

// The parameters and facts of an element, read afresh: `qualifier` is the element's type within
// its kind where its values depend on it (a misc item's analytic), else 0. Empty for no element.
QString ElementParamString(CNode* node, long qualifier, const QString& name);
COleVariant ElementParamValue(CNode* node, long qualifier, const QString& name);
// The date argument of the fact members: a date as given, else today without the time.
COleDateTime FactDate(const COleVariant& date);
QString ElementFactString(CNode* node, long qualifier, const QString& name, const COleVariant& date);
COleVariant ElementFactValue(CNode* node, long qualifier, const QString& name, const COleVariant& date);
