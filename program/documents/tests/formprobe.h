#pragma once
// Forms that tests run through the code under test: one written with a program that names its
// window, and the watch that closes that window once it is up.

#include "outside/forms/formdoc.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

// Writes a form whose program gives its window the caption `caption` (a VBScript expression).
inline void writeForm(const QString& file, const QString& caption)
{
    auto* doc = new CFormDoc;
    ASSERT_TRUE(doc->OnNewDocument());
    doc->m_strScript = QStringLiteral("Sub Form_OnLoad\r\n  Form.Caption = %1\r\nEnd Sub\r\n").arg(caption);
    ASSERT_TRUE(doc->OnSaveDocument(file));
    doc->ExternalRelease();
}

// Closes the next modal window titled `title` once it is up (a form run by the code under test,
// from whatever modal loop), noting that it ran; gives up after a minute, which only a hang reaches.
inline void closeModalTitled(const QString& title, bool* seen)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, title, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->windowTitle() != title)
            return;
        *seen = true;
        poll->stop();
        poll->deleteLater();
        modal->close();
    });
    poll->start();
    QTimer::singleShot(60000, poll, [poll] { poll->deleteLater(); });
}

// Closes the next modal window whose title starts with `prefix` once it is up, keeping its title.
inline void closeModalStarting(const QString& prefix, QString* title)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, prefix, title] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !modal->windowTitle().startsWith(prefix))
            return;
        *title = modal->windowTitle();
        poll->stop();
        poll->deleteLater();
        modal->close();
    });
    poll->start();
    QTimer::singleShot(60000, poll, [poll] { poll->deleteLater(); });
}
