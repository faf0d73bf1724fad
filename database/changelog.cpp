/*
 * Adds one row to change_log per call while logging is on, stamped with the current time and the
 * connection's user.
 */
#include "database/changelog.h"

#include "database/oledate.h"

namespace zdb::changelog {

void write(Connection& conn, int kind, int id, Action action)
{
    // Asked anew on every call, not remembered; a book without a LOG row counts as off.
    Statement on = conn.statement("SELECT 1 FROM sys_params WHERE name = 'LOG' AND text_value = 'ON'");
    on.run({});
    if (!on.next())
        return;
    conn.statement("INSERT INTO change_log (at, user_name, element_kind, element_id, action) VALUES (?, ?, ?, ?, ?)")
        .run({oleDateNow(), conn.user(), kind, id, int(action)});
}

} // namespace zdb::changelog
