#pragma once
// The database information sheet (command 30830): the server and connection page and the
// statistics page, read-only.

#include "base/ui/hcsheet.h"

enum : UINT { ID_DB_INFO = 30830, IDS_DB_INFO = 22022, IDD_DB_INFO_SERVER = 465, IDD_DB_INFO_STAT = 516 };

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
