// The project properties dialog on real widgets: its lines, the edit box that writes to the chosen text, its
// geometry in dialog units, and how it ends.
#include "EditorFixture.h"
#include "KnowledgeBase.h"
#include "ProjectPropertiesDlg.h"
#include "PropertiesPicture.h"
#include "TextCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

// In the order of KbHeader::GetField, so one index serves the label, the list row and the text.
// Each label ends with the space that stands before the text.
const char* const kLabels[5] = { "Название: ", "Описание: ", "Имя собеседника: ", "Автор: ", "Мыло автора: " };

using fixture::cp1251;

// Maps an index to the dialog's member in the same order as kLabels and GetField. It returns a
// reference, so tests can both fill and read a text; k must be 0 to 4, as nothing checks it.
std::string& textOf(CProjectPropertiesDlg& dlg, int k)
{
    std::string* texts[5]
        = { &dlg.m_strName, &dlg.m_strDescription, &dlg.m_strPartnerName, &dlg.m_strAuthor, &dlg.m_strAuthorMail };
    return *texts[k];
}

// Fills the dialog as its caller does before showing it. The list is expected to show these texts
// once the dialog opens, so tests call this before openDialog.
void copyIn(CProjectPropertiesDlg& dlg, const KbHeader& header)
{
    for (int k = 0; k < 5; ++k)
        textOf(dlg, k) = header.GetField(k);
}

KbHeader newProjectHeader()
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    return kb.GetHeader();
}

QStringList linesOf(const CProjectPropertiesDlg& dlg)
{
    QStringList lines;
    for (int row = 0; row < dlg.m_listHeader.count(); ++row)
        lines << dlg.m_listHeader.item(row)->text();
    return lines;
}

// Builds the lines from the dialog's texts, not from its list, so comparing them with linesOf
// shows whether the list has kept up with the texts.
QStringList expectedLines(CProjectPropertiesDlg& dlg)
{
    QStringList lines;
    for (int k = 0; k < 5; ++k)
        lines << QString::fromUtf8(kLabels[k]) + TextCodec::toQString(textOf(dlg, k));
    return lines;
}

// Shows the dialog as exec() would, but without a modal loop, and waits until it can take keys.
bool openDialog(CProjectPropertiesDlg& dlg)
{
    // Focus and key handling depend on the active window, so showing is not enough. The result is
    // false if the window does not become active in time, and callers check it.
    dlg.show();
    dlg.activateWindow();
    return QTest::qWaitForWindowActive(&dlg);
}

// A real click on line row, as a person chooses it.
void clickLine(CProjectPropertiesDlg& dlg, int row)
{
    // The row is scrolled into view first, since the centre of a hidden row would lie outside the
    // viewport and the click would miss it.
    QListWidgetItem* item = dlg.m_listHeader.item(row);
    dlg.m_listHeader.scrollToItem(item);
    QTest::mouseClick(dlg.m_listHeader.viewport(), Qt::LeftButton, {}, dlg.m_listHeader.visualItemRect(item).center());
}

// Types text key by key as a keyboard does, one key event per character (QTest::keyClicks knows Latin-1 only).
void typeText(QWidget* widget, const QString& text)
{
    // Goes by code points and not by QChar, so an emoji, which takes two UTF-16 units, is sent as
    // one key event.
    for (const char32_t c : text.toUcs4()) {
        // Qt names a character's key by its upper-case code point, for Cyrillic as for Latin letters.
        const auto key = static_cast<Qt::Key>(QChar::toUpper(c));
        // The event goes straight to the given widget, whichever one has the focus. Tests can
        // therefore type into the edit box while the focus stays on the save button.
        QTest::sendKeyEvent(QTest::Click, widget, key, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }
}

QPushButton* button(CProjectPropertiesDlg& dlg, const char* name)
{
    return dlg.findChild<QPushButton*>(name);
}

// Scales dialog units to pixels, rounding to the nearest and halves away from zero: 274 units at a
// base of 7 and a divisor of 4 are 479.5, so 480.
int toPixels(int units, int base, int divisor)
{
    return static_cast<int>(std::lround(static_cast<double>(units) * base / divisor));
}

} // namespace

// Most tests copy a header into the dialog, open it without a modal loop, act by mouse and keys,
// and then compare the five texts with the five list lines. The document tests at the end instead
// start the dialog by its menu command and look at what comes back to the project.
class TestProperties : public QObject {
    Q_OBJECT
private slots:
    void newProjectShowsDefaultLines();
    void typingBeforeChoosingReplacesName_data();
    void typingBeforeChoosingReplacesName();
    void choosingLineEditsThatText_data();
    void choosingLineEditsThatText();
    void choosingLineAlreadyInEditStillClearsHighlight();
    void arrowKeysChooseNeighbourLines();
    void emptyTextShowsLabelAlone_data();
    void emptyTextShowsLabelAlone();
    void untouchedBytesGoBackUnchanged();
    void longTextIsNotCut();
    void eachShowStartsAfresh();
    void geometryInDialogUnits();
    void pictureDrawnAtOwnSizeFromTopLeft();
    void tabOrder();
    void endings_data();
    void endings();
    void refusesCharactersOutsideCodePage_data();
    void refusesCharactersOutsideCodePage();
    void refusesPasteOutsideCodePage();
    void documentCancelKeepsHeaderAndModifiedFlag_data();
    void documentCancelKeepsHeaderAndModifiedFlag();
    void documentSaveWritesBackAndMarksModified_data();
    void documentSaveWritesBackAndMarksModified();
};

// Pins the state at opening: no line highlighted, an empty edit box, and the name as the current
// field although nobody has chosen it.
void TestProperties::newProjectShowsDefaultLines()
{
    const KbHeader header = newProjectHeader();
    CProjectPropertiesDlg dlg;
    copyIn(dlg, header);
    QVERIFY(openDialog(dlg));

    const QStringList expected { QString::fromUtf8("Название: Глупец"),
        QString::fromUtf8("Описание: Пока нечего описывать..."), QString::fromUtf8("Имя собеседника: Неизвестный"),
        QString::fromUtf8("Автор: Тормил Фаско"),
        QString::fromUtf8("Мыло автора: ") + TextCodec::toQString(header.m_strAuthorMail) };
    // Four expected lines are spelled out, so a change of the default texts or labels shows here;
    // the mail is taken from the header.
    QCOMPARE(linesOf(dlg), expected);
    QVERIFY(dlg.m_listHeader.selectedItems().isEmpty());
    QCOMPARE(dlg.m_editHeader.text(), QString());
    QCOMPARE(dlg.m_nCurrentField, 0);
    QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Описание проекта"));
    QCOMPARE(dlg.m_listHeader.objectName(), QString("IDC_HEADER_LIST"));
    QCOMPARE(dlg.m_editHeader.objectName(), QString("IDC_HEADER_EDIT"));
    QVERIFY(!dlg.m_listHeader.isSortingEnabled());
    QCOMPARE(dlg.m_listHeader.selectionMode(), QAbstractItemView::SingleSelection);

    QPushButton* ok = button(dlg, "IDOK");
    QPushButton* cancel = button(dlg, "IDCANCEL");
    QVERIFY(ok && cancel);
    QCOMPARE(ok->text(), QString::fromUtf8("Сохранить"));
    QCOMPARE(cancel->text(), QString::fromUtf8("Отмена"));
    QVERIFY(ok->isDefault());
    // The save button has the focus at opening, so Enter accepts at once; tabOrder and endings
    // rely on this.
    QCOMPARE(QApplication::focusWidget(), ok);
}

void TestProperties::typingBeforeChoosingReplacesName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("one Latin letter") << QString("Z") << QByteArray("Z");
    // The expected bytes are written out instead of being made with cp1251(), so the conversion is
    // checked against fixed values.
    QTest::newRow("one Cyrillic letter") << QString::fromUtf8("ж") << QByteArray("\xE6");
    QTest::newRow("the euro sign of the code page") << QString::fromUtf8("€") << QByteArray("\x88");
    // The space after \xEA also ends the escape; a hex digit there would be read as part of it.
    QTest::newRow("a word") << QString::fromUtf8("Умник 2") << QByteArray("\xD3\xEC\xED\xE8\xEA 2");
}

// The box starts empty while the name is current, so the first key replaces the whole name: "Z"
// turns "Глупец" into "Z", not into "ГлупецZ". The other four texts must stay as they were.
void TestProperties::typingBeforeChoosingReplacesName()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, name);
    const KbHeader header = newProjectHeader();
    CProjectPropertiesDlg dlg;
    copyIn(dlg, header);
    QVERIFY(openDialog(dlg));

    typeText(&dlg.m_editHeader, typed);

    QCOMPARE(dlg.m_strName, name.toStdString());
    for (int k = 1; k < 5; ++k)
        QCOMPARE(textOf(dlg, k), header.GetField(k));
    QCOMPARE(linesOf(dlg).at(0), QString::fromUtf8("Название: ") + typed);
    QCOMPARE(linesOf(dlg), expectedLines(dlg));
    QVERIFY(dlg.m_listHeader.selectedItems().isEmpty());
}

void TestProperties::choosingLineEditsThatText_data()
{
    QTest::addColumn<int>("line");
    for (int k = 0; k < 5; ++k)
        QTest::addRow("%s", kLabels[k]) << k;
}

void TestProperties::choosingLineEditsThatText()
{
    QFETCH(int, line);
    const KbHeader header = newProjectHeader();
    CProjectPropertiesDlg dlg;
    copyIn(dlg, header);
    QVERIFY(openDialog(dlg));

    clickLine(dlg, line);

    QCOMPARE(dlg.m_nCurrentField, line);
    QCOMPARE(dlg.m_editHeader.text(), TextCodec::toQString(header.GetField(line)));
    // The highlight lasts no longer than the click: after it the choice is held in
    // m_nCurrentField, not in the list's selection.
    QVERIFY2(dlg.m_listHeader.selectedItems().isEmpty(), "the chosen line stays highlighted");
    for (int k = 0; k < 5; ++k)
        QCOMPARE(textOf(dlg, k), header.GetField(k));
    QCOMPARE(linesOf(dlg), expectedLines(dlg));

    const QString typed = QString::fromUtf8("ы1");
    // Checked after each key, so a list line that lags one character behind is noticed, not just a
    // wrong final text.
    for (int i = 0; i < typed.size(); ++i) {
        typeText(&dlg.m_editHeader, typed.mid(i, 1));
        const std::string expected = header.GetField(line) + cp1251(typed.left(i + 1));
        QCOMPARE(textOf(dlg, line), expected);
        QCOMPARE(linesOf(dlg).at(line), QString::fromUtf8(kLabels[line]) + TextCodec::toQString(expected));
        for (int k = 0; k < 5; ++k) {
            if (k != line)
                QCOMPARE(textOf(dlg, k), header.GetField(k));
        }
    }
    QCOMPARE(linesOf(dlg), expectedLines(dlg));
}

// Covers a click that leaves the box's text as it is: QLineEdit sends no textChanged when the new
// text equals the old one, so clearing the highlight cannot hang on that signal.
void TestProperties::choosingLineAlreadyInEditStillClearsHighlight()
{
    CProjectPropertiesDlg dlg;
    copyIn(dlg, newProjectHeader());
    QVERIFY(openDialog(dlg));
    typeText(&dlg.m_editHeader, "Q");

    // The edit box already holds the name, so setting it changes nothing; the list must still be refilled.
    clickLine(dlg, 0);
    QCOMPARE(dlg.m_editHeader.text(), QString("Q"));
    QVERIFY(dlg.m_listHeader.selectedItems().isEmpty());

    clickLine(dlg, 2);
    typeText(&dlg.m_editHeader, "!");
    // The name keeps its "Q" while "!" goes to the partner's name, so the move to another line has
    // also moved the target of the typing.
    QCOMPARE(dlg.m_strName, std::string("Q"));
    QCOMPARE(dlg.m_strPartnerName, cp1251("Неизвестный!"));
    QVERIFY(dlg.m_listHeader.selectedItems().isEmpty());
}

void TestProperties::arrowKeysChooseNeighbourLines()
{
    const KbHeader header = newProjectHeader();
    CProjectPropertiesDlg dlg;
    copyIn(dlg, header);
    QVERIFY(openDialog(dlg));

    clickLine(dlg, 1);
    QTest::keyClick(&dlg.m_listHeader, Qt::Key_Down);
    QCOMPARE(dlg.m_nCurrentField, 2);
    QCOMPARE(dlg.m_editHeader.text(), TextCodec::toQString(header.m_strPartnerName));
    QVERIFY(dlg.m_listHeader.selectedItems().isEmpty());

    QTest::keyClick(&dlg.m_listHeader, Qt::Key_Up);
    QTest::keyClick(&dlg.m_listHeader, Qt::Key_Up);
    QCOMPARE(dlg.m_nCurrentField, 0);
    QCOMPARE(dlg.m_editHeader.text(), TextCodec::toQString(header.m_strName));
    QVERIFY(dlg.m_listHeader.selectedItems().isEmpty());
}

void TestProperties::emptyTextShowsLabelAlone_data()
{
    QTest::addColumn<int>("line");
    for (int k = 0; k < 5; ++k)
        QTest::addRow("%s", kLabels[k]) << k;
}

// Tests an empty text in two ways: one text is empty before opening, and the next one, wrapping
// from 4 to 0, is erased in the edit box.
void TestProperties::emptyTextShowsLabelAlone()
{
    QFETCH(int, line);
    CProjectPropertiesDlg dlg;
    copyIn(dlg, newProjectHeader());
    textOf(dlg, line).clear();
    QVERIFY(openDialog(dlg));
    QCOMPARE(linesOf(dlg).at(line), QString::fromUtf8(kLabels[line]));

    // Erasing a text by hand shows the label alone too.
    const int other = (line + 1) % 5;
    clickLine(dlg, other);
    // Select all and Delete leave the box empty as it is at opening, but here a line has been
    // chosen, so the empty text must be written to it.
    QTest::keyClick(&dlg.m_editHeader, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&dlg.m_editHeader, Qt::Key_Delete);
    QCOMPARE(textOf(dlg, other), std::string());
    QCOMPARE(linesOf(dlg).at(other), QString::fromUtf8(kLabels[other]));
    QCOMPARE(linesOf(dlg).at(line), QString::fromUtf8(kLabels[line]));
}

// Loading a text into the box must not write it back. A trip through the box could change bytes
// that have no proper character, so the stored bytes may change only when the user edits.
void TestProperties::untouchedBytesGoBackUnchanged()
{
    // Every byte value but zero, 0x98 (no character in the code page) and the control bytes included.
    std::string allBytes;
    for (int b = 1; b < 256; ++b)
        allBytes.push_back(static_cast<char>(b));
    CProjectPropertiesDlg dlg;
    copyIn(dlg, newProjectHeader());
    dlg.m_strDescription = allBytes;
    QVERIFY(openDialog(dlg));

    clickLine(dlg, 1);
    QCOMPARE(dlg.m_nCurrentField, 1);
    QCOMPARE(dlg.m_strDescription, allBytes);
}

// QLineEdit holds 32767 characters by default, fewer than the 40001 used here. The last byte
// differs from the rest, so a lost end shows in the comparison.
void TestProperties::longTextIsNotCut()
{
    const std::string longText = std::string(40000, 'a') + "\xFF";
    CProjectPropertiesDlg dlg;
    copyIn(dlg, newProjectHeader());
    dlg.m_strAuthor = longText;
    QVERIFY(openDialog(dlg));

    clickLine(dlg, 3);
    QCOMPARE(dlg.m_editHeader.text().size(), qsizetype(longText.size()));
    QCOMPARE(dlg.m_strAuthor, longText);
    // One key writes the whole box back to the text, so a box that had cut its contents would now
    // shorten the author as well.
    typeText(&dlg.m_editHeader, "b");
    QCOMPARE(dlg.m_strAuthor, longText + "b");
}

// Uses the same dialog object twice. The second showing resets the current field, the box and the
// focus but not the texts, so "N" goes to the name while the author keeps the "x" typed before.
void TestProperties::eachShowStartsAfresh()
{
    CProjectPropertiesDlg dlg;
    copyIn(dlg, newProjectHeader());
    QVERIFY(openDialog(dlg));
    clickLine(dlg, 3);
    typeText(&dlg.m_editHeader, "x");
    // Rejecting only closes the dialog; the typed text stays in its members, as the last check
    // shows.
    dlg.reject();

    QVERIFY(openDialog(dlg));
    QCOMPARE(dlg.m_nCurrentField, 0);
    QCOMPARE(dlg.m_editHeader.text(), QString());
    QVERIFY(dlg.m_listHeader.selectedItems().isEmpty());
    QCOMPARE(QApplication::focusWidget(), button(dlg, "IDOK"));
    typeText(&dlg.m_editHeader, "N");
    QCOMPARE(dlg.m_strName, std::string("N"));
    QCOMPARE(dlg.m_strAuthor, cp1251("Тормил Фаскоx"));
}

// Sizes are worked out from the font the dialog really has, so the test holds both with Tahoma and
// on a system without it.
void TestProperties::geometryInDialogUnits()
{
    CProjectPropertiesDlg dlg;
    QVERIFY(openDialog(dlg));

    const bool hasTahoma = QFontDatabase::families().contains("Tahoma", Qt::CaseInsensitive);
    if (hasTahoma) {
        QCOMPARE(dlg.font().family(), QString("Tahoma"));
        QCOMPARE(dlg.font().pointSize(), 8);
    } else {
        QCOMPARE(dlg.font(), QApplication::font());
    }

    // Four horizontal units make one average character width and eight vertical units one font
    // height. With a width of 6, a button 50 units wide is 75 pixels.
    const QFontMetrics metrics(dlg.font());
    const int baseX = metrics.averageCharWidth();
    const int baseY = metrics.height();
    // Position and size are each rounded on their own, so a right or bottom edge can differ by a
    // pixel from the rounded sum.
    const auto pixels = [&](int x, int y, int w, int h) {
        return QRect(toPixels(x, baseX, 4), toPixels(y, baseY, 8), toPixels(w, baseX, 4), toPixels(h, baseY, 8));
    };

    QCOMPARE(dlg.size(), pixels(0, 0, 274, 74).size());
    // Equal limits mean that the user cannot resize the dialog.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());

    struct Control {
        const char* name;
        QRect units;
    };
    // The picture is 109 units high from unit 1, far below the dialog's 74, so its lower part is
    // cut off by the window. That is the expected geometry.
    const Control controls[] = {
        { "IDOK", QRect(172, 59, 50, 14) },
        { "IDCANCEL", QRect(223, 59, 50, 14) },
        { "IDB_PROPERTIES_PICTURE", QRect(1, 1, 47, 109) },
        { "IDC_HEADER_LIST", QRect(50, 1, 222, 41) },
        { "IDC_HEADER_EDIT", QRect(50, 46, 222, 10) },
    };
    for (const Control& control : controls) {
        QWidget* widget = dlg.findChild<QWidget*>(control.name);
        QVERIFY2(widget, control.name);
        const QRect& u = control.units;
        QVERIFY2(widget->geometry() == pixels(u.x(), u.y(), u.width(), u.height()), control.name);
    }
}

// Compares the drawn picture with the bitmap pixel by pixel, which fails if the bitmap is scaled,
// centred or shifted.
void TestProperties::pictureDrawnAtOwnSizeFromTopLeft()
{
    const QImage& bitmap = PropertiesPicture::bitmap();
    QCOMPARE(bitmap.size(), QSize(68, 115));
    QCOMPARE(bitmap.depth(), 24);

    CProjectPropertiesDlg dlg;
    QVERIFY(openDialog(dlg));
    auto* picture = dlg.findChild<PropertiesPicture*>("IDB_PROPERTIES_PICTURE");
    QVERIFY(picture);
    QVERIFY(picture->frameShadow() == QFrame::Sunken);

    // Both sides must give opaque QRgb values; a grabbed image in another format could differ in
    // alpha alone.
    const QImage shown = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inside = picture->contentsRect();
    // Only the part that lies both inside the frame and within the bitmap can be compared;
    // whichever is smaller sets the limit on each side.
    const QRect visible = inside & QRect(inside.topLeft(), bitmap.size());
    QVERIFY(!visible.isEmpty());
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        for (int x = visible.left(); x <= visible.right(); ++x) {
            // The bitmap counts from its own corner and the grab from the widget's, so the frame's
            // offset is taken off.
            const QRgb expected = bitmap.pixel(x - inside.left(), y - inside.top());
            if (shown.pixel(x, y) != expected)
                QFAIL(qPrintable(QString("picture pixel %1,%2 differs from the bitmap").arg(x).arg(y)));
        }
    }
}

// Starts from the save button, which has the focus at opening, and ends there after four Tabs, so
// the whole cycle is covered.
void TestProperties::tabOrder()
{
    CProjectPropertiesDlg dlg;
    QVERIFY(openDialog(dlg));
    QWidget* const expected[] = { button(dlg, "IDCANCEL"), &dlg.m_listHeader, &dlg.m_editHeader, button(dlg, "IDOK") };
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

namespace {
// The first four ways accept the dialog and the last four reject it. The document tests below use
// some of them too, each with its own code for carrying them out.
enum class Ending {
    OkButton,
    EnterInEdit,
    EnterInList,
    EnterAtOpening,
    CancelButton,
    EscapeInEdit,
    EscapeInList,
    CloseBox
};
}

void TestProperties::endings_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("result");
    QTest::newRow("Сохранить clicked") << Ending::OkButton << int(QDialog::Accepted);
    QTest::newRow("Enter in the edit box") << Ending::EnterInEdit << int(QDialog::Accepted);
    QTest::newRow("Enter in the list box") << Ending::EnterInList << int(QDialog::Accepted);
    QTest::newRow("Enter on the focused Сохранить") << Ending::EnterAtOpening << int(QDialog::Accepted);
    QTest::newRow("Отмена clicked") << Ending::CancelButton << int(QDialog::Rejected);
    QTest::newRow("Escape in the edit box") << Ending::EscapeInEdit << int(QDialog::Rejected);
    QTest::newRow("Escape in the list box") << Ending::EscapeInList << int(QDialog::Rejected);
    QTest::newRow("close box") << Ending::CloseBox << int(QDialog::Rejected);
}

// Every ending must hide the dialog and set the right result. The typed name stays in the dialog's
// member even after a rejection; throwing it away is left to the caller.
void TestProperties::endings()
{
    QFETCH(Ending, ending);
    QFETCH(int, result);
    CProjectPropertiesDlg dlg;
    copyIn(dlg, newProjectHeader());
    QVERIFY(openDialog(dlg));
    if (ending != Ending::EnterAtOpening)
        typeText(&dlg.m_editHeader, "typed");
    // A dialog that was never finished has the result 0, the same as Rejected. With -1 put in
    // first, the ending itself has to set the value.
    dlg.setResult(-1);

    switch (ending) {
    case Ending::OkButton:
        QTest::mouseClick(button(dlg, "IDOK"), Qt::LeftButton);
        break;
    case Ending::EnterInEdit:
        QTest::keyClick(&dlg.m_editHeader, Qt::Key_Return);
        break;
    case Ending::EnterInList:
        // typeText does not move the focus, so it is still on the save button; the list needs it
        // for the key to be handled as it would be for a user.
        dlg.m_listHeader.setFocus();
        QTest::keyClick(&dlg.m_listHeader, Qt::Key_Return);
        break;
    case Ending::EnterAtOpening:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        break;
    case Ending::CancelButton:
        QTest::mouseClick(button(dlg, "IDCANCEL"), Qt::LeftButton);
        break;
    case Ending::EscapeInEdit:
        QTest::keyClick(&dlg.m_editHeader, Qt::Key_Escape);
        break;
    case Ending::EscapeInList:
        dlg.m_listHeader.setFocus();
        QTest::keyClick(&dlg.m_listHeader, Qt::Key_Escape);
        break;
    case Ending::CloseBox:
        dlg.close();
        break;
    }

    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), result);
    if (ending != Ending::EnterAtOpening)
        QCOMPARE(dlg.m_strName, std::string("typed"));
}

void TestProperties::refusesCharactersOutsideCodePage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a Chinese character") << QString::fromUtf8("中") << QString();
    QTest::newRow("Latin A with macron") << QString::fromUtf8("Ā") << QString();
    QTest::newRow("an emoji") << QString::fromUtf8("😀") << QString();
    // Each character is its own key event, so just the middle one is refused and the letters
    // around it stay. A paste comes as one piece and is refused whole, as
    // refusesPasteOutsideCodePage shows.
    QTest::newRow("refused amid accepted letters") << QString::fromUtf8("a中b") << QString("ab");
    // A character outside ASCII that the code page does have, so the filter must let it through.
    QTest::newRow("the em dash of the code page") << QString::fromUtf8("—") << QString::fromUtf8("—");
}

void TestProperties::refusesCharactersOutsideCodePage()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const KbHeader header = newProjectHeader();
    CProjectPropertiesDlg dlg;
    copyIn(dlg, header);
    QVERIFY(openDialog(dlg));

    typeText(&dlg.m_editHeader, typed);

    QCOMPARE(dlg.m_editHeader.text(), shown);
    // Nothing reached the edit box, so the name was never replaced.
    QCOMPARE(dlg.m_strName, shown.isEmpty() ? header.m_strName : cp1251(shown));
    QCOMPARE(linesOf(dlg), expectedLines(dlg));
}

// A paste with one character outside the code page must change nothing: not "xy", and not the loss
// of the selected text.
void TestProperties::refusesPasteOutsideCodePage()
{
    CProjectPropertiesDlg dlg;
    copyIn(dlg, newProjectHeader());
    QVERIFY(openDialog(dlg));
    clickLine(dlg, 1);
    dlg.m_editHeader.setFocus();
    QTest::keyClick(&dlg.m_editHeader, Qt::Key_A, Qt::ControlModifier);

    QApplication::clipboard()->setText(QString::fromUtf8("x中y"));
    QTest::keyClick(&dlg.m_editHeader, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dlg.m_strDescription, cp1251("Пока нечего описывать..."));

    QApplication::clipboard()->setText(QString::fromUtf8("вставка"));
    // The text is not selected again, so getting exactly "вставка" also shows that the refused
    // paste left the selection in place.
    QTest::keyClick(&dlg.m_editHeader, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dlg.m_strDescription, cp1251("вставка"));
}

namespace {

bool sameHeader(const KbHeader& a, const KbHeader& b)
{
    for (int k = 0; k < 5; ++k) {
        if (a.GetField(k) != b.GetField(k))
            return false;
    }
    return true;
}

} // namespace

void TestProperties::documentCancelKeepsHeaderAndModifiedFlag_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("modifiedBefore");
    QTest::newRow("Отмена after typing, clean document") << Ending::CancelButton << false;
    QTest::newRow("Отмена after typing, modified document") << Ending::CancelButton << true;
    QTest::newRow("Escape after typing") << Ending::EscapeInEdit << false;
    QTest::newRow("close box after typing") << Ending::CloseBox << false;
}

// Cancelling must leave the document as it was in both respects: the header's texts and the
// modified flag, whether that flag was set before or not.
void TestProperties::documentCancelKeepsHeaderAndModifiedFlag()
{
    QFETCH(Ending, ending);
    QFETCH(bool, modifiedBefore);
    fixture::Editor editor;
    COrvelProjectEditorView* view = editor.newProject();
    QVERIFY(view);
    // An edit in the view sets the modified flag, for the case where cancelling must not clear it
    // either.
    if (modifiedBefore)
        fixture::typeInto(view, 1, "x");
    COrvelProjectEditorDoc* doc = view->GetDocument();
    QCOMPARE(doc->IsModified(), modifiedBefore);
    // Held by value, so a later change to the project's header cannot alter what it is compared
    // with.
    const KbHeader before = fixture::kbOf(view).GetHeader();

    bool ran = false;
    // Set before the command, because the trigger below opens the dialog and this action then
    // plays the user inside it.
    editor.prompts.setNextDialogAction([&](QDialog& dialog) {
        auto* dlg = qobject_cast<CProjectPropertiesDlg*>(&dialog);
        // If another dialog appears it is turned away and ran stays false, so the test fails at
        // that check.
        if (!dlg)
            return int(QDialog::Rejected);
        ran = true;
        typeText(&dlg->m_editHeader, QString::fromUtf8("Новое имя"));
        // Two texts are changed, one before any choice and one after, so the check covers both
        // ways of editing.
        clickLine(*dlg, 4);
        typeText(&dlg->m_editHeader, "@x");
        if (ending == Ending::CancelButton)
            QTest::mouseClick(button(*dlg, "IDCANCEL"), Qt::LeftButton);
        else if (ending == Ending::EscapeInEdit)
            QTest::keyClick(&dlg->m_editHeader, Qt::Key_Escape);
        else
            dlg->close();
        // Had the dialog stayed open, this would accept it and the test would fail.
        return int(QDialog::Accepted);
    });
    QVERIFY(editor.trigger("ID_PROJECT_PROPERTIES"));

    QVERIFY(ran);
    QCOMPARE(editor.prompts.dialogTitles(), QStringList { QString::fromUtf8("Описание проекта") });
    QVERIFY(sameHeader(fixture::kbOf(view).GetHeader(), before));
    QCOMPARE(doc->IsModified(), modifiedBefore);
}

void TestProperties::documentSaveWritesBackAndMarksModified_data()
{
    QTest::addColumn<bool>("typeSomething");
    QTest::addColumn<Ending>("ending");
    QTest::newRow("Сохранить without any change") << false << Ending::OkButton;
    QTest::newRow("Enter without any change") << false << Ending::EnterAtOpening;
    QTest::newRow("Сохранить after typing") << true << Ending::OkButton;
    QTest::newRow("Enter in the edit box after typing") << true << Ending::EnterInEdit;
}

// Saving marks the document modified even when nothing was typed; the flag follows the way the
// dialog ended, not a comparison of texts.
void TestProperties::documentSaveWritesBackAndMarksModified()
{
    QFETCH(bool, typeSomething);
    QFETCH(Ending, ending);
    fixture::Editor editor;
    COrvelProjectEditorView* view = editor.newProject();
    QVERIFY(view);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    QVERIFY(!doc->IsModified());
    KbHeader expected = fixture::kbOf(view).GetHeader();
    if (typeSomething) {
        expected.m_strName = cp1251("Новое имя");
        expected.m_strAuthorMail += "@x";
    }

    editor.prompts.setNextDialogAction([&](QDialog& dialog) {
        auto* dlg = qobject_cast<CProjectPropertiesDlg*>(&dialog);
        if (!dlg)
            return int(QDialog::Rejected);
        if (typeSomething) {
            typeText(&dlg->m_editHeader, QString::fromUtf8("Новое имя"));
            clickLine(*dlg, 4);
            typeText(&dlg->m_editHeader, "@x");
        }
        if (ending == Ending::OkButton)
            QTest::mouseClick(button(*dlg, "IDOK"), Qt::LeftButton);
        else if (ending == Ending::EnterInEdit)
            QTest::keyClick(&dlg->m_editHeader, Qt::Key_Return);
        else
            QTest::keyClick(dlg->focusWidget(), Qt::Key_Return);
        // Had the dialog stayed open, this would reject it and the test would fail.
        return int(QDialog::Rejected);
    });
    QVERIFY(editor.trigger("ID_PROJECT_PROPERTIES"));

    QVERIFY(sameHeader(fixture::kbOf(view).GetHeader(), expected));
    QVERIFY(doc->IsModified());

    // So closing the project asks whether to save it.
    editor.prompts.setNextAnswer(Prompts::Answer::No);
    QVERIFY(editor.trigger("ID_FILE_CLOSE"));
    // The one question and the used-up answer show that closing really asked; a document not
    // marked as modified would leave the prepared answer unused.
    QCOMPARE(editor.prompts.questions().size(), 1);
    QVERIFY(editor.prompts.allAnswersUsed());
}

QTEST_MAIN(TestProperties)
#include "tst_properties.moc"
