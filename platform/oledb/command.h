#pragma once
// Commands in call-escape syntax on a session: typed parameters with status words, the output
// return value, rowsets read row by row, two result sets, long texts as streams.
//
// A command is parsed and its procedure found once, when it is made; it may then be executed any
// number of times with new parameter values (the seven-at-a-time loads do so).

#include "platform/core/variant.h"
#include "platform/core/widefield.h"
#include "platform/oledb/callescape.h"
#include "platform/oledb/provider.h"

#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace zdb {
class Call;
class ResultSet;
struct Procedure;
enum class ColumnKind;
} // namespace zdb

namespace oledb {

// A long text column read as a stream of UTF-16 bytes.
class SequentialStream {
public:
    explicit SequentialStream(QString text) : text_(std::move(text)) {}
    // Copies at most cb bytes; *pcbRead 0 at the end. S_OK always.
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead);

private:
    QString text_;
    qsizetype offset_ = 0; // in bytes
};

class Rowset {
public:
    Rowset();
    explicit Rowset(std::unique_ptr<zdb::ResultSet> rs, std::shared_ptr<zdb::Connection> keep = {});
    Rowset(Rowset&&) noexcept;
    Rowset& operator=(Rowset&&) noexcept;
    ~Rowset();

    // S_OK on a row, DB_S_ENDOFROWSET after the last; a failure of the engine while moving
    // throws Exception through IID_IRowset.
    HRESULT MoveNext();

    int GetColumnCount() const;
    // The column's name (empty when the procedure gives none) and the kind its values are of.
    QString GetColumnName(int column) const;
    zdb::ColumnKind GetColumnKind(int column) const;
    // The value as the engine gave it (null for NULL), for callers that type it themselves.
    QVariant GetValue(int column) const { return raw(column); }
    // Columns are 1-based. A NULL column reads as 0, an empty text, VT_EMPTY or a null GUID.
    DBSTATUS GetStatus(int column) const;
    qint16 GetI2(int column) const;
    qint32 GetI4(int column) const;
    quint32 GetUI4(int column) const;
    double GetR8(int column) const;
    GUID GetGuid(int column) const;
    // Text cut to a WSTR field of `bytes` bytes (bytes / 2 - 1 characters).
    QString GetWStr(int column, DBLENGTH bytes) const;
    template <std::size_t Bytes>
    void GetWStr(int column, WStrField<Bytes>& field) const
    {
        field.set(GetWStr(column, Bytes));
    }
    // Dates come as VT_DATE, money as VT_CY, texts as VT_BSTR (the caller owns and clears it).
    void GetVariant(int column, VARIANT* out) const;
    // Null when the column is NULL.
    std::unique_ptr<SequentialStream> GetStream(int column) const;

private:
    QVariant raw(int column) const;
    bool readable(int column) const; // on a row, and a column of it
    std::shared_ptr<zdb::Connection> keep_; // destroyed after rs_
    std::unique_ptr<zdb::ResultSet> rs_;
    bool onRow_ = false;
};

class MultipleResults {
public:
    MultipleResults() = default;
    explicit MultipleResults(std::vector<std::unique_ptr<zdb::ResultSet>> sets,
                             std::shared_ptr<zdb::Connection> keep = {});
    MultipleResults(MultipleResults&&) noexcept;
    ~MultipleResults();
    // The next result set; DB_S_NORESULT (and an empty rowset) when there is none.
    HRESULT GetResult(Rowset* out);

private:
    std::shared_ptr<zdb::Connection> keep_;
    std::vector<std::unique_ptr<zdb::ResultSet>> sets_;
    std::size_t next_ = 0;
};

class Command {
public:
    // Throws Exception through IID_ICommand when the text is not a call or names no procedure.
    Command(Session& session, const QString& text);
    ~Command();

    const CallText& callText() const { return *call_; }

    // Parameters are 1-based in marker order; in the "{? = call" form parameter 1 is the return
    // value. `nullWhenEmpty` applies the NULL rule: 0, an empty text, a zero GUID travel as NULL.
    void SetI2(int ordinal, qint16 value);
    void SetI4(int ordinal, qint32 value, bool nullWhenEmpty = false);
    void SetUI4(int ordinal, quint32 value);
    void SetR8(int ordinal, double value);
    void SetWStr(int ordinal, const QString& text, DBLENGTH bytes, bool nullWhenEmpty = false);
    void SetGuid(int ordinal, const GUID& value, bool nullWhenEmpty = false);
    // VT_EMPTY and VT_NULL, and a status of DBSTATUS_S_ISNULL, travel as NULL.
    void SetVariant(int ordinal, const VARIANT& value, DBSTATUS status = DBSTATUS_S_OK);
    void SetNull(int ordinal);
    // The output I4 of the return value, with its starting value.
    void SetOutputI4(int ordinal, qint32 start);
    qint32 GetOutputI4(int ordinal) const;
    DBSTATUS GetParamStatus(int ordinal) const;
    // The value as it will travel (after cutting and the NULL rule); for inspection.
    QVariant GetParamValue(int ordinal) const;

    // Runs the procedure with one parameter set. Throws Exception through IID_ICommand.
    Rowset Execute();
    MultipleResults ExecuteMultiple();

private:
    struct Param {
        bool set = false;
        bool output = false;
        DBSTATUS status = DBSTATUS_S_OK;
        QVariant value;
    };
    Param& param(int ordinal);
    static void store(Param& p, bool isNull, QVariant value);
    zdb::Call run();

    Session& session_;
    const CallText* call_;
    const zdb::Procedure* proc_;
    std::vector<Param> params_;
};

} // namespace oledb
