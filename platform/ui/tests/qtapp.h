#pragma once
// A QApplication for a whole test executable, made before the first test runs (offscreen under
// CTest). Register one per executable with ::testing::AddGlobalTestEnvironment.
#include "platform/ui/resources.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "zemvik_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) {
            // Qt's own dialogs keep their state (the file dialog's last folder) in the user's
            // configuration: each run gets an empty one, so no earlier run, and no user, steers them.
            qputenv("XDG_CONFIG_HOME", (m_config.path() + QStringLiteral("/config")).toLocal8Bit());
            // Browsers made later share the application's graphics contexts.
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
            m_app = new QApplication(argc, argv);
        }
    }
    void TearDown() override
    {
        CResources::UnloadLibraries();
        delete m_app;
        m_app = nullptr;
    }

private:
    QTemporaryDir m_config;
    QApplication* m_app = nullptr;
};
