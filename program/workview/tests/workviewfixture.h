#pragma once
// The work views' tests: one application with the program's page scheme, a profile in a
// temporary folder, the demo book, and a fixture that starts the program on it with the work
// views installed, answering its message boxes from a list and recording their texts.

#include "program/shell/mainapp.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

class CWorkViewPage;

QString DemoUdl();
QString TestFolder();

class WorkViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program on the demo book; the work page is then there.
    bool Open();
    void Stop();
    static void Pump(int rounds = 4);
    // Waits for the tree's half-second selection announcement.
    static void WaitAnnounced();
    CWorkViewPage* Page() const;

    std::unique_ptr<CMainApp> m_app;
    QStringList m_messages;
    std::deque<int> m_answers;
};
