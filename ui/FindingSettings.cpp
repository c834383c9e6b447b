/*
 * Keeps the set of hidden finding kinds as bits in m_hidden and stores it in the settings as a
 * list of names. The bits are read once, when the shared object is made; later changes go through
 * setHidden, which saves and then signals. Checks take their kinds from shownMask.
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

} // namespace

FindingSettings& FindingSettings::instance()
{
    // Owned by the editor's application object: each start reads the settings afresh.
    static QPointer<FindingSettings> settings;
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
    // A name that KindOf does not know sets no bit, so it hides nothing.
    m_hidden = 0;
    for (const QString& name : QSettings().value(kHiddenKinds).toStringList()) {
        LintCheck::Kind kind;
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
    const unsigned bit = 1u << static_cast<int>(kind);
    const unsigned wanted = hidden ? (m_hidden | bit) : (m_hidden & ~bit);
    // An unchanged set is neither written nor announced, so listeners do no needless work.
    if (wanted == m_hidden)
        return;
    // Must come before the loop, because isHidden reads m_hidden.
    m_hidden = wanted;
    QStringList names;
    for (const LintCheck::KindInfo& info : LintCheck::Kinds()) {
        if (isHidden(info.kind))
            names.append(QString::fromLatin1(info.id));
    }
    QSettings().setValue(kHiddenKinds, names);
    emit changed();
}

LintCheck::Mask FindingSettings::shownMask() const
{
    // Built from KindBits rather than by inverting m_hidden, whose bits are numbered by kind for
    // this class alone.
    LintCheck::Mask mask = 0;
    for (const LintCheck::KindInfo& info : LintCheck::Kinds()) {
        if (!isHidden(info.kind))
            mask |= LintCheck::KindBits(info.kind);
    }
    return mask;
}
