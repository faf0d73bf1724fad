// Access lists, rights words and the document-state rights of the logged-on user. Entries belong
// to holders (users and groups, named as stored); the user's own rows are always read from the
// server's idea of who is logged on, never from a name the client gives.

#include "database/access/holders.h"
#include "database/access/procedures.h"
#include "database/error.h"

namespace zdb {

namespace {

// (kind: 0 every kind, else one ElementType). Rows: holder, kind, id, word, second word.
void bp_acl_load(Call& c)
{
    const int kind = c.argInt(0);
    std::vector<QVariantList> rows;
    for (const QString& holder : currentHolders(c.conn())) {
        Statement q = c.conn().statement("SELECT holder, elem_type, elem_id, flags, flags2 FROM acl_entries "
                                         "WHERE holder = ? AND (elem_type = ? OR ? = 0) ORDER BY elem_type, elem_id");
        q.run({holder, kind, kind});
        while (q.next())
            rows.push_back({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
    }
    c.addResult(ResultSet(std::move(rows)));
}

// (holder, kind, id, word, second word): both words 0 remove the entry.
void bp_acl_setflag(Call& c)
{
    const QString holder = storedHolderName(c.conn(), c.argText(0));
    if (holder.isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("An access-list entry needs a user or group."));
    if (c.argInt(3) == 0 && c.argInt(4) == 0) {
        c.conn()
            .statement("DELETE FROM acl_entries WHERE holder = ? AND elem_type = ? AND elem_id = ?")
            .run({holder, c.argInt(1), c.argInt(2)});
    } else {
        c.conn()
            .statement("INSERT INTO acl_entries (holder, elem_type, elem_id, flags, flags2) "
                       "VALUES (?, ?, ?, ?, ?) ON CONFLICT (holder, elem_type, elem_id) DO UPDATE "
                       "SET flags = excluded.flags, flags2 = excluded.flags2")
            .run({holder, c.argInt(1), c.argInt(2), c.argInt(3), c.argInt(4)});
    }
}

// (kind, id). Rows: holder, word, second word, is a group.
void bp_acl_loadforelem(Call& c)
{
    std::vector<QVariantList> rows;
    {
        Statement q = c.conn().statement(
            "SELECT holder, flags, flags2 FROM acl_entries WHERE elem_type = ? AND elem_id = ? ORDER BY holder");
        q.run({c.argInt(0), c.argInt(1)});
        while (q.next())
            rows.push_back({q.value(0), q.value(1), q.value(2), 0});
    }
    for (QVariantList& row : rows) {
        row[3] = isGroupName(c.conn(), row[0].toString()) ? 1 : 0;
        row[0] = clientHolderName(row[0].toString());
    }
    c.addResult(ResultSet(std::move(rows)));
}

// Rows: kind, (unused), word - the groups' rows first, the user's own last.
void bp_user_loadrights(Call& c)
{
    std::vector<QVariantList> rows;
    for (const QString& holder : currentHolders(c.conn())) {
        Statement q = c.conn().statement("SELECT kind, mask FROM holder_rights WHERE holder = ? ORDER BY kind");
        q.run({holder});
        while (q.next())
            rows.push_back({q.value(0), QVariant(), q.value(1)});
    }
    c.addResult(ResultSet(std::move(rows)));
}

// Two sets: (state, action bits) and (state, next state) of the user's holders.
void bp_state_rights(Call& c)
{
    std::vector<QVariantList> flags, next;
    for (const QString& holder : currentHolders(c.conn())) {
        {
            Statement q = c.conn().statement("SELECT state_id, flags FROM state_flags WHERE holder = ?");
            q.run({holder});
            while (q.next())
                flags.push_back({q.value(0), q.value(1)});
        }
        Statement q = c.conn().statement("SELECT state_id, next_id FROM state_next WHERE holder = ?");
        q.run({holder});
        while (q.next())
            next.push_back({q.value(0), q.value(1)});
    }
    c.addResult(ResultSet(std::move(flags)));
    c.addResult(ResultSet(std::move(next)));
}

// (holder, mask, kind).
void bp_right_mask(Call& c)
{
    c.conn()
        .statement("INSERT INTO holder_rights (holder, kind, mask) VALUES (?, ?, ?) "
                   "ON CONFLICT (holder, kind) DO UPDATE SET mask = excluded.mask")
        .run({storedHolderName(c.conn(), c.argText(0)), c.argInt(2), c.argInt(1)});
}

// (holder, kind). Row: kind, mask.
void bp_right_getflag(Call& c)
{
    Statement q = c.conn().statement("SELECT kind, mask FROM holder_rights WHERE holder = ? AND kind = ?");
    q.run({storedHolderName(c.conn(), c.argText(0)), c.argInt(1)});
    c.addResult(ResultSet(std::move(q)));
}

// Row: the number of holders with a restriction word that restricts something.
void bp_right_cntusr(Call& c)
{
    Statement q = c.conn().statement("SELECT count(*) FROM holder_rights WHERE kind = -5 AND mask <> 0");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

void bp_right_enumflags(Call& c)
{
    Statement q = c.conn().statement("SELECT value, description FROM right_flags ORDER BY value");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

const Procedure kProcedures[] = {
    {"bp_acl_load", bp_acl_load, "i", Access::Reads, kAnyone},
    {"bp_acl_setflag", bp_acl_setflag, "tiiii", kAdmin},
    {"bp_acl_loadforelem", bp_acl_loadforelem, "ii", Access::Reads, kAdmin},
    {"bp_user_loadrights", bp_user_loadrights, "", Access::Reads, kAnyone},
    {"bp_state_rights", bp_state_rights, "", Access::Reads, kAnyone},
    {"bp_right_mask", bp_right_mask, "tii", kAdmin},
    {"bp_right_getflag", bp_right_getflag, "ti", Access::Reads, kAnyone},
    {"bp_right_cntusr", bp_right_cntusr, "", Access::Reads, kAnyone},
    {"bp_right_enumflags", bp_right_enumflags, "", Access::Reads, kAnyone},
};

} // namespace

std::span<const Procedure> aclProcedures()
{
    return kProcedures;
}

} // namespace zdb
