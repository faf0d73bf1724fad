#pragma once
// The demo book's work: document folders, operation templates with their scripts, a user dialog
// registered as the form of each kind of document, and two months of documents made from the
// templates with their forms, saved as the program saves operations.

#include <QMap>
#include <QString>
#include <QStringList>

// What the reference part of the demo book made, by code (accounts) or by name.
struct DemoIds {
    QMap<QString, long> accounts;
    QMap<QString, long> agents;
    QMap<QString, long> entities;
};

// Fills the open book. The user dialogs' files go into `folder` and are named in `files` so
// that a failed creation can remove it. False with the reason on the first step that fails.
bool FillDemoDocuments(const DemoIds& ids, const QString& folder, QStringList& files, QString* error);
