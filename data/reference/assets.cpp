#include "data/reference/assets.h"

#include "data/session/rowquery.h"

LoadResult ASSET_INFO::DB_Load()
{
    if (EntID == 0)
        return LoadResult(0);
    ASSET_INFO card;
    const LoadResult result = DbReported(LoadResultFailed, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_asset_load} ?"));
        cmd.SetI4(1, qint32(EntID));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            return LoadResultNoRow;
        rs.GetVariant(1, &card.DateIn);
        rs.GetWStr(2, card.InActNo);
        rs.GetVariant(3, &card.InActDate);
        rs.GetWStr(4, card.Manufacturer);
        rs.GetVariant(5, &card.ManufDate);
        rs.GetWStr(6, card.Passport);
        rs.GetWStr(7, card.ManufNo);
        rs.GetWStr(8, card.Code);
        rs.GetVariant(9, &card.Percent);
        rs.GetVariant(10, &card.DateOut);
        rs.GetWStr(11, card.AuxText1);
        rs.GetVariant(12, &card.AuxDate);
        rs.GetVariant(13, &card.UsefulLife);
        rs.GetWStr(14, card.AuxText2);
        return LoadResultLoaded;
    });
    if (result == LoadResultLoaded) {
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
        DB_SetDateParam(cmd, 2, DateIn);
        cmd.SetWStr(3, InActNo, 102, true);
        DB_SetDateParam(cmd, 4, InActDate);
        cmd.SetWStr(5, Manufacturer, 512, true);
        DB_SetDateParam(cmd, 6, ManufDate);
        cmd.SetWStr(7, Passport, 102, true);
        cmd.SetWStr(8, ManufNo, 102, true);
        cmd.SetWStr(9, Code, 66, true);
        DB_SetMoneyParam(cmd, 10, Percent, true);
        DB_SetDateParam(cmd, 11, DateOut);
        cmd.SetWStr(12, AuxText1, 102, true);
        DB_SetDateParam(cmd, 13, AuxDate);
        DB_SetMoneyParam(cmd, 14, UsefulLife, true);
        cmd.SetWStr(15, AuxText2, 258, true);
        cmd.Execute();
        return true;
    });
}
