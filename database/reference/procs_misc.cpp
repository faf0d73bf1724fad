// Misc analytics: the analytic dimensions that the users define (element kind 4 of tree_items).
// An analytic type stands at the top of the tree and bears a number of its own; groups and items
// below it carry that number. A reference type (kind 1 agents, 2 entities) offers the elements
// below one folder of that kind instead of items of its own.
//
// Numbering: a new type gets the number after the highest ever given (misc_numbers), unless the
// client brings a number that was never given (a type copied from another book keeps its
// number). Groups and items get the number of their parent's type; a number that differs from it
// is refused, so that an element never carries another type's number.

#include "database/changelog.h"
#include "database/reference/procedures.h"
#include "database/reference/procs_misc.h"
#include "database/reference/records.h"

#include "database/reference/elementargs.h"
#include "database/reference/elementtree.h"
#include "database/reference/placerules.h"
#include "database/reference/treeelement.h"

#include <cmath>
#include <vector>

namespace zdb {

std::span<const Procedure> miscProcedures()
{
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> out;
        for (auto list : {miscElementProcedures(), miscAttributeProcedures(), normProcedures()})
            out.insert(out.end(), list.begin(), list.end());
        return out;
    }();
    return all;
}

namespace procs_misc {

constexpr int kMisc = 4;
constexpr int kAnalyticType = -1;
constexpr int kGroup = 0;
constexpr int kItem = 1;

// The element kinds a reference type offers: 1 agents (tree kind 2), 2 entities (tree kind 3).
int treeKindOfReference(int refKind)
{
    return refKind == 1 ? 2 : refKind == 2 ? 3 : 0;
}

using elementtree::Ancestors;

constexpr treeelement::Table kMiscItems{kMisc,
                                        "misc element",
                                        "SELECT 1 FROM misc_items WHERE msc_guid = ?",
                                        "UPDATE misc_items SET msc_name = ? WHERE msc_id = ?",
                                        "DELETE FROM misc_items WHERE msc_id = ?",
                                        "A misc element with this GUID exists already.",
                                        "The new misc element got no id.",
                                        "The misc element %1 does not exist."};

QString requiredName(const Call& c, int i)
{
    return args::requiredText(c, i, QStringLiteral("A misc element needs a name."));
}

// The GUID of a new element: the one given, or a new one when none is given. A GUID is unique.
QString newGuid(Call& c, int i)
{
    const QString guid = treeelement::guidArg(c, i, kMiscItems);
    treeelement::requireGuidFree(c.conn(), kMiscItems, guid);
    return guid;
}

// Takes a number for a new analytic type: `wanted` when it is not 0 and was never given, else the
// next one after the highest ever given. A number is taken by inserting it, so that two users who
// make types at once never get the same one: the later insert finds the number taken and, for a
// number of the book's choice, tries the next.
int takeNumber(Connection& conn, int wanted)
{
    if (wanted < 0)
        throw Error(Error::Kind::BadInput, QStringLiteral("The number of an analytic type is positive."));
    if (wanted != 0) {
        Statement q =
            conn.statement("INSERT INTO misc_numbers (msc_no) VALUES (?) ON CONFLICT DO NOTHING RETURNING msc_no");
        q.run({wanted});
        if (!q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("The analytic type number %1 is taken.").arg(wanted));
        return wanted;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        Statement q = conn.statement("INSERT INTO misc_numbers (msc_no) SELECT COALESCE(MAX(msc_no), 0) + 1 "
                                     "FROM misc_numbers WHERE 1 = 1 ON CONFLICT DO NOTHING RETURNING msc_no");
        q.run({});
        if (q.next())
            return q.value(0).toInt();
    }
    throw Error(Error::Kind::Refused, QStringLiteral("No number is free for a new analytic type; try again."));
}

// Inserts the element and its main place (ancestors nearest first, 0 past the top); the new id.
int insertElement(Call& c, int type, int number, const QString& name, const QString& guid, int refKind, int refFolder,
                  const Ancestors& ancestors)
{
    return treeelement::insertWithPlace(c.conn(), kMiscItems,
                                        "INSERT INTO misc_items (msc_type, msc_no, msc_name, msc_refkind, "
                                        "msc_reffolder, msc_guid) VALUES (?, ?, ?, ?, ?, ?) RETURNING msc_id",
                                        {type, number, name, refKind, refFolder, guid}, ancestors);
}

QString missingElement(int id)
{
    return treeelement::missing(kMiscItems, id);
}

void requireRow(const Statement& q, int id)
{
    args::requireOneRow(q, missingElement(id));
}

// The number of the analytic type that an element standing below `parent` carries. Refused when
// the parent holds no elements (an item, a reference type); `missing` when there is no parent.
int numberBelow(Connection& conn, int parent, const QString& missing)
{
    Statement q = conn.statement("SELECT msc_type, msc_no, msc_refkind FROM misc_items WHERE msc_id = ?");
    q.run({parent});
    if (!q.next())
        throw Error(Error::Kind::NotFound, missing);
    if (q.value(0).toInt() == kItem)
        throw Error(Error::Kind::Refused, QStringLiteral("A misc item holds no other elements."));
    if (q.value(2).toInt() != 0)
        throw Error(Error::Kind::Refused, QStringLiteral("A reference type holds no elements of its own."));
    return q.value(1).toInt();
}

// (number, name, kind, parent, GUID or NULL) -> new id. Parent 0 makes an analytic type (kind -1)
// with a number of its own; below a type or group (not an item, not a reference type) a group (0)
// or an item (1) with the number of its parent's type.
void bp_misc_createnew(Call& c)
{
    int number = c.argInt(0);
    const QString name = requiredName(c, 1);
    const int type = c.argInt(2), parent = c.argInt(3);
    Ancestors ancestors{};
    if (parent == 0) {
        if (type != kAnalyticType)
            throw Error(Error::Kind::BadInput, QStringLiteral("Only analytic types stand at the top of the misc tree."));
        number = takeNumber(c.conn(), number);
    } else {
        if (type != kGroup && type != kItem)
            throw Error(Error::Kind::BadInput, QStringLiteral("Below an analytic type stand groups and items only."));
        const QString missing = QStringLiteral("The parent %1 of the new misc element does not exist.").arg(parent);
        const std::optional<Ancestors> anc = elementtree::mainPlace(c.conn(), kMisc, parent);
        if (!anc)
            throw Error(Error::Kind::NotFound, missing);
        const int parentNumber = numberBelow(c.conn(), parent, missing);
        elementtree::requireRoomBelow(*anc, QStringLiteral("misc"));
        if (number != 0 && number != parentNumber)
            throw Error(Error::Kind::BadInput,
                        QStringLiteral("The element belongs to the analytic type number %1.").arg(parentNumber));
        number = parentNumber;
        ancestors = elementtree::below(parent, *anc);
    }
    const QString guid = newGuid(c, 4);
    treeelement::created(c, kMiscItems, insertElement(c, type, number, name, guid, 0, 0, ancestors));
}

// (name, reference kind, folder) -> new id: a reference type at the top with a number of its own.
// The folder (0: the whole tree of that kind) must be an element of the kind offered.
void bp_misc_createref(Call& c)
{
    const QString name = requiredName(c, 0);
    const int refKind = c.argInt(1), folder = c.argInt(2);
    const int treeKind = treeKindOfReference(refKind);
    if (treeKind == 0)
        throw Error(Error::Kind::BadInput, QStringLiteral("A reference type offers agents (1) or entities (2)."));
    if (folder != 0 && !elementtree::mainPlace(c.conn(), treeKind, folder))
        throw Error(Error::Kind::NotFound,
                    QStringLiteral("The folder %1 of the reference type does not exist.").arg(folder));
    const int number = takeNumber(c.conn(), 0);
    treeelement::created(c, kMiscItems,
                         insertElement(c, kAnalyticType, number, name, newGuid(c, 3), refKind, folder, {}));
}

// (id) -> the number of the element's type; 0 when there is no such element.
void bp_misc_getno(Call& c)
{
    Statement q = c.conn().statement("SELECT msc_no FROM misc_items WHERE msc_id = ?");
    q.run({c.argInt(0)});
    c.setReturn(q.next() ? q.value(0).toInt() : 0);
}

// (number) -> the id of the analytic type with this number; 0 when none.
void bp_misc_root(Call& c)
{
    Statement q = c.conn().statement("SELECT msc_id FROM misc_items WHERE msc_no = ? AND msc_type = -1");
    q.run({c.argInt(0)});
    c.setReturn(q.next() ? q.value(0).toInt() : 0);
}

// (id, name).
void bp_misc_rename(Call& c)
{
    treeelement::rename(c, kMiscItems, c.argInt(0), requiredName(c, 1));
}

// What keeps an element from being deleted, with the code bp_misc_candelete answers. Areas whose
// records point at misc elements add their check here.
const args::Keeper kKeepers[] = {
    {1, "SELECT 1 FROM tree_items WHERE elem_type = 4 AND a1 = ?"}, // an element or a shortcut below it
    // The analytic of a posting: the element under its own number (an agent or entity that a
    // reference type offers may have the same id under the type's number).
    {2, "SELECT 1 FROM trans_misc tm JOIN misc_items m ON m.msc_id = tm.msc_id AND m.msc_no = tm.tm_no "
        "WHERE tm.msc_id = ?"},
    // A reference type whose number postings carry: it has no elements of its own to keep it.
    {2, "SELECT 1 FROM misc_items t JOIN trans_misc tm ON tm.tm_no = t.msc_no "
        "WHERE t.msc_id = ? AND t.msc_type = -1 AND t.msc_refkind <> 0"},
};

// (id) -> 0 when the element may be deleted, else the code of what keeps it (kKeepers).
int keptBy(Connection& conn, int id)
{
    return args::keptBy(conn, kKeepers, id);
}

void bp_misc_candelete(Call& c)
{
    c.setReturn(keptBy(c.conn(), c.argInt(0)));
}

// (id): the element with its places in the tree and its access-list entries; a type takes its
// attribute set with it (its number is not given again). Refused while anything stands below it.
void bp_misc_delete(Call& c)
{
    const int id = c.argInt(0);
    args::lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM misc_items WHERE msc_id = ?"), id);
    if (const int code = keptBy(c.conn(), id); code == 1)
        throw Error(Error::Kind::Refused,
                    QStringLiteral("The misc element has elements below it and cannot be deleted."));
    else if (code != 0)
        throw Error(Error::Kind::Refused, QStringLiteral("The misc element is used in postings and cannot be deleted."));
    int number = 0, type = 0;
    {
        Statement q = c.conn().statement("SELECT msc_no, msc_type FROM misc_items WHERE msc_id = ?");
        q.run({id});
        if (!q.next())
            throw Error(Error::Kind::NotFound, missingElement(id));
        number = q.value(0).toInt();
        type = q.value(1).toInt();
    }
    if (type == kAnalyticType)
        c.conn().statement("DELETE FROM misc_attrs WHERE msc_no = ?").run({number});
    treeelement::removeRow(c.conn(), kMiscItems, id);
}

// (id). Row: the parent of the element's main place (0 for a type); no row when it has none.
void bp_misc_getparent(Call& c)
{
    elementtree::addParentRow(c, kMisc, c.argInt(0));
}

// (GUID) -> the id of the element with it; 0 when none.
void bp_misc_guid(Call& c)
{
    c.setReturn(args::idByGuid(c.conn(), "SELECT msc_id FROM misc_items WHERE msc_guid = ?", c.arg(0)));
}

// (path 1..8, view option, caller's flags). Rows: the elements directly below the item at the path
// (the analytic types for eight zeros), groups before items, then by name. The view option and
// the flags are the client's own business (what its tree shows and inserts): the rows are the
// same whatever they are. Hidden types are listed too; the client decides what to show, and
// visibility for the user is the client's access-list filter.
void bp_misc_tree(Call& c)
{
    static constexpr auto kTree =
        sqlJoin("SELECT ", zdbColumns(ZDB_MISC_TREE_RECORD).text,
                " FROM tree_items t JOIN misc_items m ON m.msc_id = t.elem_id WHERE " ZDB_TREE_LEVEL(
                    "4") " ORDER BY m.msc_type, zem_fold(m.msc_name), m.msc_id");
    treeelement::levelRows(c, kTree.text);
}

// (seven ids, 0 in unused slots). Rows: those elements in the set layout (id, name, tag, kind,
// number, reference kind, folder), by id.
void bp_misc_load7(Call& c)
{
    static constexpr auto kSet = sqlJoin("SELECT ", zdbColumns(ZDB_MISC_SET_RECORD).text,
                                         " FROM misc_items m WHERE m.msc_id IN (?, ?, ?, ?, ?, ?, ?) ORDER BY m.msc_id");
    treeelement::setRows(c, kSet.text);
}

// (id). Rows: each element placed anywhere below the element (shortcuts included), once, in the
// set layout; nearest first, then groups before items, then by name.
void bp_misc_nested(Call& c)
{
    static constexpr auto kNested =
        sqlJoin("SELECT ", zdbColumns(ZDB_MISC_SET_RECORD).text,
                " FROM misc_items m JOIN (" ZDB_TREE_NESTED(
                    "4") ") n "
                         "ON n.elem_id = m.msc_id ORDER BY n.depth, m.msc_type, zem_fold(m.msc_name), m.msc_id");
    treeelement::nestedRows(c, kNested.text);
}

// Rows: every analytic type (id, number, name, reference kind, folder, flags of its attribute
// set, bit 0 hidden), by name.
void bp_misc_types(Call& c)
{
    Statement q = c.conn().statement("SELECT m.msc_id, m.msc_no, m.msc_name, m.msc_refkind, m.msc_reffolder, a.flags "
                                     "FROM misc_items m LEFT JOIN misc_attrs a ON a.msc_no = m.msc_no "
                                     "WHERE m.msc_type = -1 ORDER BY zem_fold(m.msc_name), m.msc_id");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (element, pattern, number, reserved, field). Rows: the groups and items whose name (field 0;
// field 1: tag; any other: the name) contains the pattern without regard to case, placed anywhere
// below the element (0: anywhere) and, when the number is not 0, of the type with that number;
// by name. The pattern's characters are taken literally; an empty pattern finds nothing. The
// fourth parameter is reserved: the client sends 0 and it is not read.
void bp_misc_like(Call& c)
{
    const QString pattern = args::likeLiteral(c.argText(1).toLower());
    const int under = c.argInt(0), number = c.argInt(2);
    Statement q = c.conn().statement(
        "SELECT m.msc_id, m.msc_type, m.msc_name, m.msc_tag, m.msc_no FROM misc_items m "
        "WHERE ? <> '' AND m.msc_type <> -1 AND (CAST(? AS INTEGER) = 0 OR m.msc_no = ?) "
        "AND (CAST(? AS INTEGER) = 0 OR EXISTS (SELECT 1 FROM tree_items t WHERE t.elem_type = 4 "
        "AND t.elem_id = m.msc_id AND ? IN (t.a1, t.a2, t.a3, t.a4, t.a5, t.a6, t.a7, t.a8))) "
        "AND zem_fold(CASE CAST(? AS INTEGER) WHEN 1 THEN m.msc_tag ELSE m.msc_name END) LIKE ? ESCAPE '\\' "
        "ORDER BY zem_fold(m.msc_name), m.msc_id");
    q.run({pattern, number, number, under, under, c.argInt(4), QLatin1Char('%') + pattern + QLatin1Char('%')});
    c.addResult(ResultSet(std::move(q)));
}

// (id). Row: the card; sums as money, dates as dates.
void bp_misc_load(Call& c)
{
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_MISC_CARD_RECORD).text, " FROM misc_items WHERE msc_id = ?");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_MISC_CARD_RECORD)));
}

// A sum parameter as stored: NULL, or ten-thousandths. A 64-bit integer is a currency value
// (ten-thousandths already); a 32-bit integer or a double is an amount in units, rounded to the
// nearest ten-thousandth (halves to even, as currency conversions round). Text is refused
// rather than guessed: the client sends numbers.
QVariant sumArg(const Call& c, int i)
{
    const QVariant v = c.arg(i);
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return v.toLongLong();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short: return v.toLongLong() * 10000;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double units = v.toDouble() * 10000.0;
        if (!std::isfinite(units) || std::fabs(units) > 9.2e18)
            break;
        return qlonglong(std::nearbyint(units));
    }
    default: break;
    }
    throw Error(Error::Kind::BadInput, QStringLiteral("A sum of the misc element is not an amount."));
}

// (id, name, tag, memo, string 1-3, long 1-3, sum 1-3, date 1-3): writes the card; kind, number,
// reference, place and GUID are not changed here.
void bp_misc_save(Call& c)
{
    zdbCutSavedTexts(c, ZDB_MISC_CARD_RECORD);
    const int id = c.argInt(0);
    QVariantList values{requiredName(c, 1)};
    for (int i = 2; i <= 9; ++i)
        values << c.arg(i);
    for (int i = 10; i <= 12; ++i)
        values << sumArg(c, i);
    for (int i = 13; i <= 15; ++i)
        values << args::dateArg(c, i, QStringLiteral("A date of the misc element"));
    values << id;
    Statement q =
        c.conn().statement("UPDATE misc_items SET msc_name = ?, msc_tag = ?, msc_memo = ?, msc_str1 = ?, msc_str2 = ?, "
                           "msc_str3 = ?, msc_long1 = ?, msc_long2 = ?, msc_long3 = ?, msc_sum1 = ?, msc_sum2 = ?, "
                           "msc_sum3 = ?, msc_date1 = ?, msc_date2 = ?, msc_date3 = ? WHERE msc_id = ?");
    q.run(values);
    requireRow(q, id);
    changelog::write(c.conn(), kMisc, id, changelog::Action::Changed);
}

const Procedure kProcedures[] = {
    {"bp_misc_createnew", bp_misc_createnew, "iviiv", element(acl::kMisc, 3, acl::kEdit)},
    {"bp_misc_createref", bp_misc_createref, "vii", element(acl::kMisc, -1, acl::kEdit)},
    {"bp_misc_getno", bp_misc_getno, "i", Access::Reads, kAnyone},
    {"bp_misc_root", bp_misc_root, "i", Access::Reads, kAnyone},
    {"bp_misc_rename", bp_misc_rename, "it", element(acl::kMisc, 0, acl::kEdit)},
    {"bp_misc_candelete", bp_misc_candelete, "i", Access::Reads, kAnyone},
    {"bp_misc_delete", bp_misc_delete, "i", element(acl::kMisc, 0, acl::kEdit)},
    {"bp_misc_getparent", bp_misc_getparent, "i", Access::Reads, kAnyone},
    {"bp_misc_guid", bp_misc_guid, "v", Access::Reads, kAnyone},
    {"bp_misc_tree", bp_misc_tree, "vvvvvvvvvv", Access::Reads, kAnyone},
    {"bp_misc_load7", bp_misc_load7, "iiiiiii", Access::Reads, kAnyone},
    {"bp_misc_nested", bp_misc_nested, "i", Access::Reads, kAnyone},
    {"bp_misc_types", bp_misc_types, "", Access::Reads, kAnyone},
    {"bp_misc_like", bp_misc_like, "itivi", Access::Reads, kAnyone},
    {"bp_misc_load", bp_misc_load, "i", Access::Reads, kAnyone},
    {"bp_misc_save", bp_misc_save, "ivvvvvvvvvvvvvvv", element(acl::kMisc, 0, acl::kEdit)},
};

} // namespace procs_misc

std::span<const Procedure> miscElementProcedures()
{
    return procs_misc::kProcedures;
}

// A moved element or a shortcut keeps the rules of creation: a type at the top, a group or item
// below a type or group of its own number, so that it never stands under one type while it
// carries another's number.
void placerules::miscPlace(Connection& conn, int element, const Ancestors& anc, bool)
{
    int type = 0, number = 0;
    {
        Statement q = conn.statement("SELECT msc_type, msc_no FROM misc_items WHERE msc_id = ?");
        q.run({element});
        if (!q.next())
            throw Error(Error::Kind::NotFound, procs_misc::missingElement(element));
        type = q.value(0).toInt();
        number = q.value(1).toInt();
    }
    const int parent = anc[0];
    if ((parent == 0) != (type == procs_misc::kAnalyticType))
        throw Error(Error::Kind::Refused, parent == 0
                                              ? QStringLiteral("Only analytic types stand at the top of the misc tree.")
                                              : QStringLiteral("An analytic type stands at the top of the misc tree."));
    if (parent == 0)
        return;
    if (const int parentNumber = procs_misc::numberBelow(conn, parent, procs_misc::missingElement(parent));
        parentNumber != number)
        throw Error(Error::Kind::Refused,
                    QStringLiteral("The misc element belongs to the analytic type number %1 and cannot stand "
                                   "below the type number %2.")
                        .arg(number)
                        .arg(parentNumber));
}

} // namespace zdb
