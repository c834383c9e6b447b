// Qt's own texts in the system's language: installed for a locale that asks for one, nothing for the C locale,
// and Qt's texts quoted by the editor's Russian messages in Russian whatever the language.
#include "QtTranslation.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The first item of an edit box's own context menu, as a right click shows it, without its key.
QString firstContextMenuItem()
{
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    return menu->actions().isEmpty() ? QString() : menu->actions().first()->text().section(u'\t', 0, 0);
}

QString cancelButtonText()
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

} // namespace

class QtTranslationTest : public QObject {
    Q_OBJECT
private slots:
    void localeChoosesTheLanguage_data();
    void localeChoosesTheLanguage();
    void russianQuotesQtsTexts();
};

void QtTranslationTest::localeChoosesTheLanguage_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("contextMenuItem");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << true
                             << QStringLiteral("&Отменить действие") << QStringLiteral("Отмена");
    QTest::newRow("Ukrainian") << QLocale(QLocale::Ukrainian, QLocale::Ukraine) << true << QStringLiteral("&Повернути")
                               << QStringLiteral("Скасувати");
    QTest::newRow("C: nothing changes") << QLocale::c() << false << QStringLiteral("&Undo") << QStringLiteral("Cancel");
    QTest::newRow("English: nothing to load") << QLocale(QLocale::English, QLocale::UnitedStates) << false
                                              << QStringLiteral("&Undo") << QStringLiteral("Cancel");
}

void QtTranslationTest::localeChoosesTheLanguage()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, installed);
    {
        const QtTranslation translation(locale);
        QCOMPARE(translation.isInstalled(), installed);
        QTEST(firstContextMenuItem(), "contextMenuItem");
        QTEST(cancelButtonText(), "cancel");
    }
    // Gone with its object.
    QCOMPARE(firstContextMenuItem(), QStringLiteral("&Undo"));
}

void QtTranslationTest::russianQuotesQtsTexts()
{
    QCOMPARE(QtTranslation::russian("QRegularExpression", QStringLiteral("missing closing parenthesis")),
        QStringLiteral("отсутствует закрывающая скобка"));
    // A text without a translation, or one that is Russian already, stays as it is.
    QCOMPARE(
        QtTranslation::russian("QRegularExpression", QStringLiteral("no such text")), QStringLiteral("no such text"));
    QCOMPARE(QtTranslation::russian("QRegularExpression", QStringLiteral("отсутствует закрывающая скобка")),
        QStringLiteral("отсутствует закрывающая скобка"));
    // Nothing of it reaches the rest of Qt.
    QCOMPARE(cancelButtonText(), QStringLiteral("Cancel"));
}

QTEST_MAIN(QtTranslationTest)
#include "tst_QtTranslation.moc"
