#include "data/reference/tests/miscfixture.h"

#include "data/access/acl.h"

void MiscFixture::SetUp()
{
    DbFixture::SetUp();
    if (IsSkipped())
        return;
    ASSERT_TRUE(opened());
}

void MiscFixture::TearDown()
{
    extGetAcl().Clear();
    DbFixture::TearDown();
}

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
    s.kharkiv = create(s.east, s.regions.MscNo, SHORT_MISC_INFO::kItem, QStringLiteral("Харьков"));
    s.lviv = create(s.regions, SHORT_MISC_INFO::kItem, QStringLiteral("Львов"));
    s.west = create(s.regions, SHORT_MISC_INFO::kGroup, QStringLiteral("Запад"));
    s.alpha = create(s.projects, SHORT_MISC_INFO::kItem, QStringLiteral("Альфа"));
    return s;
}

void MiscFixture::actAsPlainUser()
{
    extGetIDataSource()->Mode &= ~DWORD(CIDataSource::ModeAdmin);
    extGetAcl().Clear();
}

CTreePath MiscFixture::pathOf(std::initializer_list<long> ids)
{
    CTreePath p;
    for (long id : ids)
        p.Add(DWORD(id));
    return p;
}

QStringList MiscRows::names() const
{
    QStringList out;
    for (const SHORT_MISC_INFO& r : rows)
        out << r.Name.toQString();
    return out;
}

std::vector<long> MiscRows::ids() const
{
    std::vector<long> out;
    for (const SHORT_MISC_INFO& r : rows)
        out.push_back(r.ID);
    return out;
}
