#pragma once
// The message texts of access control and the tree operations, by their string ids (the language
// files hold them, the context's text source gives them: base/foundation/texts.h), and what the
// tree operations ask of the user interface (a progress meter).

#include <QString>
#include <functional>

enum : unsigned {
    IDS_ACCESS_DENIED = 38419,
    IDS_TREE_TOO_DEEP = 38403,
    IDS_TREE_INTO_ITSELF = 38404,
    IDS_TREE_INTO_CHILD = 38405,
    IDS_TREE_HAS_SHORTCUTS = 38406,
    // The captions of the meters of a long move and of a long copy as shortcuts.
    IDS_TREE_MOVING = 49620,
    IDS_TREE_MAKING_SHORTCUTS = 49621,
};

// The text of the id in the interface language ("#<id>" without a text source).
QString AccessLoadString(unsigned id);
// Shows the text in a plain message box with an OK button.
void AccessShowMessage(unsigned id);

// The progress meter of long tree operations; without installed functions nothing is shown.
struct CAccessHooks {
    std::function<void(const QString& caption, int range)> meterOpen;
    std::function<void(int position)> meterStep;
    std::function<void()> meterClose;
};

CAccessHooks& extGetAccessHooks();

// Shows a meter for the life of the object when there are more than ten items.
class CTreeMeter {
public:
    CTreeMeter(const QString& caption, int items);
    ~CTreeMeter();
    void Step(int position);
    void Close();
    CTreeMeter(const CTreeMeter&) = delete;
    CTreeMeter& operator=(const CTreeMeter&) = delete;

private:
    bool m_open = false;
};
