#pragma once
// Tests that type into a field as the user does.

#include <QLineEdit>
#include <QTest>

// Focuses the field, selects its text, types `text` over it key by key (any letters: the test
// library's key names lack the Cyrillic ones) and leaves the field with Tab.
inline void TypeAndLeave(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(field, Qt::Key_Tab);
}
