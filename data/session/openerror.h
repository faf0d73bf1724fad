#pragma once
// Why the data source's last connection failed, kept also when nothing was shown (a client of
// automation handed the credentials over): the client hears it instead.

#include <QString>

struct CDbOpenError {
    QString Text;
};

CDbOpenError& extGetDbOpenError();
