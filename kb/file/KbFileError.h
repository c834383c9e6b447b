#pragma once

#include <stdexcept>
#include <string>

// An I/O error on a project file after it was opened: which operation failed, on which path, and why.
class KbFileError : public std::runtime_error {
public:
    // operation names the failed step ("read", "write", "sync", "rename", ...); errorNumber is the errno value.
    KbFileError(std::string operation, std::string path, int errorNumber);

    // The failed step, as given.
    const std::string& operation() const { return m_strOperation; }
    // The path of the file the step worked on.
    const std::string& path() const { return m_strPath; }
    // The system's error number.
    int errorNumber() const { return m_nErrorNumber; }
    // The system's text for the error number.
    std::string reason() const;

private:
    std::string m_strOperation;
    std::string m_strPath;
    int m_nErrorNumber;
};
