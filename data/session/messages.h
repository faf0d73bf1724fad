#pragma once
// The message texts of the data-access library, by their string ids: the language files hold them,
// the context's text source gives them (base/foundation/texts.h).

#include <QString>

enum : unsigned {
    IDS_DB_NO_ERROR_INFO = 38450,
    IDS_DB_OPENING = 38600,
    IDS_DB_FILE_NOT_FOUND = 38422,
    IDS_DB_BAD_LOGON = 38512,
    IDS_DB_CANNOT_CONNECT = 38511,
    IDS_DB_NOT_OURS = 46006,
    IDS_DB_VERSION_40 = 46005,
    IDS_DB_VERSION_60 = 38420,
    IDS_DB_NEWER = 46009,
    IDS_DB_OLDER = 46028,
    IDS_DB_PAYROLL_NOT_OURS = 46015,
    IDS_DB_PAYROLL_NEWER = 38417,
    IDS_DB_PAYROLL_OLDER = 46029,
    IDS_DB_ELEMENT_NOT_FOUND = 28537,
    IDS_DB_CHANGED_BY_ANOTHER = 38460,
    IDS_DB_LINK_RESTORED = 38461,
    IDS_DB_LINK_DOWN = 38462,
    IDS_DB_LOCKS_LOST = 38463,
    IDS_DB_NO_ADO_CONNECTION = 49630, // %1 the error code in eight hex digits
};

// The text of the id in the interface language ("#<id>" without a text source).
QString DbLoadString(unsigned id);
// The message in the user's language for an error of the book whose SQL state has one (a stale
// save, a lost link to the server); empty for other states. `detail` is the error's own text.
QString DbStateMessage(const QString& sqlState, const QString& detail);
// The text with "%1", "%2" ... replaced by the arguments.
QString DbFormatString(unsigned id, const QString& a1, const QString& a2 = QString());
