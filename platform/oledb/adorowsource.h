#pragma once
// The rows behind a script's recordset: either the result of the script's own SQL (a live query
// on the connection's database) or the first result set of a stored procedure called in
// call-escape form. Both are read forward, one row at a time, already as automation values.

#include "platform/core/olevariant.h"
#include "platform/oledb/command.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace zdb {
class Connection;
class Statement;
} // namespace zdb

namespace ado {

struct Column {
    QString name;
    long type = 0; // DataTypeEnum
    long definedSize = 0;
    bool typeKnown = false; // false: the first row's values tell the type
};

using Row = std::vector<COleVariant>;

class RowSource {
public:
    virtual ~RowSource() = default;
    const std::vector<Column>& columns() const { return columns_; }
    // The next row; false after the last. Throws oledb::Exception when the engine fails.
    bool fetch(Row& row);
    // Reads the rows not yet fetched into memory, for an engine whose connection serves one
    // result at a time: another statement is about to run on it.
    void drain();

protected:
    virtual bool fetchRow(Row& row) = 0;
    std::vector<Column> columns_;

private:
    bool settled_ = false;
    bool drained_ = false;
    std::deque<Row> held_;
    // The engine's failure while draining: it belongs to this stream and is raised where the
    // reading reaches it, not to the statement that made room.
    std::optional<oledb::Exception> failure_;
};

// Rows of a query that has run; the connection is kept alive for as long as the query reads.
std::unique_ptr<RowSource> MakeQueryRows(std::shared_ptr<zdb::Connection> keep, zdb::Statement query);
// Rows of a procedure's result set; columns of declared kinds come as dates and money.
std::unique_ptr<RowSource> MakeProcedureRows(oledb::Rowset rowset);

} // namespace ado
