#pragma once
// The script editor's event list: the names of the events an object can fire, as its event
// interface describes them.

#include "base/foundation/messages.h"
#include "platform/com/automationobject.h"

class QComboBox;
struct ITypeInfo;

// Adds the name of every method of `typeInfo` (null: nothing), leaving out restricted, hidden
// and non-browsable ones and property accessors. An entry's item data is the method's parameter
// list as a handler declares it ("ByRef Cancel", "Kind, Param"), none without parameters. A
// failing call stops the list there and shows "Error!".
void extEnumEvents(ITypeInfo* typeInfo, QComboBox* combo);

// Empties the list, adds the events of `object`'s interface `eventsIid` from its own type library
// (none for GUID_NULL) and selects the first.
void FillEventList(CAutomationObject& object, REFIID eventsIid, QComboBox* combo);
