// The texts of the libraries below the user interface: from the context's source, named by their
// id without one, and read from the language files by the libraries' tests.

#include "base/foundation/texts.h"

#include "base/foundation/tests/languagefile.h"
#include "base/foundation/tests/qstringprint.h"
#include "platform/core/context.h"

#include <gtest/gtest.h>

TEST(LibraryTexts, WithoutASourceATextNamesItsIdAndArguments)
{
    ScopedContext context;
    EXPECT_EQ(extLoadText(38419), QStringLiteral("#38419"));
    EXPECT_EQ(extFormatText(45793, {QStringLiteral("a.zvb"), QStringLiteral("/x\n/y")}),
              QStringLiteral("#45793: a.zvb, /x\n/y"));
    EXPECT_EQ(extFormatText(45792, {}), QStringLiteral("#45792"));
    // A source that lacks the id is no better than none.
    extTextSource() = [](unsigned id) { return id == 1 ? QStringLiteral("one") : QString(); };
    EXPECT_EQ(extLoadText(2), QStringLiteral("#2"));
    EXPECT_EQ(extLoadText(1), QStringLiteral("one"));
}

// The arguments go in in one pass: an argument holding a placeholder keeps it, a placeholder
// without an argument stays, and one may come twice or out of order.
TEST(LibraryTexts, ArgumentsAreReplacedInOnePass)
{
    ScopedContext context;
    extTextSource() = [](unsigned) { return QStringLiteral("%2 (%1), %3; %1%%1 100%"); };
    EXPECT_EQ(extFormatText(7, {QStringLiteral("a%2"), QStringLiteral("b")}),
              QStringLiteral("b (a%2), %3; a%2%a%2 100%"));
}

// The language files hold the libraries' texts in each language, line breaks and quotes read as
// the program's resource loader reads them.
TEST(LibraryTexts, ALanguageFileGivesTheTextsOfItsLanguage)
{
    ScopedContext context;
    const struct {
        const char* language;
        const char* text;
    } cases[] = {
        {"rus", "Невозможно создать ярлык для элемента,\nкоторый сам содержит ярлыки."},
        {"ukr", "Неможливо створити ярлик для елемента,\nякий сам містить ярлики."},
        {"eng", "Cannot create a shortcut to an element\nthat contains shortcuts itself."},
    };
    for (const auto& c : cases) {
        LanguageFileTexts texts(c.language);
        EXPECT_EQ(extLoadText(38406), QString::fromUtf8(c.text)) << c.language;
    }
    EXPECT_EQ(extLoadText(38406), QStringLiteral("#38406")); // the source before is back
}
