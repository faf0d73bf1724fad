/*
 * Checks the helpers that open addresses, find a document's frame, copy a font into a character
 * format and fill a combo box with date formats. Links and message boxes are caught by hooks, so
 * the first test can compare what was opened with what was refused without starting a browser. The
 * font test converts into one format structure again and again, which shows which fields are
 * rewritten and which are left alone.
 */
#include "base/ui/uiutilities.h"

#include "base/foundation/tests/qstringprint.h"
#include "base/ui/charformat.h"
#include "platform/com/olefont.h"
#include "platform/core/context.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"

#include "base/foundation/patterns.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Qt calls the handler by the slot name given as text, so open must stay a slot taking a QUrl.
// Q_OBJECT in a source file also needs the moc include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened << url.toString(); }

public:
    QStringList opened;
};

TEST(StartBrowser, OpensOnlyWebPagesHtmlFilesAndMailAddresses)
{
    UrlCatcher catcher;
    // Handlers are set for the refused schemes too, so an address let through by mistake shows up
    // in the list and is not launched on the desktop.
    for (const char* scheme : {"http", "https", "file", "ftp", "smb", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    ScopedContext context;
    QList<UINT> shown;
    AfxSetMessageBoxHook([&](const QString&, UINT, UINT help) {
        shown << help;
        return IDOK;
    });

    EXPECT_TRUE(extStartInternetExplorer(QStringLiteral("http://127.0.0.1:8080/journal"), 501));
    EXPECT_TRUE(extStartInternetExplorer(QStringLiteral("/usr/share/doc/guide74/index.html"), 501));
    EXPECT_TRUE(extStartInternetExplorer(QStringLiteral("mailto:buh@example.ru"), 501));
    EXPECT_TRUE(shown.isEmpty());
    for (const char* refused : {"file:///usr/bin/xterm", "/tmp/run.desktop", "ftp://host/x", "smb://host/share",
                                "javascript:alert(1)", "mailto:", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(extStartInternetExplorer(QString::fromUtf8(refused), 502));
    }
    // A plain path reaches the handler as a file URL. None of the seven refused addresses may
    // appear here; each shows one message box with the caller's help id, 502.
    EXPECT_EQ(catcher.opened, QStringList({"http://127.0.0.1:8080/journal", "file:///usr/share/doc/guide74/index.html",
                                           "mailto:buh@example.ru"}));
    EXPECT_EQ(shown.size(), 7);
    EXPECT_EQ(shown.value(0), 502u);

    // Qt keeps a pointer to the catcher, which is about to be destroyed, so each handler must be
    // removed first.
    for (const char* scheme : {"http", "https", "file", "ftp", "smb", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(DocumentFrame, NoViewNoFrame)
{
    CDocument document;
    EXPECT_EQ(extGetDocumentParentFrame(&document), nullptr);
    EXPECT_EQ(extGetDocumentParentFrame(nullptr), nullptr);
}

TEST(FontToCharFormat, TakesTheFontProperties)
{
    FONTDESC desc{};
    desc.cbSizeofstruct = sizeof desc;
    std::u16string name = u"Times New Roman Cyrillic With A Very Long Face Name";
    desc.lpstrName = name.data();
    // Currency values are scaled by 10000. The half is rounded to the even 10, and the height is
    // in twentieths of a point: 10 * 20 = 200.
    desc.cySize.int64 = 105000; // 10.5 points: a long of 10
    desc.sWeight = 700;
    desc.sCharset = 204;
    desc.fItalic = TRUE;
    CStdFont* font = new CStdFont(desc);

    CCharFormat format;
    // The mask, the offset and the 0x100 effect bit do not come from the font and must survive.
    // The underline bit does, and is cleared because the font has none.
    format.dwMask = 0x1234;
    format.dwEffects = CCharFormat::CFE_UNDERLINE | 0x100;
    format.yOffset = 7;
    extFontDisp2CharFormat(font->GetIDispatch(false), format);
    // The face name field holds 31 characters and a terminating zero.
    EXPECT_EQ(format.FaceName(), QString::fromStdU16String(name.substr(0, 31)));
    EXPECT_EQ(format.yHeight, 200);
    EXPECT_EQ(format.dwEffects, CCharFormat::CFE_BOLD | CCharFormat::CFE_ITALIC | 0x100u);
    EXPECT_EQ(format.bCharSet, 204);
    EXPECT_EQ(format.dwMask, 0x1234u);
    EXPECT_EQ(format.yOffset, 7);

    font->SetName(QStringLiteral("Arial"));
    font->SetSize(COleCurrency(12, 0));
    font->SetBold(false);
    font->SetUnderline(true);
    // The bold bit set by the first conversion has to go, so effects are cleared as well as set.
    // Italic stays because the font still has it.
    extFontDisp2CharFormat(font->GetIDispatch(false), format);
    EXPECT_EQ(format.FaceName(), "Arial");
    EXPECT_EQ(format.yHeight, 240);
    EXPECT_EQ(format.dwEffects, CCharFormat::CFE_ITALIC | CCharFormat::CFE_UNDERLINE | 0x100u);

    // A face name cut inside a character of two UTF-16 units loses the whole character,
    // and a size whose height does not fit in the format is held at the largest height.
    font->SetName(QString(30, QLatin1Char('x')) + QString::fromUtf16(u"\U0001D49C"));
    // 200000000 * 20 is 4000000000, more than a 32-bit LONG can hold.
    font->SetSize(COleCurrency(200000000, 0));
    extFontDisp2CharFormat(font->GetIDispatch(false), format);
    EXPECT_EQ(format.FaceName(), QString(30, QLatin1Char('x')));
    EXPECT_EQ(format.yHeight, std::numeric_limits<LONG>::max());
    // The font was made with one reference and GetIDispatch(false) adds none, so a single release
    // frees it.
    font->ExternalRelease();
}

TEST(DateCombo, ListsTheTenFormatsInTheLanguage)
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "mbase74_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv); // kept for the rest of the run
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    CPattern pattern(CPattern::NewDatePattern);
    pattern.SetDateLanguage(2);
    pattern.SetDateFormat(8);
    pattern.FillDateCombo(&combo, COleDateTime(2024, 1, 5, 9, 30, 5));
    // The old item is gone: filling replaces the list. The pattern's date format, 8, becomes the
    // selected row.
    ASSERT_EQ(combo.count(), 10);
    EXPECT_EQ(combo.itemText(0), "05/01");
    EXPECT_EQ(combo.itemText(8), "05 January 2024  y.");
    EXPECT_EQ(combo.itemText(9), "January, 05, 2024.");
    EXPECT_EQ(combo.currentIndex(), 8);
    // A number pattern with no date settings made here lists Russian month names and selects row
    // 2.
    CPattern(CPattern::NewNumberPattern).FillDateCombo(&combo, COleDateTime(2024, 1, 5, 0, 0, 0));
    EXPECT_EQ(combo.itemText(6), QString::fromUtf16(u"05 Янв 24"));
    EXPECT_EQ(combo.currentIndex(), 2);
}

} // namespace

#include "uiutilities_test.moc"
