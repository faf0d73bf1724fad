#pragma once
// Waiting on a browser of the web module in tests: the value of a script, a condition of the
// page, the objects offered after a load.

#include "base/web/browser.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace webtesting {

// Runs a script in the page and waits for its value.
inline QVariant Eval(IWebBrowser* browser, const QString& script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    browser->RunScript(script, [result](const QVariant& v) { *result = v; });
    QElapsedTimer clock;
    clock.start();
    while (!*result && clock.elapsed() < 60000) // a bound that only catches a hang
        QTest::qWait(10);
    return result->value_or(QVariant());
}

// Waits until the script's value is true.
inline bool WaitFor(IWebBrowser* browser, const QString& script)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) { // a bound that only catches a hang
        if (Eval(browser, script).toBool())
            return true;
        QTest::qWait(20);
    }
    return false;
}

// The objects a program page offers after every load (objectsOffered(bool trusted)).
inline std::unique_ptr<QSignalSpy> OfferSpy(IWebBrowser* browser)
{
    return std::make_unique<QSignalSpy>(browser->PageObject(), SIGNAL(objectsOffered(bool)));
}

// Waits for the next load of a program page to be over; `trusted` tells whether it got the objects.
inline bool WaitOffered(IWebBrowser* browser, bool* trusted = nullptr)
{
    const auto offered = OfferSpy(browser);
    if (!offered->wait(60000)) // a bound that only catches a hang
        return false;
    if (trusted)
        *trusted = offered->takeFirst().at(0).toBool();
    return true;
}

} // namespace webtesting
