/*
 * Lets scripts set a target and a location on an object and then follow them. Navigate reads both:
 * without a target the location goes to the main window as a message, otherwise the target becomes
 * a URL for the desktop. The dispatch map ties the script names to these members.
 */
#include "outside/cmlib/hyperlink.h"
#include "outside/cmlib/cmstrings.h"

#include "base/foundation/messages.h"
#include "platform/ui/docview.h"
#include "platform/ui/wnd.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

// {5B1E7C43-6A0D-4F0B-9C7E-2D44A1C0B731}
constexpr GUID IID_IMcmHyperlink{0x5b1e7c43, 0x6a0d, 0x4f0b, {0x9c, 0x7e, 0x2d, 0x44, 0xa1, 0xc0, 0xb7, 0x31}};

} // namespace

CHyperlink::CHyperlink()
{
    EnableAutomation();
}

const DispatchMap& CHyperlink::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IHyperlink"), IID_IMcmHyperlink);
        m.setDocumentation(CmLoadString(IDS_CM_HYPERLINK_CLASS));
        DispatchMapBuilder<CHyperlink>(m)
            .property(u"Target", 1, &CHyperlink::GetTarget, &CHyperlink::SetTarget)
            .property(u"Location", 2, &CHyperlink::GetLocation, &CHyperlink::SetLocation)
            .method(u"Navigate", 3, &CHyperlink::Navigate);
        return m;
    }();
    return map;
}

bool CHyperlink::Navigate()
{
    if (m_target.isEmpty()) {
        CWnd* main = AfxGetMainWnd();
        if (m_location.isEmpty() || !main)
            return false;
        CHyperlinkRequest request{QString(), m_location};
        // The request lives on this stack frame, so the receiver must not keep the pointer once
        // the call returns.
        main->SendMessage(WM_ZEM_HYPERLINK, 5, reinterpret_cast<LPARAM>(&request));
        return true;
    }
    // Only addresses and files that exist are handed to the desktop; nothing is run here.
    QUrl url = QFileInfo::exists(m_target) ? QUrl::fromLocalFile(QFileInfo(m_target).absoluteFilePath())
                                           : QUrl(m_target, QUrl::StrictMode);
    // A relative name that matches no file, such as "notes.txt", has no scheme and ends here.
    if (!url.isValid() || url.scheme().isEmpty() || (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())))
        return false;
    // The location becomes the part after "#".
    if (!m_location.isEmpty())
        url.setFragment(m_location);
    return QDesktopServices::openUrl(url);
}
