/*
 * Keeps the accepted words as a sorted set in memory that mirrors a text file. Load replaces the
 * set with what ReadFile finds. Add reads the file afresh, puts the new word in and writes the
 * whole set back through SafeFileWriter; m_words changes only after that has succeeded. An empty
 * path loads as no words and makes Add throw.
 */
#include "PersonalDictionary.h"

#include "KbFileError.h"
#include "SafeFileWriter.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

std::string PersonalDictionary::DefaultPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    if (data && data[0] == '/') {
        folder = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        folder = std::string(home) + "/.local/share";
    }
    return folder + "/orvel-project-editor/dictionary.txt";
}

PersonalDictionary::PersonalDictionary(std::string path)
    : m_path(std::move(path))
{
}

void PersonalDictionary::Load()
{
    m_words = ReadFile();
}

std::set<std::string> PersonalDictionary::ReadFile() const
{
    std::set<std::string> words;
    if (m_path.empty())
        return words;
    // Cleared first, so that a failure which sets no errno is reported as EIO and not under an
    // older code.
    errno = 0;
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT || errno == ENOTDIR)
            return words;
        throw KbFileError("open", m_path, errno != 0 ? errno : EIO);
    }
    std::string line;
    while (std::getline(in, line)) {
        // A file with CRLF line ends gives the same words as one with LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            words.insert(line);
    }
    if (in.bad())
        throw KbFileError("read", m_path, errno != 0 ? errno : EIO);
    return words;
}

void PersonalDictionary::Add(const std::string& utf8)
{
    if (m_path.empty())
        throw KbFileError("write", "dictionary.txt", ENOENT);
    std::set<std::string> words = ReadFile();
    words.insert(utf8);
    const std::string folder = m_path.substr(0, m_path.rfind('/'));
    // The data folder may not exist yet on a fresh account: made as mkdir -p would.
    for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        // For /home/a/.local the parts are /home, /home/a and then, with slash at npos, the whole
        // folder. A part that exists already gives EEXIST and is passed over.
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            throw KbFileError("create", part, errno);
        if (slash == std::string::npos)
            break;
    }
    std::string bytes;
    for (const std::string& word : words)
        bytes += word + "\n";
    errno = 0;
    if (!SafeFileWriter::WriteBytes(m_path, bytes))
        throw KbFileError("write", m_path, errno != 0 ? errno : EIO);
    m_words = std::move(words);
}
