#pragma once
// Opens a benchmark's throw-away book through the data source, logged on as the database's owner
// (as an automation client gives its credentials: no dialog). The caller closes it.

#include "data/session/datasource.h"
#include "database/tests/testdb.h"
#include "platform/oledb/udl.h"

namespace benchbook {

inline void OpenAsOwner(const zdbtest::TestDatabase& db)
{
    const QString udl = db.folder() + "/bench.udl";
    oledb::WriteUdlFile(udl, db.initString());
    CIDataSource* ds = extGetIDataSource();
    ds->CredentialsGiven = true;
    ds->LogonUser = db.settings().user;
    ds->LogonPassword = db.settings().password;
    ds->Open(udl);
}

} // namespace benchbook
