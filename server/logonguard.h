#pragma once
// Logon attempts, counted per user name and client over a window of time. A user name with as many
// failures from one client within the window as the limit is refused from there outright until the
// oldest leave it: one user's mistakes, or one hostile program guessing, lock out neither the other
// users of that machine nor that user elsewhere. Attempts whose password is being checked count
// too: one that would pass the limit should those fail waits until they are answered, so guesses
// sent at once are no more than guesses sent one by one, while a user's logons sent at once all go
// through.
//
// A client is its address, except that every loopback address is this machine, one client, and an
// IPv6 address counts by its /64 prefix (one network hands out the rest freely).

#include <QHostAddress>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace zserver {

// The client an address stands for, as the server counts its links and logons.
QHostAddress clientOf(const QHostAddress& address);

class LogonGuard {
public:
    using Clock = std::chrono::steady_clock;
    // Longer names are refused, and never kept whole.
    static constexpr qsizetype kLongestName = 256;
    LogonGuard(int failures, std::chrono::seconds window) : failures_(failures), window_(window) {}

    // An attempt for the address and the user may check its password: true once it counts (the
    // caller then tells succeeded() or failed()); false while either has had too many failures,
    // or when attempts under way keep it waiting past `wait`.
    bool attempt(const QHostAddress& address, const QString& user, Clock::time_point now = Clock::now(),
                 std::chrono::milliseconds wait = std::chrono::seconds(30));
    // The attempt's password was right, or it was not checked: it no longer counts.
    void succeeded(const QHostAddress& address, const QString& user);
    void failed(const QHostAddress& address, const QString& user, Clock::time_point now = Clock::now());
    // The pairs of a client and a name with failures or attempts still counted.
    size_t remembered();

private:
    struct Record {
        std::deque<Clock::time_point> failures;
        int checking = 0;
    };
    using Records = std::map<QString, Record>;
    // Drops the failures that left the window and forgets what then holds nothing.
    void sweep(Records& records, Clock::time_point now) const;
    // The failures and checks under way counted for the key.
    static std::pair<int, int> counts(const Records& records, const QString& key);
    static void resolve(Records& records, const QString& key, std::optional<Clock::time_point> failure);
    std::mutex mutex_;
    std::condition_variable resolved_;
    const int failures_;
    const std::chrono::seconds window_;
    Records byClientAndUser_;
};

} // namespace zserver
