#pragma once
// Shared pieces of the grid tests: a grid whose cells keep texts and values and whose kinds are
// set per cell, a window to hold it, and a recorder of message boxes.
#include "base/grids/textgrid.h"
#include "base/grids/typedgrid.h"
#include "base/ui/tests/uitest.h"
#include "platform/ui/modal.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <map>
#include <vector>

// Cells are editor cells unless told otherwise; values given to SetCellData are kept and
// answered back by GetCellData.
class SampleGrid : public CGridControl2 {
public:
    GridCellType m_defaultType = gctEditor;
    std::map<std::pair<int, int>, GridCellType> m_types;
    std::map<std::pair<int, int>, COleVariant> m_data;
    std::map<int, QString> m_captions;
    std::vector<QPoint> m_clicks;
    int m_textChanges = 0;
    int m_doubleClicks = 0;
    int m_rightClicks = 0;

    GridCellType GetCellType(QPoint pt) const override
    {
        const auto it = m_types.find({pt.x(), pt.y()});
        return it == m_types.end() ? m_defaultType : it->second;
    }
    QString GetTopHeaderText(int column) override
    {
        const auto it = m_captions.find(column);
        return it == m_captions.end() ? QString() : it->second;
    }
    void SetCellData(QPoint pt, const COleVariant& value) override { m_data[{pt.x(), pt.y()}] = value; }
    void GetCellData(QPoint pt, COleVariant& value) override
    {
        const auto it = m_data.find({pt.x(), pt.y()});
        if (it != m_data.end())
            value = it->second;
    }
    void OnCellClick(QPoint pt) override { m_clicks.push_back(pt); }
    void OnDoubleClick() override { ++m_doubleClicks; }
    void OnRightClick() override { ++m_rightClicks; }
    void OnTextChanged() { ++m_textChanges; }
    void SetKind(int x, int y, GridCellType type) { m_types[{x, y}] = type; }

    // Exposed for the tests.
    using CGridControl::CommitEdit;
    using CGridControl::FitPos;
    using CGridControl::MoveEditTo;
    using CGridControl::ScrollCellIntoView;

    DECLARE_MESSAGE_MAP()
};

// Records message boxes instead of showing them.
class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        m_previous = AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            m_texts.push_back(text);
            return IDOK;
        });
    }
    ~MessageBoxRecorder() { AfxSetMessageBoxHook(m_previous); }
    std::vector<QString> m_texts;

private:
    MessageBoxHook m_previous;
};

// A shown, active window of 400 x 300 holding one grid at (10, 10, 360 x 260).
class GridTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp(); // its context's locale is Russian; a test may set another in it
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
    }
    void TearDown() override
    {
        m_window.reset();
        UiTest::TearDown();
    }
    // Creates the grid in the window, shows it and gives it the focus.
    void Show(CGridControl& grid, QRect rect = QRect(10, 10, 360, 260))
    {
        ASSERT_TRUE(grid.Create(m_window.get(), 1000, rect));
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        grid.ScrollArea()->setFocus();
        QApplication::processEvents();
    }
    static QLineEdit* Edit(CGridControl& grid) { return grid.Editor().edit(); }
    // The centre of a cell in the client area.
    static QPoint Centre(CGridControl& grid, QPoint cell) { return grid.GetCellRect(cell).center(); }
    static void Key(CGridControl& grid, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : static_cast<QWidget*>(grid.ScrollArea()), key, mods);
        QApplication::processEvents();
    }
    // Types the text key by key (Cyrillic included) into the focused window.
    static void Type(CGridControl& grid, const QString& text)
    {
        for (const QChar ch : text) {
            QWidget* target = QApplication::focusWidget();
            if (!target)
                target = grid.ScrollArea();
            const Qt::Key key = ch.unicode() < 0x80 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, target, key, QString(ch), Qt::NoModifier);
        }
        QApplication::processEvents();
    }
    static void Click(CGridControl& grid, QPoint point, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(grid.Viewport(), button, Qt::NoModifier, point);
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> m_window;
};
