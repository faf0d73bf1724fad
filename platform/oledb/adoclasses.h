#pragma once
// The script-facing data objects in the class registry, under the identifiers and names by which
// scripts create them: CreateObject("ADODB.Connection"), "ADODB.Recordset", "ADODB.Command".

#include "platform/core/guid.h"

extern const CLSID CLSID_AdoConnection;
extern const CLSID CLSID_AdoRecordset;
extern const CLSID CLSID_AdoCommand;

// Registers the three classes; runs once however often it is called.
void RegisterAdoClasses();
