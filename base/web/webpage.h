#pragma once
// What the program's HTML windows (views, panes, the help bar) decide about their pages: only the
// program's own pages, those of its "res:" scheme (pages of the language resource library) and
// files of the intranet web folder may reach the program. Those get the web channel with the
// objects the window offers ("Workarea", "external"); any other page, from the network above all,
// gets no channel at all. The browsers themselves come from the web module (browser.h).

#include "base/web/browser.h"

#include <QUrl>

#include <functional>

struct IDispatch;

// Declares the "res:" scheme and, without a graphics device, chooses the browsers' software
// drawing; called before the first browser is made (the program calls it at start-up, before the
// application object; later calls do nothing).
void AfxInitWebEngine();
// True when `deviceFolder` (/dev/dri) holds no render node: no graphics device to draw with.
bool WebViewNeedsSoftwareRendering(const QString& deviceFolder);
// Sets the environment for drawing without a graphics device (what the user set stands); the
// parts that act as the application starts need it before the application object.
void UseSoftwareWebDrawing();

// While it lives, the notice of the X11 platform that it makes no OpenGL context goes unsaid when
// the program itself turned OpenGL off for drawing in software: the shared context the browsers
// have the application object make is refused then, and nothing is wrong. Every other message
// is written as always. Made around the application object's construction.
class CQuietWithoutOpenGL {
public:
    CQuietWithoutOpenGL();
    ~CQuietWithoutOpenGL();
    CQuietWithoutOpenGL(const CQuietWithoutOpenGL&) = delete;
    CQuietWithoutOpenGL& operator=(const CQuietWithoutOpenGL&) = delete;

private:
    bool m_installed = false;
    QtMessageHandler m_previous = nullptr;
};

// True for a page that may receive the program's objects.
bool IsTrustedPageUrl(const QUrl& url);

// "res://<full path of the language library>/<name>": a page of the language resource library.
QString ResourcePageUrl(const QString& name);

// The setup of a browser of the program's pages: trusted as IsTrustedPageUrl says.
WebBrowserSetup ProgramPageSetup();
// An object source of a program page from an automation object's source (asked anew after every
// load, with a reference for the caller; null when there is none): the page reaches the object
// through a bridge (dispatchbridge.h).
WebObjectFactory DispatchObjectSource(std::function<IDispatch*()> source);
