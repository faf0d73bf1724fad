/*
 * Turns each registry operation into one stored procedure call, handed to shared helpers that run
 * it and report failures. Saving and listing go through a reader and a binder generated from one
 * record description, so both follow the same list of fields. Links are handled by the pair loader
 * that templates use as well.
 */
#include "data/templates/forms.h"

#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "data/templates/links.h"
#include "database/templates/records.h"

namespace {

DB_RECORD_READER(readFormItem, FORM_ITEM_INFO, ZDB_FORM_RECORD)
DB_RECORD_BINDER(bindFormItem, FORM_ITEM_INFO, ZDB_FORM_RECORD)

} // namespace

bool FORM_ITEM_INFO::DB_Save()
{
    CDbWaitCursor wait;
    return DbReported(false, [&] {
        CPSession ps;
        // The binder fills the markers from 1 on, so the order of the record's fields has to agree
        // with the procedure's eight parameters.
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_form_save} ?, ?, ?, ?, ?, ?, ?, ?"));
        bindFormItem(cmd, 1, *this);
        cmd.Execute();
        return true;
    });
}

bool FORM_ITEM_INFO::DB_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{call bp_form_rename} ?, ?", id, name);
}

bool FORM_ITEM_INFO::SetWorkareaModule(long id)
{
    return DB_ExecProcId(u"{call bp_form_setworkarea} ?", id);
}

QString FORM_ITEM_INFO::GetWorkareaModule()
{
    QString file;
    return DB_ExecProcLoadString(u"{call bp_form_getworkarea}", file);
}

bool FORM_ITEM_INFO::LoadLinks(long id, std::vector<long>& first, std::vector<long>& second)
{
    // The procedure has to return the two ids of a pair in columns 1 and 2, where the shared
    // loader reads them.
    return DB_LoadPairLinks(QStringLiteral("{call bp_form_loadlinks} ?"), id, first, second);
}

bool FORM_ITEM_INFO::AddLink(long first, long second)
{
    return DB_ExecProcId2(u"{call bp_form_addlink} ?, ?", first, second);
}

bool FORM_ITEM_INFO::DeleteLink(long first, long second)
{
    return DB_ExecProcId2(u"{call bp_form_deletelink} ?, ?", first, second);
}

bool DB_Form_CreateNew(FORM_ITEM_INFO& item)
{
    CDbWaitCursor wait;
    // Marker 1 is the procedure's return value, which becomes the new id, so the inputs start at
    // 2.
    return DB_RunSave(QStringLiteral("{? = call bp_form_createnew} ?, ?, ?"), item.ID, [&](oledb::Command& cmd) {
        cmd.SetWStr(2, item.Name, 512, true);
        cmd.SetI2(3, item.Type);
        cmd.SetWStr(4, item.FileName, 512, true);
    });
}

bool DB_Form_CanDelete(long id)
{
    return DB_ExecProcCanDelete(u" {? = call bp_form_candelete} ?", id, true);
}

bool DB_Form_Delete(long id)
{
    return DB_ExecProcId(u" {call bp_form_delete} ?", id);
}

bool DBC_FORM_QUERY::Query()
{
    FORM_ITEM_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_form_loadall}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            // One buffer serves the whole query. It is reset before each read so that nothing of
            // the previous item remains, and a handler that needs a row later must copy it.
            row = FORM_ITEM_INFO();
            readFormItem(rs, row);
            OnRow(row);
        });
}
