#pragma once
// The user button that the designer selected, as the main window's property pane shows it: its
// caption, tip, tag, drop-down part and menu, read from the design and each change written as one
// undo step of the book, as the button's properties dialog writes it.

#include "platform/ui/cmdtarget.h"

#include <QString>

class CSheetDoc;
struct CUserButton;

class CBarButton : public CCmdTarget {
public:
    CBarButton(CSheetDoc* book, DWORD id);
    ~CBarButton() override;

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    DWORD Id() const { return m_nId; }
    // The name the pane's object list shows: "Button" and the number OnBarClick hears.
    QString GetControlName() const;

    QString GetCaption();
    void SetCaption(const QString& caption);
    QString GetToolTip();
    void SetToolTip(const QString& tip);
    QString GetTag();
    void SetTag(const QString& tag);
    bool GetDropDown();
    void SetDropDown(bool on);
    QString GetMenu();
    void SetMenu(const QString& menu);

private:
    // The designed button; error 10000 when it has left the bar.
    const CUserButton& Designed() const;
    template <class F>
    void Change(F change);

    CSheetDoc* m_pBook;
    DWORD m_nId;
};
