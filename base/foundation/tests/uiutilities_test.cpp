/*
 * Checks which addresses may be handed to the desktop's browser and what the frame lookup gives
 * without a view. Handlers for five schemes catch the opened addresses and a hook replaces the
 * message box, so neither a browser nor a dialog appears. Both are global to the process and are
 * put back at the end.
 */
#include "base/foundation/uiutilities.h"

#include "base/foundation/tests/qstringprint.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"

#include <QDesktopServices>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    // QDesktopServices calls this by its name, so it has to remain a slot called "open".
    void open(const QUrl& url) { opened << url.toString(); }

public:
    QStringList opened;
};

TEST(StartBrowser, OpensOnlyWebPagesAndHtmlFiles)
{
    UrlCatcher catcher;
    for (const char* scheme : {"http", "https", "file", "ftp", "smb"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    QList<UINT> shown;
    const MessageBoxHook previous = AfxSetMessageBoxHook([&](const QString&, UINT, UINT help) {
        shown << help;
        return IDOK;
    });

    EXPECT_TRUE(extStartInternetExplorer(QStringLiteral("http://127.0.0.1:8080/journal"), 501));
    EXPECT_TRUE(extStartInternetExplorer(QStringLiteral("/usr/share/doc/guide74/index.html"), 501));
    EXPECT_TRUE(shown.isEmpty());
    // The file scheme alone is not enough: a program or a desktop entry is refused too. Each
    // refusal shows one message, with the caller's number as its help id.
    for (const char* refused : {"file:///usr/bin/xterm", "/tmp/run.desktop", "ftp://host/x",
                                "smb://host/share", "javascript:alert(1)", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(extStartInternetExplorer(QString::fromUtf8(refused), 502));
    }
    EXPECT_EQ(catcher.opened, QStringList({"http://127.0.0.1:8080/journal",
                                           "file:///usr/share/doc/guide74/index.html"}));
    EXPECT_EQ(shown.size(), 6);
    EXPECT_EQ(shown.value(0), 502u);

    AfxSetMessageBoxHook(previous);
    for (const char* scheme : {"http", "https", "file", "ftp", "smb"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(DocumentFrame, NoViewNoFrame)
{
    CDocument document;
    EXPECT_EQ(extGetDocumentParentFrame(&document), nullptr);
    EXPECT_EQ(extGetDocumentParentFrame(nullptr), nullptr);
}

} // namespace

#include "uiutilities_test.moc"
