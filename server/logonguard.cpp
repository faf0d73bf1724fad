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

bool LogonGuard::full(Failures& failures, const QString& key, Clock::time_point now) const
{
    const auto it = failures.find(key);
    if (it == failures.end())
        return false;
    auto& times = it->second;
    while (!times.empty() && now - times.front() > window_)
        times.pop_front();
    return int(times.size()) >= failures_;
}

void LogonGuard::note(Failures& failures, const QString& key, Clock::time_point now)
{
    failures[key].push_back(now);
    // Names and addresses whose failures have all aged are forgotten, so that many distinct
    // guesses cost the server no more than the window holds.
    if (failures.size() > kForgetAbove) {
        for (auto it = failures.begin(); it != failures.end();) {
            full(failures, it->first, now);
            it = it->second.empty() ? failures.erase(it) : std::next(it);
        }
    }
}

bool LogonGuard::allowed(const QHostAddress& address, const QString& user)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    return !full(byAddress_, addressKey(address), now) && !full(byUser_, userKey(user), now);
}

void LogonGuard::failed(const QHostAddress& address, const QString& user)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    note(byAddress_, addressKey(address), now);
    note(byUser_, userKey(user), now);
}

} // namespace zserver
