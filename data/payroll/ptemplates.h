#pragma once
// Payroll templates: a tree of groups and templates, each with the method codes it applies.

#include "data/session/conventions.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

struct SHORT_PTEMPLATE_INFO {
    long ID = 0;
    long ParentID = 0;
    short Type = 0; // 0 a group
    WStrField<512> Name;
    WStrField<102> Tag;
    WStrField<512> Memo;
    long LongA = 0;
    short ShortA = 0;
    COleVariant DateA, DateB;
    WStrField<512> TextA;
    long LongB = 0;

    // The first row replaces the record; no row leaves it as it was.
    bool DB_Load();
    // Saves the card (not the kind, the group or LongA); ID 0 adds a template at the top, whose
    // id this call does not return.
    bool DB_Update();
    static bool DB_Delete(long id);
    static bool DB_AddMethod(long id, long code);
    static bool DB_RemoveMethod(long id, long code);
    // The book keeps nothing that forbids deleting a template.
    static bool DB_CanDelete(long) { return true; }
};

class DBC_PTEMPLATE_TREE {
public:
    virtual ~DBC_PTEMPLATE_TREE() = default;
    virtual void OnTemplateRow(SHORT_PTEMPLATE_INFO* row) = 0;
    bool Query(QUERY_TREE& query);
};

// ID the template, SecondID the method code; the other members are not filled.
struct PTEMPLATE_METHOD_INFO {
    long ID = 0;
    WStrField<102> TextA;
    long SecondID = 0;
    WStrField<102> TextB;
    long LongA = 0;
};

class DBC_PTEMPLATE_METHODS {
public:
    virtual ~DBC_PTEMPLATE_METHODS() = default;
    virtual void OnMethodRow(PTEMPLATE_METHOD_INFO* row) = 0;
    bool QueryForTemplate(long id);
};

// The templates' links to agents and documents are not kept by the book: these answer true and
// change nothing.
struct PTEMPLATE_AGENT {
    bool DB_Load() { return true; }
    static bool DB_AddAgent(long, long) { return true; }
    static bool DB_DeleteAgent(long, long) { return true; }
    static bool DB_LoadAgentList(long, CGArray<long>&) { return true; }
    static bool DB_LoadAllAgents(long, CGArray<long>&) { return true; }
};

struct PTEMPLATE_DOCUMENT {
    static bool QueryMethods(long, CGArray<long>&) { return true; }
};

class DBC_PTEMPLATE_AGENTS {
public:
    virtual ~DBC_PTEMPLATE_AGENTS() = default;
    bool QueryPTemplate(long) { return true; }
};

class DBC_PTEMPLATE_DOCUMENTS {
public:
    virtual ~DBC_PTEMPLATE_DOCUMENTS() = default;
    bool QueryPTemplate(long) { return true; }
};
