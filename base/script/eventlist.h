#pragma once
// The script editor's event list: the names of the events an object can fire, as its event
// interface describes them.

#include "platform/com/automationobject.h"

class QComboBox;
struct ITypeInfo;

// Window message a script document sends its first view to fill the editor's object list
// (the combo box in wParam, 1 in lParam).
constexpr UINT WM_SCRIPT_FILLMEMBERS = 0x495;

// Adds the name of every method of `typeInfo` (null: nothing), leaving out restricted, hidden
// and non-browsable ones and property accessors. Stops at the first failing call.
void extEnumEvents(ITypeInfo* typeInfo, QComboBox* combo);

// Empties the list, adds the events of `object`'s interface `eventsIid` from its own type library
// (none for GUID_NULL) and selects the first.
void FillEventList(CAutomationObject& object, REFIID eventsIid, QComboBox* combo);
