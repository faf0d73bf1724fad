#pragma once
// What the library's tests share: the Russian resources, a temporary folder, message boxes and
// script errors caught instead of shown, and the raw "Contents" stream of a dialog file.

#include "base/script/scripterror.h"
#include "base/ui/tests/uitest.h"
#include "dialogs/dialogdoc.h"
#include "platform/com/dispatchdriver.h"
#include "platform/script/value.h"
#include "platform/storage/storage.h"
#include "platform/storage/streamdevice.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <vector>

class DialogTest : public ::testing::Test {
protected:
    struct Reporter final : CScriptErrorReporter {
        int ShowScriptError(const ScriptErrorReport& r) override
        {
            reports.push_back(r);
            return Stop;
        }
        std::vector<ScriptErrorReport> reports;
    };

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(LoadUiLibraries("rus")); // the library's texts and messages
        m_previousBox = AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            messages.push_back(text);
            return IDOK;
        });
        m_previousReporter = SetScriptErrorReporter(&reporter);
    }
    void TearDown() override
    {
        // The user's steps and the closing timer belong to this test: left behind, they would act
        // on the dialog of a later one.
        m_playing.reset();
        AfxSetMessageBoxHook(m_previousBox);
        SetScriptErrorReporter(m_previousReporter);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Runs `user` against the dialog once it is up; closes whatever modal window is left after
    // a few seconds so that a failing test cannot hang.
    void playUser(std::function<void(QWidget*)> user)
    {
        if (!m_playing)
            m_playing = std::make_unique<QObject>();
        auto* poll = new QTimer(m_playing.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, user] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll->deleteLater();
            poll->stop();
            user(modal);
        });
        poll->start();
        QTimer::singleShot(60000, m_playing.get(), [] {
            while (QWidget* modal = QApplication::activeModalWidget())
                static_cast<QDialog*>(modal)->done(2);
        });
    }

    // A document made the way the program makes a new dialog.
    static CDialogDoc* newDialog()
    {
        auto* doc = new CDialogDoc;
        doc->OnNewDocument();
        return doc;
    }

    // The bytes of the file's "Contents" stream (empty when there is none).
    static QByteArray contentsOf(const QString& file)
    {
        ComPtr<IStorage> root;
        if (FAILED(StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_NONE | STGM_DIRECT_SWMR, &root)))
            return {};
        ComPtr<IStream> stream;
        if (FAILED(root->OpenStream(QStringLiteral("Contents"), STGM_READ | STGM_SHARE_EXCLUSIVE, &stream)))
            return {};
        CStreamDevice device(stream.get());
        device.open(QIODevice::ReadOnly);
        return device.readAll();
    }

    // A compound file whose "Contents" stream holds `bytes`.
    static void writeContents(const QString& file, const QByteArray& bytes)
    {
        ComPtr<IStorage> root;
        ASSERT_TRUE(SUCCEEDED(StgCreateDocfile(file, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root)));
        ComPtr<IStream> stream;
        ASSERT_TRUE(SUCCEEDED(root->CreateStream(QStringLiteral("Contents"),
                                                 STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream)));
        {
            CStreamDevice device(stream.get());
            device.open(QIODevice::WriteOnly);
            device.write(bytes);
        }
        stream->Commit(STGC_DEFAULT);
        root->Commit(STGC_DEFAULT);
    }

    std::vector<QString> messages;
    Reporter reporter;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QObject> m_playing; // parent of the timers that playUser starts
    MessageBoxHook m_previousBox;
    CScriptErrorReporter* m_previousReporter = nullptr;
};

// The text of what a dialog's script put into its Map under `key`.
inline QString mapText(IDispatch* dialog, const QString& key)
{
    COleDispatchDriver d(dialog, false);
    IDispatch* map = nullptr;
    d.InvokeHelper(6, DISPATCH_PROPERTYGET, VT_DISPATCH, &map, reinterpret_cast<const BYTE*>(VTS_NONE));
    COleDispatchDriver m(map, true);
    VARIANT value;
    static const BYTE keyType[] = VTS_BSTR;
    m.InvokeHelper(0, DISPATCH_PROPERTYGET, VT_VARIANT, &value, keyType, key.utf16());
    COleVariant v;
    v.Attach(value);
    return vbs::toStr(v);
}
