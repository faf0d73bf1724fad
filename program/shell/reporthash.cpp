/*
 * Fills and looks up report definitions in a map keyed by report id, keeping the id of each entry
 * and that of its rights checker the same.
 */
#include "program/shell/reporthash.h"

#include "data/reports/reportdefs.h"

void CReportElem::SetFromInfo(const SHORT_REPORT_INFO& row)
{
    id = row.ID;
    name = row.Name.toQString();
    memo = row.Memo.toQString();
    kind = row.Type;
    type = row.RepX;
    rights.Type = etReport;
    rights.ID = row.ID;
}

CReportElem& CReportHash::GetReportElem(long id)
{
    CReportElem& elem = m_elems[id];
    // A freshly inserted entry has id 0, so a mismatch means it is new.
    if (elem.id != id) {
        elem.id = id;
        elem.rights.Type = etReport;
        elem.rights.ID = id;
    }
    return elem;
}

CReportElem* CReportHash::Find(long id)
{
    const auto it = m_elems.find(id);
    return it == m_elems.end() ? nullptr : &it->second;
}

const CReportElem* CReportHash::Find(long id) const
{
    const auto it = m_elems.find(id);
    return it == m_elems.end() ? nullptr : &it->second;
}
