/*
 * Moves one asset card between memory and the database, a procedure for each direction; the reader
 * and the binder are built from one record definition. DbReported turns a failure into the return
 * value.
 */
#include "data/reference/assets.h"

#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/reference/records.h"

namespace {

DB_RECORD_READER(readAssetCard, ASSET_INFO, ZDB_ASSET_CARD_RECORD)
DB_RECORD_BINDER(bindAssetCard, ASSET_INFO, ZDB_ASSET_CARD_RECORD)

} // namespace

LoadResult ASSET_INFO::DB_Load()
{
    if (EntID == 0)
        return LoadResult(0);
    // The row is read into a separate card, so a failure halfway through leaves this record
    // untouched.
    ASSET_INFO card;
    const LoadResult result = DbReported(LoadResultFailed, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_asset_load} ?"));
        cmd.SetI4(1, qint32(EntID));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            return LoadResultNoRow;
        readAssetCard(rs, card);
        return LoadResultLoaded;
    });
    if (result == LoadResultLoaded) {
        // The fresh card starts with EntID 0 and the assignment replaces the whole record, so the
        // id is carried over first.
        card.EntID = EntID;
        *this = card;
    }
    return result;
}

bool ASSET_INFO::DB_Save()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_asset_save} ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?"));
        cmd.SetI4(1, qint32(EntID));
        bindAssetCard(cmd, 1, *this);
        cmd.Execute();
        return true;
    });
}
