#pragma once
// The report automation object: one standard report that a script or another library makes,
// sets up and runs. Its kind, period and parameters are properties; the report is built when
// something first needs its figures and again after a parameter changed (or on Refresh).
//
//   Set r = Workarea.CreateReport("RepBalance")
//   r.DateFrom = #1/1/2026# : r.DateTo = #1/31/2026#
//   r.SaveAs "/tmp/balance.pdf"          ' .pdf .html .htm .csv .txt, or .zrp (the request)
//   MsgBox r.Cell(r.RowCount - 1, 0)
//
// Methods answer True when done. A failure raises an automation error (10000) with its message,
// except a database error that the data layer has already shown, which answers False.

#include "outside/reports/reportbuilder.h"
#include "platform/com/automationobject.h"

class CReportObject : public CAutomationObject {
public:
    explicit CReportObject(const ReportRequest& request, const QString& title = {});

    // A new object's IDispatch, holding the caller's only reference.
    static IDispatch* Create(const ReportRequest& request, const QString& title = {});
    static const DispatchMap& dispatchMap();
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }

    const ReportRequest& Request() const { return m_request; }
    // Builds the report unless it is built for the current parameters; false on a failure
    // (LastError says why; `reported` when the user has already seen it).
    bool EnsureBuilt();
    const ReportDocument& Document() const { return m_document; }
    QString LastError() const { return m_error; }
    bool ErrorReported() const { return m_reported; }

    // Writes the report (or, for ".zrp", its request) to `path` in the format its extension
    // names; false with LastError on a failure.
    bool SaveTo(const QString& path);

    // ---- automation members ----
    LONG GetKind() { return LONG(m_request.kind); }
    void SetKind(LONG kind);
    QString GetName();
    void SetName(const QString& name);
    COleDateTime GetDateFrom() { return dateOf(m_request.from); }
    void SetDateFrom(const COleDateTime& date) { setDate(m_request.from, date); }
    COleDateTime GetDateTo() { return dateOf(m_request.to); }
    void SetDateTo(const COleDateTime& date) { setDate(m_request.to, date); }
    QString GetTitle();
    void SetTitle(const QString& title);
    LONG RowCount();
    LONG ColumnCount();
    QString Cell(LONG row, LONG column);
    QString ColumnCaption(LONG column);
    QString GetErrorText() { return m_error; }
    bool Show();
    bool Print();
    bool SaveAs(const QString& path);
    bool Refresh();

    // Parameters: each change makes the next use build the report again.
    template <long ReportRequest::*Field>
    LONG getNumber()
    {
        return LONG(m_request.*Field);
    }
    template <long ReportRequest::*Field>
    void setNumber(LONG value)
    {
        changeTo(m_request.*Field, long(value));
    }
    template <bool ReportRequest::*Field>
    bool getFlag()
    {
        return m_request.*Field;
    }
    template <bool ReportRequest::*Field>
    void setFlag(bool value)
    {
        changeTo(m_request.*Field, value);
    }

private:
    static COleDateTime dateOf(const QDate& date);
    void setDate(QDate& field, const COleDateTime& date);
    template <class T>
    void changeTo(T& field, const T& value)
    {
        if (field != value)
            m_built = false;
        field = value;
    }
    // Raises the current failure unless it was already shown; answers false for that case.
    bool failed();

    ReportRequest m_request;
    QString m_title; // the caller's title; empty: the kind's own
    ReportDocument m_document;
    bool m_built = false;
    QString m_error;
    bool m_reported = false;
};
