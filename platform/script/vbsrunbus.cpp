// The automation bus client of vbsrun as a module of its own, loaded when a script first asks for
// a class that another program serves: the bus library stays out of every other script's start-up.
//
// vbsrun exports its symbols, so the client's error information is vbsrun's own.
#include "platform/automation/busclient.h"
#include "platform/com/classregistry.h"

extern "C" __attribute__((visibility("default"))) void vbsrunAutomationBus(LocalServerBridge* bridge)
{
    *bridge = AutomationBusBridge();
}
