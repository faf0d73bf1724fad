#pragma once
// The demo book's work: document folders, operation templates with their scripts, a user dialog
// registered as the form of the cash receipt, and two months of documents made from the
// templates, saved as the program saves operations.

#include <QMap>
#include <QString>
#include <QStringList>

// What the reference part of the demo book made, by code (accounts) or by name.
struct DemoIds {
    QMap<QString, long> accounts;
    QMap<QString, long> agents;
    QMap<QString, long> entities;
};

// Fills the open book. The user dialog's file goes into `folder` and is named in `files` so
// that a failed creation can remove it. False with the reason on the first step that fails.
bool FillDemoDocuments(const DemoIds& ids, const QString& folder, QStringList& files, QString* error);
