#pragma once
// CHyperlink: the hyperlink object that scripts get from the global object. It names a target (a
// file or an address outside the book; empty for a place inside it) and a location (the link text
// of a place in the book, or a place inside the target), and navigates to them.

#include "platform/com/automationobject.h"

// The request of the main window's message WM_ZEM_HYPERLINK with wParam 5: a target outside the book (empty
// for the links inside it) and the link text.
struct CHyperlinkRequest {
    QString target;
    QString location;
};

class CHyperlink : public CAutomationObject {
public:
    CHyperlink();

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    QString m_target;
    QString m_location;

    // A place in the book goes to the main window; a target outside it opens with the desktop's
    // application for it. False when there is nothing to go to or nobody to take it.
    bool Navigate();

private:
    QString GetTarget() { return m_target; }
    void SetTarget(const QString& v) { m_target = v; }
    QString GetLocation() { return m_location; }
    void SetLocation(const QString& v) { m_location = v; }
};
