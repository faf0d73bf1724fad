#pragma once
// The sheet library's tests: one QApplication, the application state of each test alone, script
// errors and message boxes recorded, and books made in memory that run a script.
#include "base/script/scripterror.h"
#include "platform/core/context.h"
#include "platform/core/olevariant.h"
#include "platform/ui/tests/qtapp.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetmanager.h"

#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

class SheetTest : public ::testing::Test, public CScriptErrorReporter {
protected:
    void SetUp() override;
    void TearDown() override;
    int ShowScriptError(const ScriptErrorReport& report) override;

    // A new book (one page, Sheet1) that runs `script`.
    CSheetDoc* NewBook(const QString& script = QString());
    // The value of an expression of the book's script; "<failed>" when it does not evaluate.
    COleVariant Eval(const QString& expression);
    QString Text(const QString& expression);
    // Runs a statement; false when it fails.
    bool Run(const QString& statement);
    // The error number a statement raises (0 when none).
    long ErrorOf(const QString& statement);
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    CSheetDoc* m_doc = nullptr;
    QStringList m_errors; // script errors reported
    QStringList m_errorSources; // the context names of their texts
    QPoint m_errorPlace; // the last error's column and line, both from 1
    int m_errorAnswer = Continue; // the user's answer to a script error
    QStringList m_messages; // message boxes shown
    QTemporaryDir m_dir;
    ScopedContext m_context;
};

class CSheetFrame;
class CSheetView;

// A book opened in its window through the manager.
class SheetFrameTest : public SheetTest {
protected:
    // A book saved under `name` in the test's folder (sub-folders made), opened and running.
    void Open(const QString& script = QString(), const QString& name = QStringLiteral("frame.zsh"));
    void TearDown() override;
    // Whether the command is on in the window's menus and bars.
    bool Enabled(UINT id);
    QStringList MenuTitles() const;
    // Saves a picture of the window when ZEMVIK_SHEET_PICTURE names a file prefix.
    void Picture(const QString& name) const;

    CSheetManager m_manager;
    CSheetDoc* m_book = nullptr;
    CSheetFrame* m_frame = nullptr;
    CSheetView* m_view = nullptr;
};
