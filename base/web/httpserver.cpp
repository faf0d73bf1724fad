#include "base/web/httpserver.h"

#include "base/foundation/utilities.h"
#include "base/web/httpsettings.h"
#include "base/web/requestsocket.h"
#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"

#include <QHostInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <QTcpServer>
#include <QTimer>

#include <unistd.h>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Http");

QString message(UINT id, const char* fallback, int port)
{
    QString text = CResources::LoadString(id);
    if (text.isEmpty())
        text = QString::fromUtf8(fallback);
    return text.arg(port);
}

// Accepts each connection into a connection object that owns itself.
class CListenSocket : public QTcpServer {
public:
    explicit CListenSocket(std::shared_ptr<CHttpSettings> settings) : m_settings(std::move(settings)) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Past the cap the oldest connection still waiting for its request makes room; when
        // every one is being answered, the new connection is closed at once: slow or idle peers
        // cannot take every descriptor of the program, nor keep the others out.
        if (m_settings->Connections >= m_settings->Limits.MaxConnections) {
            if (m_settings->Waiting.empty()) {
                ::close(int(descriptor));
                return;
            }
            m_settings->Waiting.front()->GiveWay();
        }
        new CRequestSocket(m_settings, descriptor);
    }

private:
    std::shared_ptr<CHttpSettings> m_settings;
};

} // namespace

// -- settings and logins

void CHttpSettings::Load()
{
    if (Loaded)
        return;
    Loaded = true;
    Port = 80;
    Address = QHostAddress(QHostAddress::LocalHost);
    WebDir = extCreateAppPathWithName(QStringLiteral("WebPages"));
    HostName = QHostInfo::localHostName().left(15).toLower();
    const CProfileStore& store = GetMachineProfile();
    uint32_t port = 0;
    if (store.GetProfileDWord(kSection, QStringLiteral("Port"), port) && port <= 65535)
        Port = int(port);
    if (store.GetValueKind(kSection, QStringLiteral("WebDir")) == CProfileStore::ValueKind::String) {
        const QString dir = store.GetProfileString(kSection, QStringLiteral("WebDir"));
        if (!dir.isEmpty() && dir.size() <= 258)
            WebDir = dir;
    }
    const QString address = store.GetProfileString(kSection, QStringLiteral("Address"));
    QHostAddress parsed;
    if (!address.isEmpty() && parsed.setAddress(address))
        Address = parsed;
}

CHttpSettings::CHttpSettings()
{
    m_checks.setMaxThreadCount(2);
}

CHttpSettings::~CHttpSettings()
{
    m_checks.waitForDone();
}

bool CHttpSettings::Idle(const Session& session, const QDateTime& now) const
{
    return session.Expires < now || session.LastUsed.msecsTo(now) > Limits.SessionIdleMs;
}

std::shared_ptr<CHttpUser> CHttpSettings::SessionUser(const QString& token)
{
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return nullptr;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (Idle(*it, now)) {
        m_sessions.erase(it);
        return nullptr;
    }
    it->LastUsed = now;
    return it->User;
}

namespace {

// The key a peer's connections are counted under: every loopback address is this machine, one
// peer (a local program may take any of 127.0.0.0/8).
QString placeOf(const QHostAddress& peer)
{
    return peer.isLoopback() ? QStringLiteral("loopback") : peer.toString();
}

} // namespace

bool CHttpSettings::TakePlace(const QHostAddress& peer)
{
    const QString place = placeOf(peer);
    if (m_places[place] >= std::max(1, Limits.MaxConnectionsPerAddress)) {
        // The peer's oldest connection still waiting for its request makes room, as at the
        // server's cap: a peer's idle connections do not keep its own next request out.
        const auto oldest = std::find_if(Waiting.begin(), Waiting.end(),
                                         [&](const CRequestSocket* s) { return placeOf(s->Peer()) == place; });
        if (oldest == Waiting.end())
            return false;
        (*oldest)->GiveWay();
    }
    ++m_places[place];
    return true;
}

void CHttpSettings::LeavePlace(const QHostAddress& peer)
{
    const auto it = m_places.find(placeOf(peer));
    if (it != m_places.end() && --it->second <= 0)
        m_places.erase(it);
}

void CHttpSettings::Sweep()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = Idle(*it, now) ? m_sessions.erase(it) : std::next(it);
}

bool CHttpSettings::BeginLogin(const QHostAddress& peer, const QString& user)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Tries are counted for the address and for the user name: neither another address nor
    // another name gives more tries. A name no user can have counts for the address alone.
    QStringList keys{QStringLiteral("a:") + peer.toString()};
    if (!user.isEmpty() && user.size() <= LongestUserName)
        keys << QStringLiteral("u:") + user.toCaseFolded();
    const auto locked = [&](const QString& key) {
        const auto it = m_failures.find(key);
        return it != m_failures.end() && it->second.Count >= MaxFailedTries
               && it->second.Since.secsTo(now) <= LockSeconds;
    };
    // A refused try records nothing: guessing names while locked out fills no memory.
    if (std::any_of(keys.begin(), keys.end(), locked))
        return false;
    for (const QString& key : keys) {
        if (!m_failures.contains(key) && m_failures.size() >= MostRemembered) {
            // Tries long past are forgotten first, then the oldest, so that the table stays bounded.
            for (auto it = m_failures.begin(); it != m_failures.end();)
                it = it->second.Since.secsTo(now) > LockSeconds ? m_failures.erase(it) : std::next(it);
            if (m_failures.size() >= MostRemembered)
                m_failures.erase(std::min_element(m_failures.begin(), m_failures.end(), [](const auto& a, const auto& b) {
                    return a.second.Since < b.second.Since;
                }));
        }
        Failures& failed = m_failures[key];
        if (failed.Count > 0 && failed.Since.secsTo(now) > LockSeconds)
            failed = Failures();
        if (failed.Count++ == 0)
            failed.Since = now;
    }
    return true;
}

void CHttpSettings::CheckLogin(const QHostAddress& peer, const QString& user, const QString& password,
                               std::function<void(const QString&)> done)
{
    const CHttpServer::LoginCheck check = Check;
    // The settings outlive the task: their pool waits for it. The answer comes back on the window's
    // thread, where the sessions are kept.
    const quint64 generation = m_generation;
    m_checks.start([this, check, peer, user, password, generation, done = std::move(done)] {
        std::shared_ptr<CHttpUser> loggedOn =
            user.isEmpty() || user.size() > LongestUserName || !check ? nullptr : check(user, password);
        QMetaObject::invokeMethod(
            &m_receiver,
            [this, peer, user, generation, loggedOn = std::move(loggedOn), done]() mutable {
                // A logon checked while the server stopped belongs to the book that was open.
                if (generation != m_generation)
                    loggedOn.reset();
                if (loggedOn) {
                    // A right password forgives the tries before it.
                    m_failures.erase(QStringLiteral("a:") + peer.toString());
                    m_failures.erase(QStringLiteral("u:") + user.toCaseFolded());
                }
                done(EndLogin(user, std::move(loggedOn)));
            },
            Qt::QueuedConnection);
    });
}

QString CHttpSettings::EndLogin(const QString& user, std::shared_ptr<CHttpUser> loggedOn)
{
    if (!loggedOn)
        return QString();
    Sweep();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString name = user.toCaseFolded();
    // A user's sessions, and all sessions, are capped: past a cap, the one unused longest ends
    // (with the connection to the book it holds).
    const auto endOldest = [this](const std::function<bool(const Session&)>& which) {
        auto oldest = m_sessions.end();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
            if (which(*it) && (oldest == m_sessions.end() || it->LastUsed < oldest->LastUsed))
                oldest = it;
        if (oldest != m_sessions.end())
            m_sessions.erase(oldest);
    };
    const auto ofUser = [&name](const Session& s) { return s.Name == name; };
    while (std::count_if(m_sessions.begin(), m_sessions.end(), ofUser) >= std::max(1, Limits.MaxSessionsPerUser))
        endOldest(ofUser);
    while (m_sessions.size() >= MaxSessions)
        endOldest([](const Session&) { return true; });
    QByteArray random(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(random.data()),
                                         reinterpret_cast<quint32*>(random.data() + random.size()));
    const QString token = QString::fromLatin1(random.toHex());
    m_sessions.insert(token, Session{std::move(loggedOn), name, now.addSecs(SessionSeconds), now});
    return token;
}

// -- the server

CHttpServer::CHttpServer() : m_settings(std::make_shared<CHttpSettings>()) {}

CHttpServer::~CHttpServer() = default;

CHttpServer& CHttpServer::Instance()
{
    return zemState<CHttpServer>();
}

CHttpSettings& CHttpServer::Settings()
{
    m_settings->Load();
    return *m_settings;
}

bool CHttpServer::IsListening() const
{
    return m_listen && m_listen->isListening();
}

QString CHttpServer::WebDir()
{
    return Settings().WebDir;
}
int CHttpServer::Port()
{
    return Settings().Port;
}
QString CHttpServer::HostName()
{
    return Settings().HostName;
}
QHostAddress CHttpServer::Address()
{
    return Settings().Address;
}
bool CHttpServer::LoginRequired()
{
    return Settings().LoginRequired();
}

void CHttpServer::SetLoginCheck(LoginCheck check)
{
    m_settings->Check = std::move(check);
}

void CHttpServer::ForgetSettings()
{
    m_settings->Loaded = false;
}

void CHttpServer::SetLimits(const HTTP_LIMITS& limits)
{
    m_settings->Limits = limits;
}

bool CHttpServer::Start()
{
    return Instance().DoStart();
}

void CHttpServer::Stop()
{
    // Connections already accepted finish on their own; a logon being checked is let finish
    // while the book is still open, and its session ends with the others.
    Instance().m_listen.reset();
    Instance().m_sweep.reset();
    Instance().m_settings->WaitForChecks();
    Instance().m_settings->EndSessions();
}

bool CHttpServer::DoStart()
{
    uint32_t enabled = 0;
    if (!GetMachineProfile().GetProfileDWord(kSection, QStringLiteral("Enabled"), enabled) || enabled != 1)
        return false;
    CHttpSettings& settings = Settings();
    m_listen.reset();
    auto listen = std::make_unique<CListenSocket>(m_settings);
    if (!listen->listen(settings.Address, quint16(settings.Port))) {
        const bool inUse = listen->serverError() == QAbstractSocket::AddressInUseError;
        AfxMessageBox(inUse ? message(IDS_HTTP_PORT_IN_USE,
                                      "The port %1 is in use by another program: "
                                      "the intranet server is not started.",
                                      settings.Port)
                            : message(IDS_HTTP_CANNOT_LISTEN, "The intranet server cannot listen on the port %1.",
                                      settings.Port),
                      MB_OK | MB_ICONERROR);
        return false;
    }
    // Port 0 lets the system choose; the chosen port is the one absolute addresses name.
    settings.Port = listen->serverPort();
    m_listen = std::move(listen);
    // Sessions nobody uses end on their own, with the connections to the book they hold.
    m_sweep = std::make_unique<QTimer>();
    m_sweep->setInterval(std::clamp(settings.Limits.SessionIdleMs / 4, 100, 60000));
    QObject::connect(m_sweep.get(), &QTimer::timeout, [settings = m_settings] { settings->Sweep(); });
    m_sweep->start();
    return true;
}
