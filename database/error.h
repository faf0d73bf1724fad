#pragma once
// The one failure type of the database side: the engine's own text, as the client shows it.

#include <QString>
#include <stdexcept>

namespace zdb {

// The SQL state of a Stale error, by which a client tells it from other refusals.
inline constexpr const char* kStaleSqlState = "ZV001";

class Error : public std::runtime_error {
public:
    // Stale: a save of a row that another session changed since this one loaded it.
    enum class Kind { Engine, NotFound, AuthFailed, Refused, BadInput, Version, Stale };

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
