#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace {

bool loadQtBase(QTranslator& translator, const QLocale& locale)
{
    // As the C library does, the C locale asks for no language (whatever $LANGUAGE says).
    if (locale.language() == QLocale::C)
        return false;
    return translator.load(
        locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace

QtTranslation::QtTranslation(const QLocale& locale)
{
    m_installed = loadQtBase(m_translator, locale) && QCoreApplication::installTranslator(&m_translator);
}

QtTranslation::~QtTranslation()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

QString QtTranslation::russian(const char* context, const QString& text)
{
    // Loaded once; never installed, so the rest of Qt keeps the system's language.
    static QTranslator translator;
    static const bool loaded = loadQtBase(translator, QLocale(QLocale::Russian, QLocale::Russia));
    if (!loaded)
        return text;
    const QString translated = translator.translate(context, text.toUtf8().constData());
    return translated.isEmpty() ? text : translated;
}
