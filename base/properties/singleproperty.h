#pragma once
// CSingleProperty: one row of the property list: a property of an automation object, its value
// as last read, the kind of editor it gets and the texts shown for it.

#include "platform/core/olevariant.h"

#include <QString>
#include <QStringList>

enum PropertyEditorKind {
    pkPlain = 0,
    pkColor = 1,
    pkFont = 2,
    pkPicture = 3,
    pkCustom = 4,
    pkBoolean = 5,
    pkAlign = 6,
    pkListViewStyle = 7,
    pkDataType = 8,
    pkOrientation = 9,
    pkLineStyle = 10,
    pkPagePrint = 11,
};

// Buttons of a row: none, the dots of a dialog, the arrow of a drop-down list.
enum { pbNone = 0, pbDots = 1, pbDropDown = 2 };

class CSingleProperty {
public:
    CSingleProperty(const QString& name, DISPID dispid) : m_strName(name), m_dispid(dispid) {}
    virtual ~CSingleProperty() = default;

    QString m_strName;
    COleVariant m_varValue;
    int m_nKind = pkPlain;
    bool m_bTextLocked = false;
    DISPID m_dispid;
    DWORD m_dwHelpContext = 0;
    QString m_strDescription;
    QString m_strDisplayText; // shown instead of the value's text when not empty

    QString GetDisplayText() const;
    void SetFromText(const QString& text);
    // The choices of the row's drop-down list, and the one that the value stands for.
    QStringList GetChoices() const;
    int GetChoiceIndex() const;
    // Stores choice `index` of the drop-down list; false when the row has no such choices.
    bool ApplyChoice(int index);
    int GetButtonKind() const;
};

// Parses a colour as typed: "&H" + hexadecimal digits or decimal digits, leading blanks skipped,
// stopping at the first character that is no digit. False (nothing stored) without digits.
bool ParseColorText(const QString& text, LONG& value);
