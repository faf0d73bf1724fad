// The data objects of vbsrun (ADODB.Connection, Recordset, Command) as a module of their own,
// loaded by vbsrun when a script first creates one of them. They bring the database client
// libraries, whose loading would otherwise more than double the start-up of every script.
//
// vbsrun exports its symbols, so the registration below lands in vbsrun's own class registry
// (and the objects share its error information, strings and locale).
#include "platform/oledb/adoclasses.h"

extern "C" __attribute__((visibility("default"))) void vbsrunRegisterDataObjects()
{
    RegisterAdoClasses();
}
