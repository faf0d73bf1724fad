// The HTML dialog of scripts: a modal window with a browser on the page. The page reads the
// script's argument as `window.dialogArguments` and answers by setting `window.returnValue`
// before it closes itself (`window.close()`); the answer, read as a number, is the dialog's
// result. Closed by the user, or with an answer that is no number, the result is 0.
#include "outside/cmlib/cmlib.h"

#include "base/web/webpage.h"
#include "platform/core/bstr.h"
#include "platform/ui/docview.h"
#include "platform/ui/userwait.h"
#include "platform/ui/wnd.h"

#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The argument as a script value of the page: numbers, texts and Booleans; anything else null.
QString argumentScript(const COleVariant& argument)
{
    QJsonValue value;
    COleVariant v(argument);
    switch (v.vt) {
    case VT_BOOL: value = v.boolVal != VARIANT_FALSE; break;
    case VT_BSTR: value = BstrToQString(v.bstrVal); break;
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR: break;
    default:
        if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_R8)))
            value = v.dblVal;
        break;
    }
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QStringLiteral("window.dialogArguments = %1[0];").arg(QString::fromUtf8(json));
}

// "dialogWidth:300px; dialogHeight: 20em" (also with "="): the pixels of a size, or the default.
int featureSize(const QString& features, const QString& name, int fallback)
{
    const QRegularExpression re(name + QStringLiteral("\\s*[:=]\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(features);
    const int size = m.hasMatch() ? m.captured(1).toInt() : 0;
    return size >= 50 && size <= 4000 ? size : fallback;
}

} // namespace

short mcmShowHTMLDialog(const QString& url, const QString& features, COleVariant& arguments, long)
{
    CWnd* main = AfxGetMainWnd();
    QDialog dialog(main ? main->widget() : nullptr);
    dialog.resize(featureSize(features, QStringLiteral("dialogWidth"), 400),
                  featureSize(features, QStringLiteral("dialogHeight"), 300));
    // Where nobody could answer, no page is even loaded.
    if (!AfxMayRunModal(dialog))
        return 0;
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    short result = 0;
    IWebBrowser* browser = nullptr;
    WebBrowserSetup setup = ProgramPageSetup();
    setup.titleChanged = [&dialog](const QString& title) { dialog.setWindowTitle(title); };
    setup.closeRequested = [&] {
        browser->RunScript(QStringLiteral("window.returnValue"), [&](const QVariant& value) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (ok && number >= -32768 && number <= 32767)
                result = short(number);
            dialog.accept();
        });
    };
    browser = CreateWebBrowser(&dialog, std::move(setup));
    if (!browser)
        return 0; // the module has said why it shows no pages
    layout->addWidget(browser->Widget());
    browser->AddStartScript(QStringLiteral("zemvik-dialog-arguments"), argumentScript(arguments));
    browser->Load(QUrl::fromUserInput(url, QDir::currentPath(), QUrl::AssumeLocalFile));
    dialog.exec();
    return result;
}
