#pragma once
// The work area's report map: the report definitions its listings have met, by id. Scripts'
// listings and the reports list enter reports here; the list draws its rows and runs reports
// from it. It is emptied when the book closes.

#include "data/access/acl.h"

#include <QString>

#include <map>

struct SHORT_REPORT_INFO;

// One report definition as the lists show it.
struct CReportElem {
    long id = 0;
    QString name, memo;
    short kind = 0; // what the report is (11 wizard ... 23 page)
    short type = 0; // the element kind's report code, 100 added when offered for every element
    CAclCheckRights rights;

    void SetFromInfo(const SHORT_REPORT_INFO& row);
};

class CReportHash {
public:
    // The report of the id, made (with its rights checker for it) when the map has none.
    CReportElem& GetReportElem(long id);
    // The report of the id; null when the map has none.
    CReportElem* Find(long id);
    const CReportElem* Find(long id) const;
    void Remove(long id) { m_elems.erase(id); }
    void RemoveAll() { m_elems.clear(); }

private:
    std::map<long, CReportElem> m_elems;
};
