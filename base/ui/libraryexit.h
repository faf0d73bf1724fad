#pragma once
// What a library's manager closes when the program exits (its designers, editors, books and
// report windows). The manager holds one for its life; the list of them is the context's, made
// before the manager and ending after it. The program's exit runs CloseLibraryWindows.

#include <functional>

struct LibraryExits;

class CLibraryExit {
public:
    explicit CLibraryExit(std::function<void()> close);
    ~CLibraryExit();
    CLibraryExit(const CLibraryExit&) = delete;
    CLibraryExit& operator=(const CLibraryExit&) = delete;

private:
    friend void CloseLibraryWindows();
    LibraryExits* m_exits;
    std::function<void()> m_close;
};

// Closes the windows of every library manager that lives in the current context, the latest made
// first, without questions.
void CloseLibraryWindows();
