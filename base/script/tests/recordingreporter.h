#pragma once
// A script error reporter for tests: it keeps every report and answers as the test says.

#include "base/script/scripterror.h"

#include <vector>

class RecordingReporter final : public CScriptErrorReporter {
public:
    explicit RecordingReporter(int answer = Continue) : answer(answer) {}
    int ShowScriptError(const ScriptErrorReport& r) override
    {
        reports.push_back(r);
        return answer;
    }
    std::vector<ScriptErrorReport> reports;
    int answer;
};
