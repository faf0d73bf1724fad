#include "base/web/browser.h"

#include "base/web/webpage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QOpenGLContext>
#include <QtGlobal>

namespace {

// The schemes declared so far and the module, once loaded: one of each for the process, as the
// engine itself is.
struct WebModuleState {
    std::vector<WebScheme> schemes;
    IWebModule* module = nullptr;
    bool tried = false;
};

WebModuleState& state()
{
    static WebModuleState s;
    return s;
}

// The module's file: beside the program when it is installed there, else where the build made it.
QString modulePath()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(ZEM_WEB_MODULE_NAME));
    if (QFile::exists(beside))
        return beside;
    return QStringLiteral(ZEM_WEB_MODULE_PATH);
}

IWebModule* loadModule()
{
    WebModuleState& s = state();
    if (s.tried)
        return s.module;
    // The program chose the drawing before its application object; a test program may not have.
    AfxInitWebEngine();
    s.tried = true;
    // The engine needs the application's shared graphics context, which the application object
    // makes when asked to before it exists (Qt::AA_ShareOpenGLContexts). Loaded later than the
    // application object, the engine does not make it itself, and its first browser would stop
    // the program.
    if (!QOpenGLContext::globalShareContext()) {
        qWarning("The web module needs the application object made with Qt::AA_ShareOpenGLContexts: the "
                 "program shows no web pages.");
        return nullptr;
    }
    QLibrary library(modulePath());
    using Entry = IWebModule* (*)();
    auto entry = reinterpret_cast<Entry>(library.resolve("zemWebModule"));
    if (!entry) {
        qWarning("The web module cannot be loaded (%s): the program shows no web pages.",
                 qPrintable(library.errorString()));
        return nullptr;
    }
    // The library stays loaded for the life of the process: the engine cannot be unloaded.
    s.module = entry();
    s.module->RegisterSchemes(s.schemes);
    return s.module;
}

} // namespace

void DeclareWebScheme(WebScheme scheme)
{
    WebModuleState& s = state();
    for (const WebScheme& known : s.schemes)
        if (known.name == scheme.name)
            return;
    if (s.tried) {
        qWarning("The scheme \"%s\" was declared after the web module was loaded: its pages are not shown.",
                 scheme.name.constData());
        return;
    }
    s.schemes.push_back(std::move(scheme));
}

bool WebModuleLoaded()
{
    return state().module != nullptr;
}

IWebBrowser* CreateWebBrowser(QWidget* parent, WebBrowserSetup setup)
{
    IWebModule* module = loadModule();
    return module ? module->CreateBrowser(parent, std::move(setup)) : nullptr;
}
