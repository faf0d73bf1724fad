// The engine link of a connection to a book server: transaction control, savepoints and a
// script's own SQL go to the client's session there; any other statement is refused here, before
// it leaves, since the server runs none but its procedures.

#include "database/error.h"
#include "database/link.h"
#include "database/remote.h"

#include <QRegularExpression>

namespace zdb {

bool isSavepointStatement(const QString& text)
{
    static const QRegularExpression kSavepoint(
        QStringLiteral("^(SAVEPOINT|ROLLBACK TO SAVEPOINT|RELEASE SAVEPOINT) [A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return kSavepoint.match(text).hasMatch();
}

namespace {

[[noreturn]] void notThroughServer()
{
    throw Error(Error::Kind::Refused, QStringLiteral("Only the book's procedures run through the book server."));
}

// Rows the server sent back, read in place.
class RemoteStatementLink final : public StatementLink {
public:
    RemoteStatementLink(RemoteSession& session, QString text, bool script)
        : session_(session), text_(std::move(text)), script_(script)
    {}

    void run(const QVariant* values, int count) override
    {
        row_ = -1;
        if (!script_) {
            if (count != 0 || !isSavepointStatement(text_))
                notThroughServer();
            session_.savepoint(text_);
            rows_ = {};
            return;
        }
        rows_ = session_.script(text_, QVariantList(values, values + count));
    }
    bool next() override { return ++row_ < qsizetype(rows_.rows.size()); }
    void finish() override {}

    bool isNull(int column) const override { return value(column).isNull(); }
    QVariant value(int column) const override
    {
        if (row_ < 0 || row_ >= qsizetype(rows_.rows.size()))
            return {};
        const QVariantList& row = rows_.rows[size_t(row_)];
        return column >= 0 && column < row.size() ? row[column] : QVariant();
    }
    qint64 integer(int column) const override { return value(column).toLongLong(); }
    double real(int column) const override { return value(column).toDouble(); }
    QString text(int column) const override { return value(column).toString(); }
    int columnCount() const override { return int(rows_.names.size()); }
    QString columnName(int column) const override { return rows_.names.value(column); }
    QMetaType columnType(int column) const override
    {
        return column >= 0 && column < int(rows_.types.size()) ? rows_.types[size_t(column)] : QMetaType();
    }
    qint64 rowsAffected() const override { return rows_.affected; }

private:
    RemoteSession& session_;
    QString text_;
    bool script_;
    ScriptRows rows_;
    qsizetype row_ = -1;
};

class RemoteEngineLink final : public EngineLink {
public:
    explicit RemoteEngineLink(std::unique_ptr<RemoteSession> session) : session_(std::move(session)) {}

    RemoteSession* session() const { return session_.get(); }

    std::unique_ptr<StatementLink> prepare(const char* text, bool kept) override
    {
        // The program's own statements (kept) may only be savepoints; a script's text goes as it is.
        return std::make_unique<RemoteStatementLink>(*session_, QString::fromUtf8(text), !kept);
    }
    void exec(const QByteArray&) override { notThroughServer(); }
    bool control(const char* text) override
    {
        const QByteArray verb(text);
        if (verb == "COMMIT" || verb == "ROLLBACK")
            return session_->transaction(QString::fromLatin1(verb));
        return session_->transaction(QStringLiteral("BEGIN"));
    }
    void* handle() override { return nullptr; }
    // A link the server closed while it stood idle (a restart of the server) is known before
    // anything is sent on it: the runner then logs on again first and the call goes on, where a
    // call sent into the closed link would be told "may not have been done".
    bool lost() const override
    {
        session_->probe();
        return session_->lost();
    }
    void reconnect() override { session_->reconnect(); }
    void probe() override { session_->probe(); }

private:
    std::unique_ptr<RemoteSession> session_;
};

} // namespace

std::unique_ptr<EngineLink> openRemoteLink(std::unique_ptr<RemoteSession> session, RemoteSession*& raw)
{
    auto link = std::make_unique<RemoteEngineLink>(std::move(session));
    raw = link->session();
    return link;
}

} // namespace zdb
