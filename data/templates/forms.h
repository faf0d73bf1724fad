#pragma once
// The forms registry: the project items of the book (forms, user dialogs, spreadsheets, script
// modules) with their files, links between them, and the work-area module.

#include "data/session/conventions.h"
#include "platform/core/widefield.h"

#include <QString>
#include <vector>

struct FORM_ITEM_INFO {
    enum : short { kForm = 0, kDialog = 1, kSheet = 2, kModule = 3, kWorkareaModule = 100 };

    long ID = 0;
    short Type = 0;
    long Attr = 0; // kept by the registry; read, never written here
    long AutonumID = 0; // 0 none
    long FolderID = 0; // 0 none
    WStrField<512> Name;
    WStrField<512> FileName;
    WStrField<34> ShortName;
    WStrField<512> Memo;
    WStrField<102> Tag;

    // Writes name, file, short name, memo, autonumbering rule, folder and tag; type and
    // attribute are not sent. Shows the wait cursor.
    bool DB_Save();
    static bool DB_Rename(long id, const QString& name);
    // Marks the script module as the work-area module (0 removes the mark).
    static bool SetWorkareaModule(long id);
    // The file of the work-area module; empty when none is marked or after a reported failure.
    static QString GetWorkareaModule();
    // As SHORT_TEMPLATE_INFO::LoadLinks, for project items.
    static bool LoadLinks(long id, std::vector<long>& first, std::vector<long>& second);
    static bool AddLink(long first, long second);
    static bool DeleteLink(long first, long second);
};

// Registers the item's type, name and file; true with ID set to the new id, false (reported)
// with ID unchanged. Shows the wait cursor.
bool DB_Form_CreateNew(FORM_ITEM_INFO& item);
// True when no template is bound to the item (reported failures answer false).
bool DB_Form_CanDelete(long id);
bool DB_Form_Delete(long id);

// The registry's row source: every item, unfiltered. The record handed to OnRow is valid during
// the call only.
class DBC_FORM_QUERY {
public:
    virtual ~DBC_FORM_QUERY() = default;
    virtual void OnRow(const FORM_ITEM_INFO& row) = 0;
    bool Query();

protected:
    DBC_FORM_QUERY() = default;
};
