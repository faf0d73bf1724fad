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

bool LogonGuard::full(Attempts& attempts, const QString& key, Clock::time_point now) const
{
    const auto it = attempts.find(key);
    if (it == attempts.end())
        return false;
    auto& times = it->second;
    while (!times.empty() && now - times.front() > window_)
        times.pop_front();
    return int(times.size()) >= failures_;
}

void LogonGuard::sweep(Attempts& attempts, Clock::time_point now) const
{
    for (auto it = attempts.begin(); it != attempts.end();) {
        full(attempts, it->first, now);
        it = it->second.empty() ? attempts.erase(it) : std::next(it);
    }
}

bool LogonGuard::attempt(const QHostAddress& address, const QString& user, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    // Many distinct guesses cost the server no more than the window holds.
    sweep(byAddress_, now);
    sweep(byUser_, now);
    const QString a = addressKey(address), u = userKey(user);
    if (full(byAddress_, a, now) || full(byUser_, u, now))
        return false;
    byAddress_[a].push_back(now);
    byUser_[u].push_back(now);
    return true;
}

void LogonGuard::unnote(Attempts& attempts, const QString& key)
{
    const auto it = attempts.find(key);
    if (it == attempts.end())
        return;
    if (!it->second.empty())
        it->second.pop_back();
    if (it->second.empty())
        attempts.erase(it);
}

void LogonGuard::succeeded(const QHostAddress& address, const QString& user)
{
    std::lock_guard lock(mutex_);
    unnote(byAddress_, addressKey(address));
    unnote(byUser_, userKey(user));
}

size_t LogonGuard::remembered()
{
    std::lock_guard lock(mutex_);
    return byAddress_.size() + byUser_.size();
}

} // namespace zserver
