#pragma once
// CVBWindow: the "Window" object that scripts get from the work area for the main window. It has
// no state of its own and always acts on the main frame of the moment, so a script may keep it
// across a restart of the frame.

#include "platform/ui/cmdtarget.h"

class CVBWindow : public CCmdTarget {
public:
    CVBWindow();

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

private:
    QString GetCaption();
    void SetCaption(const QString& text);
    void Refresh();
    void Minimize();
    QString GetTitle();
};

// The work area's command that reloads the element tree.
constexpr UINT ID_TREE_RELOAD = 31055;
