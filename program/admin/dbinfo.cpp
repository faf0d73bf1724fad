/*
 * Fills the read-only pages about the server, the connection and the book's counters, and shows
 * them in one modal sheet. Each page reads its data once, in OnInitDialog, so the connection time
 * shown stands still while the sheet is open.
 */
#include "program/admin/dbinfo.h"

#include "base/foundation/datetext.h"
#include "base/ui/appdata.h"
#include "data/session/datasource.h"
#include "data/session/statistics.h"
#include "platform/ui/resources.h"

#include <cmath>

namespace {

enum : UINT { IDS_CONNECTION_TIME = 49262, IDS_CONNECTION_DAYS = 49263 };

} // namespace

QString FormatConnectionTime(double seconds)
{
    // Rounding comes before the split, so 59.6 seconds become 1 minute 0 seconds and not 60
    // seconds. 93784.6 rounds to 93785, which is 1 day, 02 hours, 03 minutes and 05 seconds.
    const long long total = std::llround(seconds);
    const long long days = total / 86400;
    const QString time = CResources::LoadString(IDS_CONNECTION_TIME)
                             .arg(total / 3600 % 24, 2, 10, QLatin1Char('0'))
                             .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(total % 60, 2, 10, QLatin1Char('0'));
    return days > 0 ? CResources::LoadString(IDS_CONNECTION_DAYS).arg(days).arg(time) : time;
}

BOOL CInfoPPSQL::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    CIDataSource* ds = extGetIDataSource();
    SetDlgItemText(IDC_DB_INFO_CONNECTED_AT, extFormatDateTime(ds->OpenTime));
    // COleDateTime counts in days, so the difference is multiplied by 86400: half a day gives
    // 43200 seconds.
    const double since = (COleDateTime::GetCurrentTime().m_dt - ds->OpenTime.m_dt) * 86400.0;
    SetDlgItemText(IDC_DB_INFO_CONNECTED_FOR, FormatConnectionTime(since));
    CIDataSource::SERVER_INFO info;
    // When the server gives no information its fields are left alone; the connection fields above
    // are already filled.
    if (ds->GetServerInfo(info)) {
        SetDlgItemText(IDC_DB_INFO_SERVER_NAME,
                       QStringLiteral("%1 (%2 MB)").arg(info.Name, extFormatSum(info.Size, false)));
        SetDlgItemText(IDC_DB_INFO_SERVER_VERSION, info.Info);
        QString description = info.Description;
        description.remove(QLatin1Char('\t'));
        SetDlgItemText(IDC_DB_INFO_SERVER_DESCRIPTION, description); // a multi-line edit shows each line break
        SetDlgItemText(IDC_DB_INFO_SERVER_DATE, extFormatDateTime(info.Date));
    }
    return TRUE;
}

BOOL CStatPP::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    const CDBStatistic stat;
    const QString counters[] = {stat.GetCounter1(), stat.GetCounter2(), stat.GetCounter3(), stat.GetCounter4(),
                                stat.GetCounter5()};
    // Counter k goes to control IDC_DB_INFO_STAT_FIRST + k, so the order of the array has to match
    // the order of the control ids.
    for (int k = 0; k < 5; ++k)
        SetDlgItemText(IDC_DB_INFO_STAT_FIRST + k, counters[k]);
    return TRUE;
}

void ShowDatabaseInfo()
{
    CHCPropertySheet sheet(IDS_DB_INFO);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
    // The sheet gets pointers to these local pages; they stay alive until DoModal has returned.
    CInfoPPSQL server;
    CStatPP stat;
    sheet.AddPage(&server);
    sheet.AddPage(&stat);
    sheet.DoModal();
}
