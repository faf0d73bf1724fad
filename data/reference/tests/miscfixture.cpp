/*
 * Builds trees of misc records through the library's own creation calls. A type has to come first,
 * because the MscNo it receives is carried into every group and item made under it. The checks are
 * non-fatal EXPECTs, so after a failed creation the helpers still return and the later steps run
 * on whatever id they got.
 */
#include "data/reference/tests/miscfixture.h"

SHORT_MISC_INFO MiscFixture::type(const QString& name)
{
    SHORT_MISC_INFO t;
    t.Type = SHORT_MISC_INFO::kAnalyticType;
    t.Name = name;
    EXPECT_TRUE(t.DB_CreateNew(0, GUID_NULL)) << name.toStdString();
    EXPECT_NE(t.MscNo, 0);
    return t;
}

long MiscFixture::create(const SHORT_MISC_INFO& parent, short kind, const QString& name)
{
    return create(parent.ID, parent.MscNo, kind, name);
}

long MiscFixture::create(long parent, long number, short kind, const QString& name)
{
    SHORT_MISC_INFO e;
    e.Type = kind;
    e.Name = name;
    e.MscNo = number;
    EXPECT_TRUE(e.DB_CreateNew(parent, GUID_NULL)) << name.toStdString();
    EXPECT_NE(e.ID, 0) << name.toStdString();
    return e.ID;
}

MiscFixture::Sample MiscFixture::sample()
{
    Sample s;
    s.regions = type(QStringLiteral("Регионы"));
    s.projects = type(QStringLiteral("Проекты"));
    s.staff.Name = QStringLiteral("Люди");
    s.staff.RefKind = SHORT_MISC_INFO::kRefAgents;
    EXPECT_TRUE(s.staff.DB_CreateRef());
    s.east = create(s.regions, SHORT_MISC_INFO::kGroup, QStringLiteral("Восток"));
    // The parent here is a bare id, so the number is passed beside it; a nested node carries the
    // number of its type, like the nodes directly under it.
    s.kharkiv = create(s.east, s.regions.MscNo, SHORT_MISC_INFO::kItem, QStringLiteral("Харьков"));
    s.lviv = create(s.regions, SHORT_MISC_INFO::kItem, QStringLiteral("Львов"));
    s.west = create(s.regions, SHORT_MISC_INFO::kGroup, QStringLiteral("Запад"));
    s.alpha = create(s.projects, SHORT_MISC_INFO::kItem, QStringLiteral("Альфа"));
    return s;
}
