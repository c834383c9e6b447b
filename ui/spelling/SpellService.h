#pragma once

#include "KbEntry.h"
#include "SpellChecker.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>

// The spelling check the editor's windows share: one checker over Hunspell and the personal dictionary, and
// the View menu's two switches, remembered in the settings. A missing dictionary turns the check of its
// language off; the windows tell it once, in the status bar.
class SpellService : public QObject {
    Q_OBJECT
public:
    // The one instance of the application.
    static SpellService& instance();

    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool enabled);
    bool checksKeys() const { return m_bKeys; }
    void setChecksKeys(bool keys);
    // Whether field k of an entry is checked now (the reply list; the key, second and third lists when asked).
    bool checksField(int k) const { return m_bEnabled && (k == KbEntry::kReplies || (m_bKeys && k >= KbEntry::kKeys && k <= KbEntry::kList3)); }

    SpellChecker& checker() { return *m_checker; }
    // The words of text (code page bytes) the check finds misspelt; nothing while it is off.
    template <typename Visit> void forEachMisspelt(std::string_view text, Visit visit);
    // Adds the word; a failure comes back as the reason, in words.
    QString addToDictionary(const std::string& word);
    void ignoreEverywhere(const std::string& word);
    // The notice of missing dictionaries, once per run: empty after the first call or when none is missing.
    QString takeMissingNotice();

signals:
    // A switch changed: every check starts afresh.
    void settingsChanged();
    // The check accepts more words than before.
    void wordsAccepted();

private:
    explicit SpellService(QObject* parent);

    std::unique_ptr<SpellChecker> m_checker;
    QString m_missing;
    bool m_bEnabled = true;
    bool m_bKeys = false;
};

template <typename Visit> void SpellService::forEachMisspelt(std::string_view text, Visit visit)
{
    if (m_bEnabled)
        m_checker->ForEachMisspelt(text, visit);
}
