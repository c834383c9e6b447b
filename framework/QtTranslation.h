#pragma once

#include <QString>
#include <QTranslator>

class QLocale;

// Qt's own texts (message-box buttons, file-dialog labels, the edit boxes' context menus, its error messages) in
// another language, from Debian's translations of Qt (qtbase_<language>.qm of qt6-translations-l10n).
class QtTranslation {
public:
    // Installs into the application Qt's translation for the language that locale asks for; nothing for the C
    // locale or where no translation is installed. It stays installed while this object lives.
    explicit QtTranslation(const QLocale& locale);
    ~QtTranslation();
    QtTranslation(const QtTranslation&) = delete;
    QtTranslation& operator=(const QtTranslation&) = delete;

    // True when a translation was installed.
    bool isInstalled() const { return m_installed; }

    // A text of Qt's own, in its translation context, in Russian: for the editor's Russian messages that quote
    // it, whatever the system's language. The text as it is when no Russian translation holds it.
    static QString russian(const char* context, const QString& text);

private:
    QTranslator m_translator;
    bool m_installed = false;
};
