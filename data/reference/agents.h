#pragma once
// Agents, the counterparties of the book (companies, persons, departments, workers, banks and
// their groups) in one tree: the row and card records with their database operations, and the
// row source of the tree, the search, id sets, nested agents and the own companies.

#include "data/reference/elementhead.h"
#include "data/session/conventions.h"
#include "platform/core/guid.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

#include <QString>

struct SHORT_AGENT_INFO : ELEMENT_HEAD {
    // Fields by which a caller might look one agent up; no look-up is made yet (DB_FindOne).
    enum FindOneMode : int { FindOneByCode = 0, FindOneByVatNo = 1, FindOneByRegNo = 2 };

    WStrField<102> Code;
    WStrField<102> TabNo; // personnel number
    WStrField<102> VatNo;
    WStrField<18> ShortText;
    COleVariant DateIn; // VT_EMPTY when not set
    COleVariant DateOut; // VT_EMPTY when not set
    long Extra = 0; // returned by the nested query only

    // The new agent's id; 0 on failure (reported). An all-zero GUID lets the book make one.
    static long DB_CreateNew(long parent, short type, const QString& name, ::GUID guid);
    static bool DB_Rename(long id, const QString& name);
    // True when nothing keeps the agent; failures are shown only when `report`.
    static bool DB_CanDelete(long id, bool report);
    static bool DB_Delete(long id);
    static bool DB_ChangeType(long id, short type);
    // 0 at once for id 0; else 1 with the parent stored, 3 without a row, 2 after a reported failure.
    static LoadResult DB_GetParent(long id, long& parent);
    // The id of the agent with this GUID; 0 when none.
    static long DB_GetGUID(::GUID guid);
    // Adds the id itself and every agent nested below it to the set (not emptied first).
    static bool DB_LoadNested(long id, CSet<long>& set);
    // True when another agent carries the text: kind 0 in its code, 1 its VAT number, 2 its
    // registration number; any other kind asks for the code.
    static bool DB_HasDuplicate(const QString& text, int kind, long ownId);
    static long DB_GetMyCompanyCount();
    static long DB_GetFirstMyCompanyID();
    static long DB_FindOne(FindOneMode mode, const COleVariant& value);
};

struct FULL_AGENT_INFO : SHORT_AGENT_INFO {
    WStrField<512> Address;
    WStrField<102> Phone;
    WStrField<102> RegNo;
    WStrField<512> Passport;
    WStrField<512> ExtraText; // kept for the record's layout; no operation reads or writes it
    WStrField<512> EMail;
    WStrField<512> WWW;
    WStrField<512> Contact;
    WStrField<102> Country;
    ::GUID GUID = GUID_NULL;

    // Loads the card whose id is in ID: 0 for ID 0 (nothing called), 1 loaded, 3 no such agent
    // (the record unchanged), 2 after a reported failure.
    LoadResult DB_Load();
    bool DB_Save();
};

// The agents' row source. The application derives a class per use and overrides the callback it
// needs; the record handed over is valid during the call only.
class DBC_AGENT_QUERY {
public:
    virtual ~DBC_AGENT_QUERY() = default;

    // Rows of the tree, search, nested and own-company queries.
    virtual void OnRow(SHORT_AGENT_INFO& row);
    // Rows of the set query and of the department query of the payroll.
    virtual void OnSetRow(FULL_AGENT_INFO& row);

    // One level of the tree, hiding what the access lists hide.
    bool Query(QUERY_TREE& query);
    // Agents found by a pattern, each judged by the access lists with its own path.
    bool Query(QUERY_LIKE& query);
    // The agents of the set, seven per execution; no filter.
    bool Query(const CSet<long>& set);
    bool QueryNested(long id);
    bool QueryMyCompanies();
    // The workers of a department in a payroll period (defined with the payroll).
    bool QueryDepPeriod(long department, long period);

protected:
    DBC_AGENT_QUERY() = default;
};

// Reads the eleven columns of the set layout (id, name, tag, type, code, personnel number, VAT
// number, registration number, short text, two dates) into a fresh record.
void DB_ReadAgentSetRow(const oledb::Rowset& rs, FULL_AGENT_INFO& row);
