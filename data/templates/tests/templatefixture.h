#pragma once
// An open book of either engine for the tests of templates, the forms registry and the finder,
// with helpers that build templates through the library itself.

#include "data/access/tests/elementfixture.h"
#include "data/session/datasource.h"
#include "data/templates/templates.h"

#include <gtest/gtest.h>

class TemplateFixture : public ElementFixture {
protected:
    // A new group (type 0) or template below the parent; fails the test when it is not made.
    long tml(long parent, short type, const QString& name)
    {
        const long id = SHORT_TEMPLATE_INFO::DB_CreateNew(parent, type, name, GUID_NULL);
        EXPECT_NE(id, 0) << name.toStdString();
        return id;
    }
    // Turns the current user into a plain user whose access lists the test writes in memory; the
    // root of the template tree stays visible.
    void actAsPlainUser()
    {
        ElementFixture::actAsPlainUser();
        extGetAcl().EnableElement(etTemplate, 0, aclVisible);
    }
    void hide(ElementType kind, long id) { extGetAcl().EnableElement(kind, id, DWORD(aclVisible) << 16); }
};

struct TemplateRows : DBC_TEMPLATE_QUERY {
    std::vector<SHORT_TEMPLATE_INFO> rows;
    void OnRow(const SHORT_TEMPLATE_INFO& row) override { rows.push_back(row); }
    QStringList names() const { return namesOf(rows); }
};
