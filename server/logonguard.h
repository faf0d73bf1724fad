#pragma once
// Logon attempts, counted per client address and per user name over a window of time: each
// attempt counts from before its password is checked, so that attempts sent at once cannot pass
// the limit together, and stops counting when it succeeds; each failure answers late, and an
// address or a user with too many within the window is refused outright until the oldest leave it.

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
    // Longer names are refused, and never kept whole.
    static constexpr qsizetype kLongestName = 256;
    LogonGuard(int failures, std::chrono::seconds window) : failures_(failures), window_(window) {}

    // Counts an attempt for the address and the user; false (nothing counted) while either has
    // as many within the window as the limit.
    bool attempt(const QHostAddress& address, const QString& user, Clock::time_point now = Clock::now());
    // The attempt's password was right: it no longer counts.
    void succeeded(const QHostAddress& address, const QString& user);
    // Addresses and names with attempts still counted.
    size_t remembered();

private:
    using Attempts = std::map<QString, std::deque<Clock::time_point>>;
    // Drops the attempts that left the window; true when those left reach the limit.
    bool full(Attempts& attempts, const QString& key, Clock::time_point now) const;
    // Forgets every address and name whose attempts have all left the window.
    void sweep(Attempts& attempts, Clock::time_point now) const;
    static void unnote(Attempts& attempts, const QString& key);
    std::mutex mutex_;
    const int failures_;
    const std::chrono::seconds window_;
    Attempts byAddress_;
    Attempts byUser_;
};

} // namespace zserver
