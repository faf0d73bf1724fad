/*
 * Commands stay in arrival order and can be read whole or as bare codes or ids; the message then
 * goes on to the base window, whose answer is returned.
 */
#pragma once
// A parent window for the controls' tests: it records every WM_COMMAND it receives.
#include "platform/ui/wnd.h"

#include <functional>
#include <vector>

class CommandRecorder : public CWnd {
public:
    struct Command {
        UINT id;
        int code;
        bool fromControl; // lParam carried the control's window
    };
    std::vector<Command> commands;
    std::function<void(const Command&)> onCommand;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) {
            commands.push_back({LOWORD(wParam), HIWORD(wParam), lParam != 0});
            // The command is stored before the hook runs, so a hook that reads the vector already
            // finds it there.
            if (onCommand)
                onCommand(commands.back());
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> Codes() const
    {
        std::vector<int> out;
        for (const Command& c : commands)
            out.push_back(c.code);
        return out;
    }
    std::vector<UINT> Ids() const
    {
        std::vector<UINT> out;
        for (const Command& c : commands)
            out.push_back(c.id);
        return out;
    }
};
