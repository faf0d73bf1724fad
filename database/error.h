#pragma once
// The one failure type of the database side: the engine's own text, as the client shows it.

#include <QString>
#include <stdexcept>

namespace zdb {

// The SQL state of a Stale error, by which a client tells it from other refusals.
inline constexpr const char* kStaleSqlState = "ZV001";
// The SQL states of a Lost error. The link to the server went while a call ran; it has been
// opened again, but the call may have written (it ran in a transaction, or wrote) and so was not
// repeated: the client tells its user, who checks and repeats it.
inline constexpr const char* kNotRepeatedSqlState = "ZV002";
// The link went and the server does not answer yet; the next call tries again.
inline constexpr const char* kServerDownSqlState = "ZV003";
// The link was opened again, but named locks the session held could not be taken again (another
// session took them meanwhile); the error's text lists them, one a line.
inline constexpr const char* kLocksLostSqlState = "ZV004";

// A book server's answer that it no longer has the client's row versions (started again, or
// forgotten after hours unused): the client sends its copy with the call.
inline constexpr const char* kNotesLostSqlState = "ZV010";

class Error : public std::runtime_error {
public:
    // Stale: a save of a row that another session changed since this one loaded it.
    // Lost: the connection to the server went (one of the states above says what came of it).
    enum class Kind { Engine, NotFound, AuthFailed, Refused, BadInput, Version, Stale, Lost };

    Error(Kind kind, const QString& text, const QString& sqlState = {});

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    const QString& sqlState() const { return sqlState_; }

private:
    Kind kind_;
    QString text_;
    QString sqlState_;
};

} // namespace zdb
