#pragma once
// ADODB.Recordset for scripts: read-only rows of a statement, read as a forward stream from the
// engine unless the script asks for a client-side or static cursor, which holds all rows.

#include "platform/com/automationobject.h"
#include "platform/oledb/adoconnection.h"
#include "platform/oledb/adorowsource.h"

#include <functional>
#include <memory>
#include <vector>

class CAdoRecordset : public CAutomationObject {
public:
    CAdoRecordset();
    ~CAdoRecordset() override;

    static const DispatchMap& dispatchMap();
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static CAdoRecordset* FromDispatch(IDispatch* dispatch);

    // A new recordset (one reference for the caller) on the rows a statement of `connection`
    // gave; closed when it gave none. `cursorLocation` says whether the rows are held here.
    static IDispatch* Create(CAdoConnection* connection, std::unique_ptr<ado::RowSource> rows,
                             const CAdoConnection::Statement& statement, LONG cursorLocation);
    // The connection is closing: the recordset closes without an error.
    void CloseByConnection();
    // Another statement needs the connection: the stream reads its remaining rows into memory.
    void Drain();

    // ---- members ----
    void Open(const VARIANT& source, const VARIANT& activeConnection, const VARIANT& cursorType,
              const VARIANT& lockType, const VARIANT& options);
    void Close();
    LONG GetState() { return m_open ? 1 : 0; }
    bool GetEOF();
    bool GetBOF();
    void MoveNext();
    void MovePrevious();
    void MoveFirst();
    void MoveLast();
    void Move(LONG count, const VARIANT& start);
    LONG GetRecordCount();
    LONG GetAbsolutePosition();
    IDispatch* GetFields();
    COleVariant GetRows(const VARIANT& rows, const VARIANT& start, const VARIANT& fields);
    LONG GetCursorType() { return m_cursorType; }
    void SetCursorType(LONG type);
    LONG GetCursorLocation() { return m_cursorLocation; }
    void SetCursorLocation(LONG location);
    COleVariant GetActiveConnection();
    void SetActiveConnection(const VARIANT& connection);

    // ---- for the fields ----
    int ColumnCount() const { return int(columns().size()); }
    const ado::Column& ColumnAt(int index) const { return columns()[size_t(index)]; }
    // The current row's value (raises "no current record" at BOF or EOF).
    const COleVariant& Value(int index);
    // Raises "closed" on a closed recordset.
    void CheckOpen() const;

private:
    using Rerun = std::function<std::unique_ptr<ado::RowSource>()>;
    void openOn(CAdoConnection* connection, std::unique_ptr<ado::RowSource> rows, Rerun rerun);
    void fetchFirst();
    void forward();
    void shut();
    const std::vector<ado::Column>& columns() const { return m_source ? m_source->columns() : m_columns; }

    bool m_open = false;
    bool m_client = false; // all rows held here (client cursor or static)
    LONG m_cursorType = 0; // forward-only
    LONG m_cursorLocation = 2; // server
    ComPtr<IDispatch> m_connection;
    CAdoConnection* m_attached = nullptr;
    Rerun m_rerun;
    std::unique_ptr<ado::RowSource> m_source; // the stream being read
    std::vector<ado::Column> m_columns; // kept once the stream is gone
    // Held rows and the position among them (-1 before the first, size() after the last).
    std::vector<ado::Row> m_rows;
    long m_index = -1;
    // The stream: the current row, how many rows have been read, and its ends.
    ado::Row m_current;
    long m_read = 0;
    bool m_eof = true;
    bool m_empty = true;
};
