/*
 * Carries data between the program's own types and the user interface: an address to the desktop,
 * a resource's format text to the date formatter, a font object to a character format, a date
 * pattern to a combo box. The functions share no state. An address goes through the scheme check
 * before the desktop sees it, and a refused one ends in the same message as one the desktop could
 * not open.
 */
#include "base/ui/uiutilities.h"

#include "base/foundation/datetext.h"
#include "base/foundation/patterns.h"
#include "base/foundation/utilities.h"
#include "base/ui/charformat.h"
#include "platform/com/dispatchdriver.h"
#include "platform/ui/docview.h"
#include "platform/ui/logfont.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <algorithm>
#include <limits>

namespace {

// Works as a list of what may pass: a scheme not named here is refused, so a new kind of address
// needs a branch of its own.
bool IsSafeToOpen(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // A mail address opens the desktop's mail program.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    if (scheme == QLatin1String("file")) {
        // The path leaves out query and fragment, so page.html#top passes by its .html; lower case
        // lets PAGE.HTM pass too.
        const QString path = url.path().toLower();
        return path.endsWith(QLatin1String(".htm")) || path.endsWith(QLatin1String(".html"));
    }
    return false;
}

} // namespace

CFrameWnd* extGetDocumentParentFrame(const CDocument* document)
{
    // A null document gives a null frame, just as a document without views does.
    const CView* view = document ? document->GetFirstView() : nullptr;
    return view ? view->GetParentFrame() : nullptr;
}

bool extStartInternetExplorer(const QString& url, UINT messageId, bool)
{
    CWaitCursor wait;
    // Text typed without a scheme is completed first, so a bare host name becomes an http address
    // and is then checked as one.
    const QUrl target = QUrl::fromUserInput(url);
    if (IsSafeToOpen(target) && QDesktopServices::openUrl(target))
        return true;
    wait.Restore();
    AfxMessageBox(messageId, MB_OK);
    return false;
}

QString extFormatDateTimeFormat(UINT formatId, const COleDateTime& date)
{
    return extFormatDateTimeFormat(AfxLoadString(formatId), date);
}

QString extLogFont2Text(const LOGFONT& font)
{
    return extLogFont2Text(font.FaceName(), font.lfHeight, AfxScreenLogPixelsY());
}

void extFontDisp2CharFormat(IDispatch* font, CCharFormat& format)
{
    // The standard font's dispatch ids.
    enum : DISPID { Name = 0, Size = 2, Bold = 3, Italic = 4, Underline = 5, Strike = 6, Charset = 8 };
    // The driver only borrows the font. The guard is declared after it and so runs first,
    // detaching the object even when a GetProperty throws; the caller's reference stays untouched.
    COleDispatchDriver driver(font, false);
    struct Detach {
        COleDispatchDriver& d;
        ~Detach() { d.DetachDispatch(); }
    } detach{driver};

    QString name;
    driver.GetProperty(Name, VT_BSTR, &name);
    QString face = name.left(31);
    // A character outside the basic plane takes two units: never keep half of one.
    if (!face.isEmpty() && face.back().isHighSurrogate())
        face.chop(1);
    // Zeros over the whole array leave a terminator after the copied name and nothing of a longer
    // earlier one.
    std::fill(std::begin(format.szFaceName), std::end(format.szFaceName), u'\0');
    std::copy(face.utf16(), face.utf16() + face.size(), format.szFaceName);

    LONG size = 0;
    driver.GetProperty(Size, VT_I4, &size);
    // The size comes from a script: a huge one must not overflow the height.
    const qint64 low = std::numeric_limits<LONG>::min();
    const qint64 high = std::numeric_limits<LONG>::max();
    // Points become twips in 64 bits before the clamp: 10 gives 200, while 200000000 would give
    // 4000000000 and is held at 2147483647.
    format.yHeight = static_cast<LONG>(qBound(low, qint64(size) * 20, high));

    const std::pair<DISPID, DWORD> effects[] = {{Bold, CCharFormat::CFE_BOLD},
                                                {Italic, CCharFormat::CFE_ITALIC},
                                                {Underline, CCharFormat::CFE_UNDERLINE},
                                                {Strike, CCharFormat::CFE_STRIKEOUT}};
    for (const auto& [id, bit] : effects) {
        BOOL on = FALSE;
        driver.GetProperty(id, VT_BOOL, &on);
        // Each bit is set or cleared to match the font; other effect bits stay as they were.
        format.dwEffects = on ? (format.dwEffects | bit) : (format.dwEffects & ~bit);
    }
    SHORT charset = 0;
    driver.GetProperty(Charset, VT_I2, &charset);
    format.bCharSet = static_cast<BYTE>(charset);
}

// Defined here rather than with the patterns: it is the one member that needs widgets.
void CPattern::FillDateCombo(QComboBox* combo, const COleDateTime& sample) const
{
    combo->clear();
    // Rows are added in format order, so a row's index is its date format number.
    for (int format = 0; format < DateFormatCount; ++format) {
        CPattern item(NewDatePattern);
        item.SetDateLanguage(GetDateLanguage());
        item.SetDateFormat(format);
        combo->addItem(item.Format(sample));
    }
    const int current = GetDateFormatW();
    // A format at or past DateFormatCount has no row of its own; row 2 is selected then.
    combo->setCurrentIndex(current < DateFormatCount ? current : 2);
}
