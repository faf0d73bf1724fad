#pragma once
// One connection of the intranet server: reads one request, answers it and closes. It owns
// itself: it goes when its answer is sent, when the peer closes, on a send error or when the peer
// stays silent past the read timeout.

#include "base/web/httprequest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <memory>

class QTcpSocket;
class CHttpSettings;

class CRequestSocket : public QObject {
public:
    CRequestSocket(std::shared_ptr<CHttpSettings> settings, QTcpSocket* socket);
    ~CRequestSocket() override;

    // Status texts: the language library's string of the code, else the standard phrase.
    static QString StatusText(int code);
    // An HTTP date of a UTC time, by the language library's format.
    static QString HttpDate(const QDateTime& utc);

private:
    void OnReceive();
    void OnSend();
    void OnClose();
    void Release();

    void Answer();
    bool CheckLogin();
    void ResolveTarget();
    bool DefaultDocument(const QString& folder);
    void SendIntranetPage();
    void SendStaticFile();

    void StartHead(int code);
    void AddHeader(const QString& name, const QString& value);
    void EndHead();
    void SendError(int code);
    void SendPage(int code, const QString& html, const QString& extraHeader = QString());
    QString AbsoluteUrl(const QString& relative) const;
    bool InsideWebDir(const QString& path) const;

    std::shared_ptr<CHttpSettings> m_settings;
    QTcpSocket* m_socket;
    CRequestReader m_reader;
    QByteArray m_head;
    QFile m_file;
    QTimer m_timeout;
    QElapsedTimer m_started;
    QString m_root;   // the web folder without links
    bool m_answered = false;
    bool m_released = false;
};
