#pragma once
// The program's version: major and minor from the project, and the build number of the build.
// Registered at start-up as the program's version record, it is what Application.Version and
// Build answer, what the about box shows and what update packages are compared with.

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int build = 0;
};

ProgramVersion GetProgramVersion();
// Records the version, description and legal notice for the running program's file.
void RegisterProgramVersion();
