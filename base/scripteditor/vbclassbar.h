#pragma once
// The class bar of an editor frame: the objects of the document whose script is edited (the
// owner) and the events of the chosen object. Choosing an event goes to its handler in the text,
// inserting an empty one when the text has none.
//
// The objects list's item data is the object as a quintptr of a CCmdTarget (a CScriptDocument or
// a CScriptItem), 0 for "(Определения)"; an event's item data is its parameter text (none for an
// event without parameters).

#include <QToolBar>

class CDocument;
class CVBEditDoc;
class QComboBox;

class CVBClassBar : public QToolBar {
    Q_OBJECT
public:
    explicit CVBClassBar(QWidget* parent = nullptr);

    QComboBox* Objects() const { return m_objects; }
    QComboBox* Events() const { return m_events; }

    // The editor whose owner fills the lists (null: the lists stay empty).
    void SetDocument(CVBEditDoc* doc) { m_doc = doc; }
    // The owner's objects, then the events of the selected one.
    void RefillObjects();
    void RefillEvents();
    // Goes to the handler of the selected object and event: inserting it when missing.
    void GotoHandler(bool insert);
    // Selects the object (a CCmdTarget) and shows its handler without inserting; false when the
    // list does not hold it.
    bool ShowObject(quintptr object);

private:
    CVBEditDoc* m_doc = nullptr;
    QComboBox* m_objects;
    QComboBox* m_events;
};
