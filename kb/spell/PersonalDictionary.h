#pragma once

#include <set>
#include <string>

// The words the author added to the spelling check, kept in one UTF-8 file, one word a line, that every editor
// window and orvel-kb share. Adding a word reads the file again first, so that words another program added
// meanwhile are kept.
class PersonalDictionary {
public:
    // $XDG_DATA_HOME (else $HOME/.local/share) then "orvel-project-editor/dictionary.txt"; empty when neither
    // variable names an absolute folder.
    static std::string DefaultPath();

    explicit PersonalDictionary(std::string path);

    const std::string& Path() const { return m_path; }
    // Reads the file; a missing file is an empty dictionary. A file that cannot be read throws KbFileError.
    void Load();
    // Adds the UTF-8 word and writes the file safely (its folder made when missing); a failure throws
    // KbFileError and leaves the word out.
    void Add(const std::string& utf8);
    bool Contains(const std::string& utf8) const { return m_words.contains(utf8); }
    const std::set<std::string>& Words() const { return m_words; }

private:
    std::set<std::string> ReadFile() const;

    std::string m_path;
    std::set<std::string> m_words;
};
