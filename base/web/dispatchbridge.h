#pragma once
// An automation object as page scripts see it through the web channel: its members are reached
// by name with get, put and call. Values cross as JSON-like values: texts, numbers, true/false,
// null, lists of them, and objects, which come back as bridges of their own. Money and dates
// cross as numbers (money in units, dates as automation days).
//
//   Workarea.get("Name", function (name) { ... });
//   Workarea.call("CreateReport", [1], function (report) { ... });
//
// A failed member answers an object {error: code, description: text}.

#include "platform/core/unknown.h"

#include <QObject>
#include <QVariant>

class CDispatchBridge : public QObject {
    Q_OBJECT
public:
    // Holds the object with a reference of its own.
    explicit CDispatchBridge(IDispatch* dispatch, QObject* parent = nullptr);
    ~CDispatchBridge() override;

    IDispatch* Dispatch() const { return m_dispatch; }

    Q_INVOKABLE QVariant get(const QString& name);
    Q_INVOKABLE QVariant put(const QString& name, const QVariant& value);
    Q_INVOKABLE QVariant call(const QString& name, const QVariantList& args);

private:
    QVariant invoke(const QString& name, WORD flags, const QVariantList& args);
    QVariant toQVariant(const VARIANT& value);

    IDispatch* m_dispatch;
};
