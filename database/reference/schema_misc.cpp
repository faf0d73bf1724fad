#include "database/reference/schema_reference.h"

namespace zdb {

namespace {

// Misc analytics: the analytic types (msc_type -1) at the top of their tree, groups (0) and items
// (1) below them; every element carries the number of its type. A reference type (msc_refkind 1
// agents, 2 entities) offers the elements below one folder of that kind and has no items of its
// own. Sums are 64-bit ten-thousandths, dates automation days, GUIDs the braced upper-case text.
//
// misc_numbers holds every number ever given to a type, so that a number is never given twice,
// not even after its type was deleted: other records keep analytics by number.
//
// misc_attrs is the attribute set of a type number: the used-attribute mask, the twelve captions,
// what element each long attribute refers to, and the flags (bit 0: the type is hidden; NULL as
// none).
//
// Norms: two-key tables of numbers; a value row with idx2 0 keeps the key of the first axis at
// idx1, one with idx1 0 the key of the second axis at idx2, any other a cell. A value may be NULL
// in data brought from elsewhere; it reads as 0.
const char* const kTables[] = {
    "CREATE TABLE misc_items (msc_id {ID}, msc_type INTEGER NOT NULL, msc_no INTEGER NOT NULL, "
    "msc_name TEXT NOT NULL, msc_tag TEXT, msc_memo TEXT, msc_str1 TEXT, msc_str2 TEXT, msc_str3 TEXT, "
    "msc_long1 INTEGER, msc_long2 INTEGER, msc_long3 INTEGER, msc_sum1 {BIG}, msc_sum2 {BIG}, "
    "msc_sum3 {BIG}, msc_date1 {REAL}, msc_date2 {REAL}, msc_date3 {REAL}, "
    "msc_refkind INTEGER NOT NULL DEFAULT 0, msc_reffolder INTEGER NOT NULL DEFAULT 0, "
    "msc_guid TEXT NOT NULL UNIQUE)",
    "CREATE INDEX misc_items_no ON misc_items (msc_no, msc_type)",
    "CREATE TABLE misc_numbers (msc_no INTEGER PRIMARY KEY)",
    "CREATE TABLE misc_attrs (msc_no INTEGER PRIMARY KEY, used_mask {BIG}, "
    "str1_caption TEXT, str2_caption TEXT, str3_caption TEXT, "
    "long1_caption TEXT, long2_caption TEXT, long3_caption TEXT, "
    "long1_refkind INTEGER, long2_refkind INTEGER, long3_refkind INTEGER, "
    "sum1_caption TEXT, sum2_caption TEXT, sum3_caption TEXT, "
    "date1_caption TEXT, date2_caption TEXT, date3_caption TEXT, flags {BIG})",
    "CREATE TABLE norms (norm_id {ID}, norm_name TEXT NOT NULL, norm_code TEXT, norm_text1 TEXT, "
    "norm_text2 TEXT, norm_memo TEXT)",
    "CREATE TABLE norm_values (norm_id INTEGER NOT NULL REFERENCES norms(norm_id) ON DELETE CASCADE, "
    "idx1 INTEGER NOT NULL, idx2 INTEGER NOT NULL, value {REAL}, PRIMARY KEY (norm_id, idx1, idx2))",
};

} // namespace

void createMiscTables(Connection& conn)
{
    for (const char* text : kTables)
        conn.execDirect(conn.dialect().ddl(QString::fromUtf8(text)));
}

} // namespace zdb
