/*
 * Hands out recordset rows one at a time from two kinds of stream, a live engine query and a
 * procedure's result set. Each kind lists its columns when built and supplies fetchRow(); the base
 * class puts a queue in front of it. drain() moves the remaining rows into that queue, and fetch()
 * serves the queue first, then a kept failure, then the live stream. Column types the engine
 * leaves open are filled in by fetch(), so columns() can change while the first rows are read.
 */
#include "platform/oledb/adorowsource.h"

#include "database/connection.h"
#include "database/registry.h"
#include "platform/oledb/adovalues.h"

#include "database/error.h"

namespace ado {

void RowSource::drain()
{
    if (drained_)
        return;
    // Set before reading, so a second call does nothing and fetch() stops asking the stream once
    // the queue is empty, even when the reading failed halfway.
    drained_ = true;
    Row row;
    try {
        while (fetchRow(row))
            held_.push_back(row);
    } catch (const oledb::Exception& e) {
        // Rows read before the failure stay queued and are served first: if the third read fails,
        // fetch() gives two rows and then throws.
        failure_ = e;
    }
}

bool RowSource::fetch(Row& row)
{
    if (!held_.empty()) {
        row = std::move(held_.front());
        held_.pop_front();
    } else if (failure_) {
        const oledb::Exception e = *failure_;
        // Cleared before the throw, so the failure is raised once and the next fetch() returns
        // false.
        failure_.reset();
        throw e;
    } else if (drained_ || !fetchRow(row)) {
        return false;
    }
    // A column without a declared type (an expression, or a procedure's own rows) takes the
    // type of its first value that is not NULL.
    if (!settled_) {
        settled_ = true;
        for (size_t i = 0; i < columns_.size() && i < row.size(); ++i) {
            Column& c = columns_[i];
            if (c.typeKnown)
                continue;
            if (row[i].vt == VT_NULL) {
                // A NULL tells nothing, so the search goes on with the next row; columns settled
                // by then are skipped.
                settled_ = false;
                continue;
            }
            // A 64-bit column whose first value is 7 arrives as VT_I4 and becomes adInteger with a
            // size of 4.
            c.type = TypeOfValue(row[i].vt);
            c.definedSize = FixedSize(c.type);
            c.typeKnown = true;
        }
    }
    return true;
}

namespace {

class QueryRows final : public RowSource {
public:
    QueryRows(std::shared_ptr<zdb::Connection> keep, zdb::Statement query)
        : keep_(std::move(keep)), query_(std::move(query))
    {
        for (int i = 0; i < query_.columnCount(); ++i) {
            Column c;
            c.name = query_.columnName(i);
            c.type = TypeOfColumn(query_.columnType(i));
            // A text type is also what the engine answers when it knows nothing of the column, and
            // a 64-bit one what it answers for every integer: the values tell those.
            c.typeKnown = c.type != adVarWChar && c.type != adBigInt;
            c.definedSize = FixedSize(c.type);
            columns_.push_back(c);
        }
    }

protected:
    bool fetchRow(Row& row) override
    {
        try {
            if (!query_.next())
                return false;
        } catch (const zdb::Error& e) {
            throw oledb::Exception(E_FAIL, oledb::IID_IRowset, e.text(), e.sqlState());
        }
        row.resize(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i)
            row[i] = FromEngine(query_.value(int(i)));
        return true;
    }

private:
    std::shared_ptr<zdb::Connection> keep_; // outlives the query
    zdb::Statement query_;
};

class ProcedureRows final : public RowSource {
public:
    explicit ProcedureRows(oledb::Rowset rowset) : rowset_(std::move(rowset))
    {
        // Rowset counts columns from 1, while columns_ and Row count from 0.
        for (int i = 1; i <= rowset_.GetColumnCount(); ++i) {
            Column c;
            c.name = rowset_.GetColumnName(i);
            switch (rowset_.GetColumnKind(i)) {
            case zdb::ColumnKind::Date:
                c.type = adDate;
                c.typeKnown = true;
                break;
            case zdb::ColumnKind::Money:
                c.type = adCurrency;
                c.typeKnown = true;
                break;
            case zdb::ColumnKind::Value: c.type = adVarWChar; break;
            }
            c.definedSize = FixedSize(c.type);
            columns_.push_back(c);
        }
    }

protected:
    bool fetchRow(Row& row) override
    {
        if (rowset_.MoveNext() != S_OK)
            return false;
        row.resize(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i) {
            const int column = int(i) + 1;
            // Asked first because GetVariant leaves VT_EMPTY for a NULL, where a row needs
            // VT_NULL.
            if (rowset_.GetStatus(column) == oledb::DBSTATUS_S_ISNULL) {
                row[i] = COleVariant::Null();
            } else if (rowset_.GetColumnKind(column) == zdb::ColumnKind::Value) {
                row[i] = FromEngine(rowset_.GetValue(column));
            } else {
                // GetVariant fills the bare VARIANT from scratch, and Attach hands it to the row's
                // cell.
                VARIANT v;
                rowset_.GetVariant(column, &v);
                row[i].Clear();
                row[i].Attach(v);
            }
        }
        return true;
    }

private:
    oledb::Rowset rowset_;
};

} // namespace

std::unique_ptr<RowSource> MakeQueryRows(std::shared_ptr<zdb::Connection> keep, zdb::Statement query)
{
    return std::make_unique<QueryRows>(std::move(keep), std::move(query));
}

std::unique_ptr<RowSource> MakeProcedureRows(oledb::Rowset rowset)
{
    return std::make_unique<ProcedureRows>(std::move(rowset));
}

} // namespace ado
