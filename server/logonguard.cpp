/*
 * Admits, holds back or refuses password checks by counting failures and checks under way per
 * client and user name. A true result from attempt() reserves a place in the record, which
 * succeeded() or failed() must hand back exactly once. Both wake the attempts waiting on the
 * shared condition variable, which then count again under the same mutex.
 */
#include "server/logonguard.h"

#include <algorithm>

namespace zserver {

namespace {

// One key per client and user name; a name never kept longer than a logon may give it.
QString key(const QHostAddress& address, const QString& user)
{
    // One character past the limit is kept, so an overlong name never shares the key of a valid
    // 256-character one.
    return clientOf(address).toString() + u'\n' + user.left(LogonGuard::kLongestName + 1).toCaseFolded();
}

} // namespace

QHostAddress clientOf(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4 ? (ip4 >> 24) == 127 : address.isLoopback())
        return QHostAddress(QHostAddress::LocalHost);
    if (v4)
        return QHostAddress(ip4);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    Q_IPV6ADDR bytes = address.toIPv6Address();
    std::fill(std::begin(bytes.c) + 8, std::end(bytes.c), quint8(0));
    return QHostAddress(bytes);
}

void LogonGuard::sweep(Records& records, Clock::time_point now) const
{
    for (auto it = records.begin(); it != records.end();) {
        auto& times = it->second.failures;
        while (!times.empty() && now - times.front() > window_)
            times.pop_front();
        // A record with a check under way must stay, or resolve() would find nothing to count the
        // failure on.
        it = times.empty() && it->second.checking == 0 ? records.erase(it) : std::next(it);
    }
}

std::pair<int, int> LogonGuard::counts(const Records& records, const QString& key)
{
    const auto it = records.find(key);
    return it == records.end() ? std::pair(0, 0) : std::pair(int(it->second.failures.size()), it->second.checking);
}

bool LogonGuard::attempt(const QHostAddress& address, const QString& user, Clock::time_point now,
                         std::chrono::milliseconds wait)
{
    const QString k = key(address, user);
    std::unique_lock lock(mutex_);
    const auto until = Clock::now() + wait;
    for (;;) {
        // Many distinct guesses cost the server no more than the window holds.
        sweep(byClientAndUser_, now);
        const auto [failures, checking] = counts(byClientAndUser_, k);
        if (failures >= failures_)
            return false;
        // With a limit of 5, 3 failures and 2 checks wait; one success makes it 3 + 1 and lets
        // this attempt in.
        if (failures + checking < failures_) {
            ++byClientAndUser_[k].checking;
            return true;
        }
        if (resolved_.wait_until(lock, until) == std::cv_status::timeout)
            return false;
        now = std::max(now, Clock::now());
    }
}

void LogonGuard::resolve(Records& records, const QString& key, std::optional<Clock::time_point> failure)
{
    const auto it = records.find(key);
    if (it == records.end())
        return;
    --it->second.checking;
    if (failure)
        it->second.failures.push_back(*failure);
}

void LogonGuard::succeeded(const QHostAddress& address, const QString& user)
{
    {
        std::lock_guard lock(mutex_);
        resolve(byClientAndUser_, key(address, user), std::nullopt);
    }
    // Waiters for different keys share this condition, so waking just one could miss the one
    // concerned.
    resolved_.notify_all();
}

void LogonGuard::failed(const QHostAddress& address, const QString& user, Clock::time_point now)
{
    {
        std::lock_guard lock(mutex_);
        resolve(byClientAndUser_, key(address, user), now);
    }
    resolved_.notify_all();
}

size_t LogonGuard::remembered()
{
    std::lock_guard lock(mutex_);
    return byClientAndUser_.size();
}

} // namespace zserver
