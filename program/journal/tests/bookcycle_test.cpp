// One process opens and closes the demo book a hundred times with every program area registered:
// what the book made goes with it (its caches), and nothing else grows (the context's objects, the
// releases and hooks the areas registered, the windows and every widget in them, the window objects
// with or without a widget, and the event filters in place on the application and on widgets).
#include "program/shell/tests/scriptprobe.h"
#include "program/tests/programfixture.h"

#include "data/session/bookcaches.h"
#include "platform/core/context.h"
#include "platform/ui/wnd.h"
#include "program/accounts/currency.h"
#include "program/operations/operationcache.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/workview/webpages.h"

#include <QApplication>
#include <QEvent>

#include <ostream>

namespace {

// The web pane of the tabbed view needs the page scheme before any application object.
const bool g_schemeForCycles = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterPageScheme();
    return true;
}();

struct Counts {
    size_t contextObjects, bookReleases, areaReleases, exitHooks, windows, widgets;
    long windowObjects;
    size_t eventFilters;
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* out)
{
    *out << "context " << c.contextObjects << ", book releases " << c.bookReleases << ", area releases "
         << c.areaReleases << ", exit hooks " << c.exitHooks << ", windows " << c.windows << ", widgets " << c.widgets
         << ", window objects " << c.windowObjects << ", event filters " << c.eventFilters;
}

Counts counts()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const CAreaEvents& factories = extAreaEvents();
    return {ZemContext::current().size(),
            extBookCacheReleases().size(),
            factories.releaseCaches.size(),
            factories.exitInstance.size(),
            size_t(QApplication::topLevelWidgets().size()),
            size_t(QApplication::allWidgets().size()),
            AfxLiveWindowObjects(),
            AfxInstalledEventFilters()};
}

class BookCycle : public WholeProgramTest {
protected:
    // Reads what the areas cache of an open book: elements, currencies, operations, and what
    // scripts reach through the work area.
    void useTheBook()
    {
        ScriptProbe probe;
        probe.Add(QStringLiteral("Workarea"), extGetWorkArea()->GetIDispatch(true));
        ASSERT_EQ(probe.Eval(QStringLiteral("Workarea.PriceLists.Count >= 0")), "True");
        ASSERT_EQ(probe.Eval(QStringLiteral("Workarea.Units.Count >= 0")), "True");
        ASSERT_NE(CElementRegistry::GetAccountNode(1), nullptr);
        CCurrencyHash::Load();
        ASSERT_NE(COperationHash::GetOperation(1), nullptr);
    }
};

TEST_F(BookCycle, AHundredOpensAndClosesLeaveNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE(useTheBook());
    ASSERT_GT(BookStateSize(), 0u) << "the book's caches are kept with it";
    ASSERT_TRUE(m_app->CloseDatabase());
    Pump();
    EXPECT_EQ(BookStateSize(), 0u);

    // What the first reopening makes for good (the frame's panes of a book) is the measure.
    Counts first{};
    for (int k = 0; k < 100; ++k) {
        ASSERT_TRUE(m_app->OpenDocumentFile(DemoUdl())) << "open " << k;
        Pump();
        ASSERT_TRUE(extGetWorkArea()->IsDatabaseOpen()) << "open " << k;
        ASSERT_NO_FATAL_FAILURE(useTheBook());
        ASSERT_GT(BookStateSize(), 0u);
        ASSERT_TRUE(m_app->CloseDatabase()) << "close " << k;
        Pump();
        ASSERT_EQ(BookStateSize(), 0u) << "close " << k;
        if (k == 0)
            first = counts();
        ASSERT_EQ(counts(), first) << "close " << k;
    }
    // Each close asked whether to close the book (answered OK); nothing else was reported.
    EXPECT_EQ(m_messages.size(), 101);
    for (const QString& text : m_messages)
        EXPECT_TRUE(text.startsWith(QStringLiteral("Закрыть базу данных"))) << qPrintable(text);
}

} // namespace
