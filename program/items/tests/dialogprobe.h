#pragma once
// What the dialog tests of this area do to a dialog: find a control of a dialog or of a page
// inside a sheet by its id, type into an edit as a user would, and keep a picture of it.

#include <QDir>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

template <class W>
W* control(QWidget* top, int id)
{
    for (W* w : top->findChildren<W*>())
        if (w->property("zemCtrlId").toInt() == id)
            return w;
    return nullptr;
}

inline void type(QWidget* top, int id, const QString& text)
{
    auto* edit = control<QLineEdit>(top, id);
    ASSERT_TRUE(edit) << id;
    edit->setText(text);
    edit->setModified(true);
}

// The look of a dialog, kept beside the test program for a person to see.
inline void picture(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral("pictures"));
    w->grab().save(QStringLiteral("pictures/%1.png").arg(name));
}
