#pragma once

#include <string>
#include <vector>

// A fresh folder under the test's HOME (or /tmp), removed with everything in it at the end of the test.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::string& path() const { return m_path; }
    // The path of name inside the folder.
    std::string file(const std::string& name) const;
    // The names of everything in the folder, sorted.
    std::vector<std::string> names() const;

    static std::string readBytes(const std::string& path);
    static void writeBytes(const std::string& path, const std::string& bytes);

private:
    std::string m_path;
};
