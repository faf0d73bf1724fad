// Autonumbering rules and the numbers they give.
//
// What the procedures decide: a rule's counter (an_number) is the number its next document
// receives. Giving a number is one UPDATE that advances the counter and returns the number it had,
// so two users who save at once never get the same number (the row lock on PostgreSQL, the single
// writer on SQLite); a number whose document is then not saved is not given again (a gap, never a
// duplicate). The number is the prefix, the counter in decimal digits and the suffix. A rule that
// does not exist gives no row. Deleting a rule that is gone already does nothing. A number is
// given only to a user who may write documents (create or change them) in a folder that uses the
// rule (a form numbered by it is that folder's form, or is kept in it): anyone else would only
// burn numbers.

#include "database/access/userrights.h"
#include "database/operations/procedures.h"
#include "database/operations/records.h"
#include "database/reference/elementargs.h"

#include <optional>

namespace zdb {

using namespace args;

namespace procs_autonum {

void bp_autonum_loadall(Call& c)
{
    static constexpr auto kAll =
        sqlJoin("SELECT ", zdbColumns(ZDB_AUTONUM_RECORD).text, " FROM autonum_rules ORDER BY zem_fold(an_name), an_id");
    Statement q = c.conn().statement(kAll.text);
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

void bp_autonum_load(Call& c)
{
    static constexpr auto kOne =
        sqlJoin("SELECT ", zdbColumns(ZDB_AUTONUM_RECORD).text, " FROM autonum_rules WHERE an_id = ?");
    Statement q = c.conn().statement(kOne.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (id, name, prefix, suffix, counter) -> the rule's id; id 0 adds a rule.
void bp_autonum_update(Call& c)
{
    const int id = c.argInt(0);
    c.setReturn(insertOrUpdate(c.conn(), id,
                               "INSERT INTO autonum_rules (an_name, an_prefix, an_suffix, an_number) VALUES (?, ?, ?, ?) "
                               "RETURNING an_id",
                               "UPDATE autonum_rules SET (an_name, an_prefix, an_suffix, an_number) = (?, ?, ?, ?) "
                               "WHERE an_id = ?",
                               {c.arg(1), c.arg(2), c.arg(3), c.isNull(4) ? 0 : c.argInt(4)},
                               QStringLiteral("The autonumbering rule %1 does not exist.").arg(id)));
}

void bp_autonum_delete(Call& c)
{
    c.conn().statement("DELETE FROM autonum_rules WHERE an_id = ?").run({c.argInt(0)});
}

void requireNumberingWriter(Connection& conn, int rule)
{
    std::optional<UserRights> local;
    const UserRights& who = userRights(conn, local);
    if (who.admin)
        return;
    Statement q = conn.statement("SELECT COALESCE(folder_id, 0) FROM forms WHERE autonum_id = ? UNION "
                                 "SELECT f.fld_id FROM folders f JOIN forms m ON m.form_id = f.fld_form "
                                 "WHERE m.autonum_id = ?");
    q.run({rule, rule});
    while (q.next()) {
        const long folder = long(q.integer(0));
        if (aclGranted(conn, who, acl::kFolder, folder, acl::kCreateOps, true)
            || aclGranted(conn, who, acl::kFolder, folder, acl::kChangeOps, true))
            return;
    }
    throw Error(Error::Kind::Refused, QStringLiteral("Доступ запрещен!"));
}

// (rule id) -> one row: the next document number of the rule; no row for no such rule.
void bp_operation_autonum(Call& c)
{
    requireNumberingWriter(c.conn(), c.argInt(0));
    Statement q = c.conn().statement("UPDATE autonum_rules SET an_number = an_number + 1 WHERE an_id = ? "
                                     "RETURNING an_prefix, an_number - 1, an_suffix");
    q.run({c.argInt(0)});
    std::vector<QVariantList> rows;
    if (q.next())
        rows.push_back({q.text(0) + QString::number(q.integer(1)) + q.text(2)});
    c.addResult(ResultSet(std::move(rows)));
}

const Procedure kProcedures[] = {
    {"bp_autonum_loadall", bp_autonum_loadall, "", Access::Reads, kAnyone},
    {"bp_autonum_load", bp_autonum_load, "i", Access::Reads, kAnyone},
    {"bp_autonum_update", bp_autonum_update, "ittti", area(acl::kAutonums)},
    {"bp_autonum_delete", bp_autonum_delete, "i", area(acl::kAutonums)},
    {"bp_operation_autonum", bp_operation_autonum, "i", kAnyWriter},
};

} // namespace procs_autonum

std::span<const Procedure> autonumProcedures()
{
    return procs_autonum::kProcedures;
}

} // namespace zdb
