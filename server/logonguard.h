#pragma once
// Failed logons, counted per client address and per user name over a window of time: each failure
// answers late, and an address or a user with too many failures is refused outright until the
// oldest of them leave the window.

#include <QHostAddress>
#include <QString>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

namespace zserver {

class LogonGuard {
public:
    using Clock = std::chrono::steady_clock;
    LogonGuard(int failures, std::chrono::seconds window) : failures_(failures), window_(window) {}

    // False while the address or the user has had too many failures.
    bool allowed(const QHostAddress& address, const QString& user);
    void failed(const QHostAddress& address, const QString& user);

private:
    using Failures = std::map<QString, std::deque<Clock::time_point>>;
    static constexpr size_t kForgetAbove = 4096;
    // Drops the failures that left the window; true when those left reach the limit.
    bool full(Failures& failures, const QString& key, Clock::time_point now) const;
    void note(Failures& failures, const QString& key, Clock::time_point now);
    std::mutex mutex_;
    const int failures_;
    const std::chrono::seconds window_;
    Failures byAddress_;
    Failures byUser_;
};

} // namespace zserver
