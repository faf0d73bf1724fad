// The work area's table: the shell's members with those an area registers in the context.

#include <gtest/gtest.h>

#include "platform/com/errorinfo.h"
#include "platform/core/context.h"
#include "program/shell/workarea.h"
#include "program/shell/workareamembers.h"

namespace {

// Backs the "Kept" property below. The accessor lambdas capture nothing, so they fetch this
// through zemState on every call.
struct Kept {
    LONG value = 0;
};

TEST(WorkAreaMembers, AnAreasMembersJoinTheTableInDispidOrderInTheirContext)
{
    ScopedContext context;
    // Counted before anything is registered, so the check for three more members holds however
    // many the shell has itself.
    const size_t own = CWorkArea::dispatchMap().allMembers().size();
    EXPECT_EQ(CWorkArea::dispatchMap().findByName(QStringLiteral("Curs")), nullptr) << "no area, no member";
    // Twice adds 1 when its second argument arrives and 0 when it is missing (VT_ERROR), so the
    // result shows which case the call took.
    extWorkAreaMembers()
        .readOnly(u"Curs", 6, [] { return LONG(6); })
        .property(
            u"Kept", 1000, [] { return zemState<Kept>().value; }, [](LONG value) { zemState<Kept>().value = value; })
        .method(u"Twice", 1001,
                [](LONG x, const COleVariant& more) { return LONG(2 * x + (more.vt == VT_ERROR ? 0 : 1)); },
                {u"X", u"More"})
        .optional(1);
    const DispatchMap& table = CWorkArea::dispatchMap();
    const std::vector<const DispMember*> members = table.allMembers();
    ASSERT_EQ(members.size(), own + 3);
    // The strict comparison also rules out two members sharing a DISPID.
    for (size_t i = 1; i < members.size(); ++i)
        EXPECT_LT(members[i - 1]->dispid, members[i]->dispid) << members[i]->name.toStdString();
    const DispMember* curs = table.find(6);
    ASSERT_NE(curs, nullptr);
    EXPECT_EQ(curs->name, QStringLiteral("Curs"));
    EXPECT_EQ(curs->kind, DispMember::Property);
    EXPECT_EQ(curs->resultVt, VT_I4);
    // Registered as "Twice" and looked up in lower case: names match without regard to case.
    const DispMember* twice = table.findByName(QStringLiteral("twice"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->kind, DispMember::Method);
    ASSERT_EQ(twice->params.size(), 2u);
    EXPECT_EQ(twice->params[0].vt, VT_I4);
    EXPECT_EQ(twice->params[1].name, QStringLiteral("More"));
    EXPECT_EQ(twice->optionalCount, 1);

    // Called as a script calls them: arguments converted to the declared types, the optional one
    // missing, the property written.
    EXPECT_EQ(CallWorkAreaMember(QStringLiteral("Twice"), {COleVariant(QStringLiteral("21"))}).lVal, 42);
    // With the optional argument given, 2 * 1 + 1 is 3; the call above, without it, gives 2 * 21 +
    // 0.
    EXPECT_EQ(CallWorkAreaMember(QStringLiteral("Twice"), {COleVariant(LONG(1)), COleVariant(LONG(0))}).lVal, 3);
    CallWorkAreaMember(QStringLiteral("Kept"), {COleVariant(QStringLiteral("17"))}, true);
    EXPECT_EQ(CallWorkAreaMember(QStringLiteral("Kept")).lVal, 17);
    // The last argument asks for a write, which a member registered with readOnly refuses by
    // throwing.
    EXPECT_THROW(CallWorkAreaMember(QStringLiteral("Curs"), {COleVariant(LONG(1))}, true), COleDispatchException);

    {
        // The inner context has no registrations of its own, and leaving it brings the outer table
        // back.
        ScopedContext other;
        EXPECT_EQ(CWorkArea::dispatchMap().findByName(QStringLiteral("Curs")), nullptr);
    }
    EXPECT_NE(CWorkArea::dispatchMap().findByName(QStringLiteral("Curs")), nullptr);
}

// A name or DISPID that the table has already is refused, not one member hiding another.
TEST(WorkAreaMembers, ATakenNameOrDispidIsRefused)
{
    // The first pair clashes by name, the second by DISPID. Registering succeeds; the exception
    // comes when the table is built.
    for (const auto& [name, id] : {std::pair{u"Version", 2000}, std::pair{u"Other", 20}}) {
        ScopedContext context;
        extWorkAreaMembers().readOnly(name, id, [] { return LONG(0); });
        EXPECT_THROW(CWorkArea::dispatchMap(), std::logic_error) << id;
    }
}

} // namespace
