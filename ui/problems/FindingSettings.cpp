/*
 * Keeps the set of hidden finding kinds in memory as bits and in the settings as a list of names.
 * The settings are read once, on construction; a setter that changes something rewrites the whole
 * list and then emits changed().
 */
#include "FindingSettings.h"

#include "Application.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QStringList>

namespace {

// The settings name kinds by their command-line names, so that a later kind or a removed one reads right.
const QString kHiddenKinds = QStringLiteral("Findings/Hidden");
const QString kSpelling = QStringLiteral("spelling");

} // namespace

FindingSettings& FindingSettings::instance()
{
    // Owned by the editor's application object: each start reads the settings afresh.
    static QPointer<FindingSettings> settings;
    // The pointer turns null when the owner deletes its child, so a reference from here must not
    // be kept beyond the application object.
    if (!settings) {
        QObject* owner = Application::instance();
        settings = new FindingSettings(owner ? owner : QCoreApplication::instance());
    }
    return *settings;
}

FindingSettings::FindingSettings(QObject* parent)
    : QObject(parent)
{
    read();
}

void FindingSettings::read()
{
    m_hidden = 0;
    m_bSpellingHidden = false;
    for (const QString& name : QSettings().value(kHiddenKinds).toStringList()) {
        if (name == kSpelling)
            m_bSpellingHidden = true;
        LintCheck::Kind kind;
        // A name that KindOf does not know is skipped, and the next write() drops it from the
        // settings.
        if (LintCheck::KindOf(name.toStdString(), kind))
            m_hidden |= 1u << static_cast<int>(kind);
    }
}

bool FindingSettings::isHidden(LintCheck::Kind kind) const
{
    return (m_hidden & (1u << static_cast<int>(kind))) != 0;
}

void FindingSettings::setHidden(LintCheck::Kind kind, bool hidden)
{
    // For a kind of value 3 the bit is 8: hiding it turns a mask of 1 into 9, and showing it again
    // gives 1.
    const unsigned bit = 1u << static_cast<int>(kind);
    const unsigned wanted = hidden ? (m_hidden | bit) : (m_hidden & ~bit);
    if (wanted == m_hidden)
        return;
    // Set before write(), which builds the saved names from this mask.
    m_hidden = wanted;
    write();
}

void FindingSettings::setSpellingHidden(bool hidden)
{
    if (hidden == m_bSpellingHidden)
        return;
    m_bSpellingHidden = hidden;
    write();
}

void FindingSettings::write()
{
    QStringList names;
    for (const LintCheck::KindInfo& info : LintCheck::Kinds()) {
        if (isHidden(info.kind))
            names.append(QString::fromLatin1(info.id));
    }
    if (m_bSpellingHidden)
        names.append(kSpelling);
    QSettings().setValue(kHiddenKinds, names);
    emit changed();
}

LintCheck::Mask FindingSettings::shownMask() const
{
    LintCheck::Mask mask = 0;
    for (const LintCheck::KindInfo& info : LintCheck::Kinds()) {
        if (!isHidden(info.kind))
            mask |= LintCheck::KindBits(info.kind);
    }
    return mask;
}
