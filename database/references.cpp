#include "database/references.h"

namespace zdb::references {

QStringList dangling(Connection& conn)
{
    // The type of the row's number says where its element lives: its own items for a plain type,
    // the agents or the entities for a reference type; a number without a type has lost both.
    Statement q =
        conn.statement("SELECT t.op_id, tm.tr_id, tm.tm_no, tm.msc_id, ty.msc_refkind FROM trans_misc tm "
                       "JOIN transactions t ON t.tr_id = tm.tr_id "
                       "LEFT JOIN misc_items ty ON ty.msc_type = -1 AND ty.msc_no = tm.tm_no "
                       "WHERE ty.msc_id IS NULL "
                       "OR (ty.msc_refkind = 0 AND NOT EXISTS (SELECT 1 FROM misc_items i WHERE i.msc_id = tm.msc_id "
                       "AND i.msc_no = tm.tm_no)) "
                       "OR (ty.msc_refkind = 1 AND NOT EXISTS (SELECT 1 FROM agents a WHERE a.ag_id = tm.msc_id)) "
                       "OR (ty.msc_refkind = 2 AND NOT EXISTS (SELECT 1 FROM entities e WHERE e.ent_id = tm.msc_id)) "
                       "ORDER BY t.op_id, tm.tr_id, tm.tm_no");
    q.run({});
    QStringList lines;
    while (q.next()) {
        const QString where = QStringLiteral("Document %1, transaction %2: analytic %3 names ")
                                  .arg(q.value(0).toInt())
                                  .arg(q.value(1).toInt())
                                  .arg(q.value(2).toInt());
        const int id = q.value(3).toInt();
        if (q.value(4).isNull())
            lines << where + QStringLiteral("the element %1 of an analytic that does not exist.").arg(id);
        else if (q.value(4).toInt() == 1)
            lines << where + QStringLiteral("the agent %1, which does not exist.").arg(id);
        else if (q.value(4).toInt() == 2)
            lines << where + QStringLiteral("the entity %1, which does not exist.").arg(id);
        else
            lines << where + QStringLiteral("the misc element %1, which does not exist.").arg(id);
    }
    return lines;
}

} // namespace zdb::references
