#pragma once
// Norms: two-key tables of numbers. The program-wide cache reads the list of norms once; each
// norm reads its table on first use and answers the value at two header values, exactly or with
// the nearest header below or above.

#include "data/reference/norms.h"
#include "platform/ui/cmdtarget.h"

#include <map>
#include <vector>

class CNorm : public CCmdTarget {
public:
    CNorm();

    long m_id = 0;
    QString m_name, m_code, m_columnCaption, m_rowCaption, m_memo;
    bool m_modified = false;

    void SetFromRow(const NORM_INFO& row);
    // Reads the table once; a failed read is tried again on the next use.
    void LoadValues();
    // The cell at header values (x, y); flags 1/4 take the nearest column header below/above x
    // when x is no header (1 wins), 2/8 the same for rows and y. Every miss gives 0.
    double Value(double x, double y, unsigned flags);

    // The table as its dialog shows it, indexes from 1: how many column and row headers there
    // are, a header's value, and a cell; false where there is none.
    int ColumnCount() const { return int(m_columns.size()); }
    int RowCount() const { return int(m_rows.size()); }
    bool ColumnHeader(long column, double& value) const { return header(m_columns, column, value); }
    bool RowHeader(long row, double& value) const { return header(m_rows, row, value); }
    bool Cell(long column, long row, double& value) const;
    // A typed cell, written to the book at once: an empty text removes the cell, a text that
    // begins with a number (blanks dropped, a decimal comma read as a point) stores it, any other
    // text is refused with the request to enter a number. False when nothing changed.
    bool SetCellFromText(long column, long row, const QString& text);

    const DispatchMap* GetDispatchMap() const override;

    // Automation members.
    LONG GetID() { return m_id; }
    QString GetName() { return m_name; }
    void SetName(const QString& v);
    QString GetCode() { return m_code; }
    void SetCode(const QString& v);
    QString GetMemo() { return m_memo; }
    void SetMemo(const QString& v);
    bool GetModified() { return m_modified; }
    void SetModified(bool v) { m_modified = v; }
    SHORT ShowDialog(const COleVariant& flags);
    double GetValue(double x, double y, const COleVariant& flags);

private:
    // The headers of one axis: header value -> index, in ascending order of the values.
    using Axis = std::map<double, long>;
    static long floorIndex(const Axis& axis, double v);
    static long nextIndex(const Axis& axis, double v);
    static long indexOf(const Axis& axis, double v, bool floor, bool next);
    static bool header(const Axis& axis, long index, double& value);

    std::map<long, double> m_cells; // (row index << 16) | column index
    Axis m_columns, m_rows;
    bool m_valuesLoaded = false;
};

void LoadAllNorms();
// The cached norm of the id; a new empty one is cached for an id the book did not list.
CNorm* GetOrCreateNorm(long id);
QString GetNormName(long id);
// The first norm whose code equals the text, case ignored; null when none.
CNorm* FindNormByCode(const QString& text);
// The first norm whose name holds the text, case ignored; false when none.
bool FindNormByName(const QString& text, long& id);
// A number is an id (an unknown id gives an empty norm), anything else a code; with a reference
// for the caller, null when no code matches.
IDispatch* GetNormFromVariant(const VARIANT& value);
void ReleaseAllNorms();
// Every cached norm, in the cache's order.
std::vector<CNorm*> AllNorms();
