#pragma once
// The database information sheet (command 30830): the server and connection page and the
// statistics page, read-only.

#include "base/ui/hcsheet.h"

enum : UINT {
    ID_DB_INFO = 30830,
    IDS_DB_INFO = 22022,
    IDD_DB_INFO_SERVER = 465,
    IDC_DB_INFO_SERVER_NAME = 11004, // the server page's read-only fields
    IDC_DB_INFO_SERVER_VERSION = 11006,
    IDC_DB_INFO_SERVER_DATE = 11005,
    IDC_DB_INFO_SERVER_DESCRIPTION = 11062,
    IDC_DB_INFO_CONNECTED_AT = 11009,
    IDC_DB_INFO_CONNECTED_FOR = 11010,
    IDD_DB_INFO_STAT = 516,
    IDC_DB_INFO_STAT_FIRST = 1077, // five counters in a row: accounts, counterparties, operations,
                                   // transactions, documents
};

// How long the connection has been open: "%H ч. %M мин. %S сек.", each two digits, seconds
// rounded; whole days come first ("1 дн. ...") so that a long session does not read as a short one.
QString FormatConnectionTime(double seconds);

class CInfoPPSQL : public CHCPropertyPage {
public:
    CInfoPPSQL() : CHCPropertyPage(IDD_DB_INFO_SERVER) {}
    BOOL OnInitDialog() override;
    const DWORD* GetHelpIDs() override { return nullptr; }
};

class CStatPP : public CHCPropertyPage {
public:
    CStatPP() : CHCPropertyPage(IDD_DB_INFO_STAT) {}
    BOOL OnInitDialog() override;
    const DWORD* GetHelpIDs() override { return nullptr; }
};

void ShowDatabaseInfo();
