#pragma once
// The work area's internal hyperlinks: navigating a link text, and the history of the places
// navigated from and to, which "back" and "forward" walk.

// The request of message WM_ZEM_HYPERLINK with wParam 5 (CHyperlinkRequest) is the common-controls
// library's, whose hyperlink objects send it.
#include "outside/cmlib/hyperlink.h"

#include <QString>

#include <functional>
#include <vector>

struct FORM_PARAMS_INFO;

class CHyperlinks {
public:
    // What navigation does in the program; the work page fills them.
    struct Actions {
        std::function<QString()> currentPlace; // "Main!agent=7", or empty
        std::function<void()> raiseWindow;
        std::function<void(long kind, long id)> showPlace; // kinds 0-7 and 10-13 of CHParser
        std::function<void(const QString& file, const FORM_PARAMS_INFO&)> openForm;
    };

    explicit CHyperlinks(Actions actions) : m_actions(std::move(actions)) {}

    // Records the current place, then goes to the link and records it. A link that does not
    // parse goes nowhere and leaves the history as it was.
    void Navigate(const QString& location);
    bool Back();
    bool Forward();
    bool HasPrevious() const { return m_pos > 0; }
    bool HasNext() const { return m_pos + 1 < qsizetype(m_entries.size()); }
    void Clear();
    // Goes to the place of a link text without touching the history; false when it does not parse.
    bool Go(const QString& location);

private:
    void record(const QString& text);

    Actions m_actions;
    std::vector<QString> m_entries;
    qsizetype m_pos = -1;
};
