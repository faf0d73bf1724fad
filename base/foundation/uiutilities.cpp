/*
 * Opens links through the desktop's services when their scheme is accepted, finds a document's
 * frame window through its first view, and formats dates by a format from the string resources.
 */
#include "base/foundation/uiutilities.h"

#include "base/foundation/datetext.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// QDesktopServices hands a URL to the program registered for it, so the list is closed: http and
// https with a host, and file paths ending in .htm or .html in upper or lower case. "mailto:" is
// refused.
bool IsSafeToOpen(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("file")) {
        const QString path = url.path().toLower();
        return path.endsWith(QLatin1String(".htm")) || path.endsWith(QLatin1String(".html"));
    }
    return false;
}

} // namespace

CFrameWnd* extGetDocumentParentFrame(const CDocument* document)
{
    const CView* view = document ? document->GetFirstView() : nullptr;
    return view ? view->GetParentFrame() : nullptr;
}

bool extStartInternetExplorer(const QString& url, UINT messageId, bool)
{
    CWaitCursor wait;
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
