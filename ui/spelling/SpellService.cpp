/*
 * Holds the spelling switches and the checker behind one shared object, and signals when either
 * changes what counts as misspelt. The constructor reads the settings, notes missing dictionaries
 * and loads the personal one. Setters store the new value before they emit, so slots already see
 * it.
 */
#include "SpellService.h"

#include "Application.h"
#include "HunspellEngine.h"
#include "KbFileError.h"
#include "Resource.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QStringList>

namespace {

const QString kEnabled = QStringLiteral("Spelling/Enabled");
const QString kKeys = QStringLiteral("Spelling/Keys");

// Hunspell's dictionaries take a while to read: one copy serves the process, every start of the application in it.
class SharedDictionaries : public SpellEngine {
public:
    // Built on first use and kept until the process ends, so it outlives any one SpellService.
    static HunspellEngine& engine()
    {
        static HunspellEngine dictionaries;
        return dictionaries;
    }
    bool HasLanguage(SpellWords::Language language) const override { return engine().HasLanguage(language); }
    bool Check(SpellWords::Language language, const std::string& utf8) override
    {
        return engine().Check(language, utf8);
    }
    std::vector<std::string> Suggest(SpellWords::Language language, const std::string& utf8) override
    {
        return engine().Suggest(language, utf8);
    }
};

} // namespace

SpellService& SpellService::instance()
{
    // Owned by the editor's application object: each start reads the settings and the dictionary afresh.
    static QPointer<SpellService> service;
    // The pointer turns null when the owner deletes the service, and the next call then builds a
    // new one.
    if (!service) {
        QObject* owner = Application::instance();
        service = new SpellService(owner ? owner : QCoreApplication::instance());
    }
    return *service;
}

SpellService::SpellService(QObject* parent)
    : QObject(parent)
{
    const QSettings settings;
    m_bEnabled = settings.value(kEnabled, true).toBool();
    m_bKeys = settings.value(kKeys, false).toBool();
    // The checker owns only this thin wrapper; destroying it leaves the shared dictionaries
    // loaded.
    auto engine = std::make_unique<SharedDictionaries>();
    QStringList missing;
    for (const std::string& name : SharedDictionaries::engine().Missing())
        missing.append(QString::fromStdString(name));
    if (!missing.isEmpty())
        m_missing = QString::fromUtf8(IDS_SPELLING_NO_DICTIONARY).arg(missing.join(QStringLiteral(", ")));
    PersonalDictionary dictionary(PersonalDictionary::DefaultPath());
    try {
        dictionary.Load();
    } catch (const KbFileError& e) {
        // An unreadable personal dictionary leaves its words misspelt, and the first window says why.
        const QString reason = QString::fromLocal8Bit(e.what());
        // Joined to a notice already there, so neither message is lost. The dictionary still goes
        // to the checker below.
        m_missing = m_missing.isEmpty() ? reason : m_missing + QStringLiteral("; ") + reason;
    }
    m_checker = std::make_unique<SpellChecker>(std::move(engine), std::move(dictionary));
}

void SpellService::setEnabled(bool enabled)
{
    // Setting the same value again emits nothing and so spares a full recheck.
    if (enabled == m_bEnabled)
        return;
    m_bEnabled = enabled;
    QSettings().setValue(kEnabled, enabled);
    emit settingsChanged();
}

void SpellService::setChecksKeys(bool keys)
{
    if (keys == m_bKeys)
        return;
    m_bKeys = keys;
    QSettings().setValue(kKeys, keys);
    emit settingsChanged();
}

QString SpellService::addToDictionary(const std::string& word)
{
    try {
        m_checker->AddToDictionary(word);
    } catch (const KbFileError& e) {
        // Returns before the signal: a word that was not added causes no recheck.
        return QString::fromUtf8(IDS_SPELLING_NOT_ADDED).arg(QString::fromLocal8Bit(e.what()));
    }
    emit wordsAccepted();
    return {};
}

void SpellService::ignoreEverywhere(const std::string& word)
{
    m_checker->IgnoreEverywhere(word);
    emit wordsAccepted();
}

QString SpellService::takeMissingNotice()
{
    // Hands the text over and leaves an empty one behind.
    return std::exchange(m_missing, QString());
}
