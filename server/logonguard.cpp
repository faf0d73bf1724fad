#include "server/logonguard.h"

namespace zserver {

namespace {

QString addressKey(const QHostAddress& address)
{
    return address.toString();
}

QString userKey(const QString& user)
{
    return user.left(LogonGuard::kLongestName + 1).toCaseFolded();
}

} // namespace

void LogonGuard::sweep(Records& records, Clock::time_point now) const
{
    for (auto it = records.begin(); it != records.end();) {
        auto& times = it->second.failures;
        while (!times.empty() && now - times.front() > window_)
            times.pop_front();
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
    const QString a = addressKey(address), u = userKey(user);
    std::unique_lock lock(mutex_);
    const auto until = Clock::now() + wait;
    for (;;) {
        // Many distinct guesses cost the server no more than the window holds.
        sweep(byAddress_, now);
        sweep(byUser_, now);
        const auto [addressFailures, addressChecking] = counts(byAddress_, a);
        const auto [userFailures, userChecking] = counts(byUser_, u);
        if (addressFailures >= failures_ || userFailures >= failures_)
            return false;
        if (addressFailures + addressChecking < failures_ && userFailures + userChecking < failures_) {
            ++byAddress_[a].checking;
            ++byUser_[u].checking;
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
        resolve(byAddress_, addressKey(address), std::nullopt);
        resolve(byUser_, userKey(user), std::nullopt);
    }
    resolved_.notify_all();
}

void LogonGuard::failed(const QHostAddress& address, const QString& user, Clock::time_point now)
{
    {
        std::lock_guard lock(mutex_);
        resolve(byAddress_, addressKey(address), now);
        resolve(byUser_, userKey(user), now);
    }
    resolved_.notify_all();
}

size_t LogonGuard::remembered()
{
    std::lock_guard lock(mutex_);
    return byAddress_.size() + byUser_.size();
}

} // namespace zserver
