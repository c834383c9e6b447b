/*
 * Makes a uniquely named folder that lives as long as its object. The constructor creates it,
 * file() and names() work inside it, and the destructor deletes it, while the static byte helpers
 * take full paths and throw when they fail.
 */
#include "TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

TempFolder::TempFolder()
{
    const char* home = std::getenv("HOME");
    // The null test comes first, so an unset HOME never reaches is_directory.
    std::string base = home && std::filesystem::is_directory(home) ? home : "/tmp";
    std::string pattern = base + "/orvel-kb-test-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place, so pattern then holds the
    // real path.
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing from the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::file(const std::string& name) const
{
    return m_path + "/" + name;
}

std::vector<std::string> TempFolder::names() const
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(m_path))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string TempFolder::readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempFolder::writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}
