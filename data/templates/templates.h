#pragma once
// Operation templates: the tree of template groups and templates (element kind 6), their cards,
// script texts and links, the templates of a form, and the operations made from a template.

#include "data/reference/elementhead.h"
#include "data/session/conventions.h"
#include "platform/core/datetime.h"
#include "platform/core/guid.h"
#include "platform/core/widefield.h"

#include <QString>
#include <vector>

struct SHORT_TEMPLATE_INFO : ELEMENT_HEAD {
    // Type: 0 a group of templates, 1 to 3 kinds of template.
    long FormID = 0; // the bound project item of the forms registry; 0 none

    // The new element's id below the parent (0: at the top); 0 on a reported failure. An
    // all-zero GUID lets the book make one.
    static long DB_CreateNew(long parent, short type, const QString& name, ::GUID guid);
    static bool DB_Rename(long id, const QString& name);
    // Copies the script text of `source` to `target` and binds the target to `form`; true only
    // when both the read and the write succeed.
    static bool CopyText(long source, long target, long form);
    // Appends to `first` the templates that link to `id` and to `second` those that `id` links
    // to (not emptied first); false after a reported failure, ids appended before it kept.
    static bool LoadLinks(long id, std::vector<long>& first, std::vector<long>& second);
    static bool AddLink(long first, long second);
    static bool DeleteLink(long first, long second);
    // The number of operations made from the template for the own company; 0 when none and
    // after a reported failure.
    static long CountOps(long id);
    // Detaches from the template the own company's operations dated before `date`.
    static bool Unlink(long id, COleDateTime& date);
    // Appends the ids of the own company's operations made from the template and dated on or
    // after `date` (not emptied first); false after a reported failure.
    static bool LoadTmlDate(long id, COleDateTime& date, std::vector<long>& ids);
    // The id of the template with this GUID; 0 when none.
    static long DB_GetGUID(::GUID guid);
    // 0 at once for id 0; else 1 with the parent stored, 3 without a row, 2 after a failure.
    static LoadResult DB_GetParent(long id, long& parent);
};

struct FULL_TEMPLATE_INFO : SHORT_TEMPLATE_INFO {
    WStrField<512> FileName; // the caller's; never sent nor read here
    ::GUID GUID = GUID_NULL;
    long DesignFlag = 0;

    // Loads the card whose id is in ID: 0 for ID 0 (nothing called), 1 loaded, 3 no such
    // template (the record unchanged), 2 after a reported failure.
    LoadResult DB_Load();
    // Writes name, tag, memo, form and design flag.
    bool DB_Save();
    // Reads the script text whole into `text` (emptied first) and the record's form and name;
    // true also when the template has no row or no text.
    bool DB_LoadScript(QString& text);
    // Writes the script text whole, with the form when `updateForm`; false at once for ID 0.
    bool DB_SaveScript(const QString& text, bool updateForm);
};

// True when nothing keeps the template (reported failures answer false).
bool DB_Template_CanDelete(long id);
bool DB_Template_Delete(long id);
// Appends the templates whose name (Short1 0) or tag (Short1 1) matches the pattern as the
// comparison mode Short2 asks, below the group Long1 (0: anywhere), and that the user may see
// (DB_LikeRowWanted; not emptied first); false after a reported failure.
bool DB_Template_FindLike(QUERY_LIKE& like, CGArray<SHORT_TEMPLATE_INFO>& found);

// The templates' row source. The application derives a class per use; the record handed to
// OnRow is the query's row buffer, valid during the call only.
class DBC_TEMPLATE_QUERY {
public:
    virtual ~DBC_TEMPLATE_QUERY() = default;
    virtual void OnRow(const SHORT_TEMPLATE_INFO& row) = 0;

    // One level of the tree, hiding what the access lists hide.
    bool Query(QUERY_TREE& query);
    // The templates bound to the form; for a user who is not an administrator, those the access
    // lists let the user see.
    bool QueryForm(long form);
    // Every template placed anywhere below the group.
    bool QueryNested(long group);

protected:
    DBC_TEMPLATE_QUERY() = default;
};
