#pragma once
// The designer's tests share a dialog open in the designer (a new dialog with its OK and Cancel
// buttons), the view's mouse in dialog units, and a picture of the dialog's state.

#include "base/ui/appdata.h"
#include "base/ui/tests/uitest.h"
#include "dialogs/designer/dialogframe.h"
#include "dialogs/designer/dialogview.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/dialogmanager.h"
#include "platform/core/archive.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

class DesignerTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_previousBox = AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            messages.push_back(text);
            return IDNO;
        });
        CDialogTool::ResetTool();
        doc = extGetDialogManager()->OpenDialog(QString(), 1);
        ASSERT_TRUE(doc);
        view = dynamic_cast<CDialogView*>(doc->GetFirstView());
        ASSERT_TRUE(view);
        frame = dynamic_cast<CDialogFrame*>(view->GetParentFrame());
        ASSERT_TRUE(frame);
        ok = doc->m_items.at(0);
        cancel = doc->m_items.at(1);
    }
    void TearDown() override
    {
        m_playing.reset(); // the user's steps and the closing timer belong to this test
        extGetDialogManager()->Cleanup();
        AfxSetMessageBoxHook(m_previousBox);
        UiTest::TearDown();
    }

    // The view's pixels of a point in dialog units (the middle of the unit).
    QPoint px(int x, int y) const { return view->DialogToClient({x, y, x + 1, y + 1}).center(); }
    void drag(QPoint from, QPoint to, unsigned flags = 0)
    {
        view->OnLButtonDown(flags, from);
        view->OnMouseMove((from + to) / 2);
        view->OnMouseMove(to);
        view->OnLButtonUp(to);
    }
    void click(QPoint at, unsigned flags = 0)
    {
        view->OnLButtonDown(flags, at);
        view->OnLButtonUp(at);
    }
    // Runs `user` against the modal window once it is up; whatever modal window is left after a
    // few seconds is closed so that a failing test cannot hang.
    void playModal(std::function<void(QDialog*)> user)
    {
        if (!m_playing)
            m_playing = std::make_unique<QObject>();
        auto* poll = new QTimer(m_playing.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, user] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            user(modal);
        });
        poll->start();
        QTimer::singleShot(60000, m_playing.get(), [] {
            while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->done(2);
        });
    }
    void command(UINT id) { frame->SendMessage(WM_COMMAND, id); }
    bool enabled(UINT id)
    {
        struct Probe : CCmdUI {
            bool on = false;
            void Enable(BOOL b) override
            {
                on = b;
                m_bEnableChanged = true;
            }
        } probe;
        probe.m_nID = id;
        frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe);
        return probe.on;
    }
    CDialogItem* add(int kind, DlgRect rect, const QString& name = QString())
    {
        CDialogItem* item = doc->InsertItem(kind, rect);
        item->m_strName = name;
        return item;
    }

    // Everything the designer can change: the dialog's fields and each item's record (without its
    // place in the tab order, which re-inserted items give up), in any order.
    static QByteArray state(CDialogDoc* d)
    {
        const auto bytes = [](const std::function<void(CArchive&)>& write) {
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            CArchive ar(&buffer, CArchive::store);
            write(ar);
            return data;
        };
        QByteArrayList records;
        for (CDialogItem* item : d->m_items)
            records << bytes([item](CArchive& ar) {
                const int tab = item->m_nTabIndex;
                item->m_nTabIndex = 0;
                item->Serialize(ar);
                item->m_nTabIndex = tab;
            });
        std::sort(records.begin(), records.end());
        return bytes([d](CArchive& ar) {
                   ar << LONG(d->m_size.width()) << LONG(d->m_size.height()) << d->m_strCaption << d->m_strFontName
                      << LONG(d->m_nFontSize);
               })
               + records.join();
    }
    static QStringList names(const std::vector<CDialogItem*>& items)
    {
        QStringList list;
        for (const CDialogItem* item : items)
            list << item->m_strName;
        return list;
    }

    CDialogDoc* doc = nullptr;
    CDialogView* view = nullptr;
    CDialogFrame* frame = nullptr;
    CDialogItem* ok = nullptr;
    CDialogItem* cancel = nullptr;
    std::vector<QString> messages;

private:
    MessageBoxHook m_previousBox;
    std::unique_ptr<QObject> m_playing; // parent of the timers that playModal starts
};
