#pragma once

#include "FileIdentity.h"

#include <string>

// What a recovery record starts from: the project file as it was when the record began (or none, for a project
// that was never saved), and the title its window had.
struct JournalHeader {
    bool hasFile = false;
    FileIdentity base; // path, status and hash of the content; empty without a file
    std::string title; // UTF-8
};
