#include "server/logonguard.h"

namespace zserver {

namespace {

QString addressKey(const QHostAddress& address)
{
    return address.toString();
}

QString userKey(const QString& user)
{
    return user.toCaseFolded();
}

} // namespace

bool LogonGuard::full(std::deque<Clock::time_point>& times, Clock::time_point now) const
{
    while (!times.empty() && now - times.front() > window_)
        times.pop_front();
    return int(times.size()) >= failures_;
}

bool LogonGuard::allowed(const QHostAddress& address, const QString& user)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    return !full(byAddress_[addressKey(address)], now) && !full(byUser_[userKey(user)], now);
}

void LogonGuard::failed(const QHostAddress& address, const QString& user)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    byAddress_[addressKey(address)].push_back(now);
    byUser_[userKey(user)].push_back(now);
}

} // namespace zserver
