/*
 * Keeps the history as a list of link texts with m_pos at the current one, and carries links out
 * through the callbacks in m_actions. Navigate() records the place left and the place sought
 * before it calls Go(); Back() and Forward() only move m_pos and call Go(), so the entries stay.
 */
#include "program/workview/hyperlinks.h"

#include "outside/forms/formmanager.h"
#include "program/workview/hparser.h"

void CHyperlinks::record(const QString& text)
{
    // Drops the entries after m_pos: with four entries and m_pos 1, two remain. In an empty
    // history m_pos is -1, which gives size 0.
    m_entries.resize(size_t(m_pos + 1));
    if (m_entries.empty() || m_entries.back() != text)
        m_entries.push_back(text);
    m_pos = qsizetype(m_entries.size()) - 1;
}

void CHyperlinks::Navigate(const QString& location)
{
    // Parsed here only as a test, before record() can cut off the entries ahead; Go() parses again
    // for the values.
    CHParser parser;
    try {
        parser.Parse(location);
    } catch (const CHParser::CHException&) {
        return; // a link that does not read goes nowhere
    }
    if (m_actions.currentPlace) {
        const QString here = m_actions.currentPlace();
        if (!here.isEmpty())
            record(here);
    }
    record(location);
    Go(location);
}

bool CHyperlinks::Back()
{
    if (!HasPrevious())
        return false;
    --m_pos;
    Go(m_entries[size_t(m_pos)]);
    return true;
}

bool CHyperlinks::Forward()
{
    if (!HasNext())
        return false;
    ++m_pos;
    Go(m_entries[size_t(m_pos)]);
    return true;
}

void CHyperlinks::Clear()
{
    m_entries.clear();
    m_pos = -1;
}

bool CHyperlinks::Go(const QString& location)
{
    if (m_actions.raiseWindow)
        m_actions.raiseWindow();
    if (location.isEmpty())
        return false;
    CHParser parser;
    try {
        parser.Parse(location);
    } catch (const CHParser::CHException&) {
        return false;
    }
    switch (parser.m_kind) {
    case CHParser::KindForm: {
        // A form named by its id alone gives the form library an empty name, which opens nothing.
        if (!m_actions.openForm)
            break;
        FORM_PARAMS_INFO params;
        // A first parameter that is a text leaves DocumentID at its default.
        if (!parser.m_params.empty() && parser.m_params.front().vt == VT_I4)
            params.DocumentID = parser.m_params.front().lVal;
        params.ElemType = -1;
        m_actions.openForm(parser.m_file, params);
        break;
    }
    case CHParser::KindSheet:
    case CHParser::KindNone: break;
    default:
        if (m_actions.showPlace)
            m_actions.showPlace(parser.m_kind, parser.m_id);
        break;
    }
    return true;
}
