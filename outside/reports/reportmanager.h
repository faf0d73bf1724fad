#pragma once
// The report library's manager: started last of the document libraries and stopped with them.
// Reports are not available yet: standard reports make no object and the intranet page has no
// body; each says so where a person asked for it.

#include "outside/cmlib/period.h"
#include "platform/core/unknown.h"

#include <QString>

#include <map>

// A standard report to make: its kind, parameter object, a flag and its period.
struct StdRepDescriptor {
    long ReportKind = 0;
    IDispatch* Params = nullptr;
    bool Flag = false;
    CPeriod Period;
};

// An intranet page being answered: the parameters of its query and the output text.
struct CRepHTML {
    QString* Output = nullptr;
    std::map<QString, QString> Params;
    // Fills the parameters from a query text "a=1&b=two" (percent-decoded, '+' a blank).
    void ParseGet(const QString& query);
};

class CReportManager {
public:
    void Initialize() { m_initialized = true; }
    void Cleanup() { m_initialized = false; }
    bool IsInitialized() const { return m_initialized; }
    bool SaveAllModified() { return true; }
    bool CloseAllOwned() { return true; }
    void ForceCacheTypeLib() {}

    // Null: reports are not available yet (the caller's report request then fails as refused).
    IDispatch* CreateStandardReport(const StdRepDescriptor& descriptor);
    // Writes a page body that says reports are not available yet; true when written.
    bool DoHTML(CRepHTML& page);

private:
    bool m_initialized = false;
};

CReportManager* extGetReportManager();
