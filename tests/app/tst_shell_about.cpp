// The About box as the Help menu shows it, and the pictures the shell draws.
#include "AboutDlg.h"
#include "AppResource.h"
#include "Artwork.h"
#include "MainFrame.h"
#include "OrvelProjectEditorApp.h"
#include "ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the box looks like, read off its widgets while it is shown.
struct AboutSnapshot {
    // The action running inside the open box fills these fields and the checks read them after the
    // box has gone, so they are plain copies and never pointers to widgets. The defaults matter
    // too: a control that is not found leaves its flags false and its texts empty, and the check
    // fails instead of following a null pointer.
    QString title;
    QSize size;
    QPoint centre;
    QString version;
    QRect versionBox;
    Qt::Alignment versionAlignment;
    QString text;
    QRect textBox;
    Qt::Alignment textAlignment;
    QString button;
    QRect buttonBox;
    bool buttonIsDefault = false;
    QSize picture;
    QRect pictureBox;
    int pictureFrameShape = 0;
    int pictureFrameShadow = 0;
    bool versionFits = false;
    bool exposed = false;
    bool closedByAction = false;
};

// A rectangle in dialog units of the box's font, as the platform converts them.
QRect dialogUnits(int x, int y, int width, int height)
{
    // The box's font decides the size of a dialog unit: Tahoma at 8 points where it is installed,
    // otherwise the application's font. A different choice here would move the expected sizes away
    // from the real ones.
    QFont font = QApplication::font();
    if (QFontDatabase::families().contains(u"Tahoma"_s)) {
        font = QFont(u"Tahoma"_s);
        font.setPointSize(8);
    }
    const QFontMetrics metrics(font);
    // Four horizontal units make one average character width and eight vertical units one
    // character height, hence the divisors 4 and 8 below.
    const int baseX = metrics.averageCharWidth();
    const int baseY = metrics.height();
    // Adding half the divisor before the integer division rounds to the nearest pixel. With a base
    // width of 6, 205 units give (1230 + 2) / 4 = 308, where plain division would give 307. This
    // holds for values that are not negative, as all callers pass.
    const auto mul = [](int value, int base, int divisor) { return (value * base + divisor / 2) / divisor; };
    return QRect(mul(x, baseX, 4), mul(y, baseY, 8), mul(width, baseX, 4), mul(height, baseY, 8));
}

// True when the two rectangles differ by at most a pixel on each edge (the rounding of dialog units).
bool near(const QRect& a, const QRect& b)
{
    // The right and bottom edges are compared instead of width and height, so a shift and a growth
    // cannot add up unnoticed: equal left edges with widths of 20 and 22 fail, because the right
    // edges are two pixels apart.
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1
        && std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
}

QString describe(const QRect& rect)
{
    return u"%1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Counts each pixel with any alpha above zero, so half-transparent edge pixels count as drawn.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

} // namespace

// Qt Test calls init() and cleanup() around every data row, not once per function, so each way of
// closing the box meets a freshly started application.
class TestShellAbout : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aboutBoxFromTheHelpMenu_data();
    void aboutBoxFromTheHelpMenu();
    void pictures_data();
    void pictures();
    void unknownPicturesAreNull();
    void projectIconCarriesTheExtension();

private:
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<COrvelProjectEditorApp> m_app;
};

void TestShellAbout::init()
{
    // The prompts are created before the application and destroyed after it, so they are in place
    // during InitInstance() as well as during shutdown.
    m_prompts = std::make_unique<ScriptedPrompts>();
    // The process id makes the name differ between test processes that run at the same time.
    m_app = std::make_unique<COrvelProjectEditorApp>(
        QStringList { u"-dde"_s }, u"tst_shell_about_%1"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(m_app->InitInstance());
    QVERIFY(QTest::qWaitForWindowExposed(m_app->mainFrame()));
}

void TestShellAbout::cleanup()
{
    // The application goes first, while the scripted prompts still exist.
    m_app.reset();
    m_prompts.reset();
}

// The first two rows must end with Accepted and the last two with Rejected; the row's ending text
// selects the branch in the dialog action below.
void TestShellAbout::aboutBoxFromTheHelpMenu_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("result");
    QTest::newRow("Закрыть") << u"button"_s << int(QDialog::Accepted);
    QTest::newRow("Enter presses the default button") << u"enter"_s << int(QDialog::Accepted);
    QTest::newRow("Escape") << u"escape"_s << int(QDialog::Rejected);
    QTest::newRow("close box") << u"close"_s << int(QDialog::Rejected);
}

void TestShellAbout::aboutBoxFromTheHelpMenu()
{
    QFETCH(QString, ending);
    QFETCH(int, result);

    CMainFrame& frame = *m_app->mainFrame();
    AboutSnapshot seen;
    // -1 is neither Accepted (1) nor Rejected (0), so an action that never ran cannot pass the
    // comparison of results.
    int dialogResult = -1;
    // The lambda captures by reference and runs while about->trigger() is being handled further
    // down, so it has to be set before the trigger, and the locals it fills have to be declared
    // before it.
    m_prompts->setNextDialogAction([&](QDialog& dialog) {
        seen.exposed = QTest::qWaitForWindowExposed(&dialog);
        seen.title = dialog.windowTitle();
        seen.size = dialog.size();
        seen.centre = dialog.geometry().center();
        if (auto* version = dialog.findChild<QLabel*>(u"IDC_STATIC_VERSION"_s)) {
            seen.version = version->text();
            seen.versionBox = version->geometry();
            seen.versionAlignment = version->alignment();
            // Measured here because the label's font is only at hand while the box exists.
            seen.versionFits = version->fontMetrics().horizontalAdvance(version->text()) <= version->width();
        }
        if (auto* text = dialog.findChild<QLabel*>(u"IDC_STATIC_TEXT"_s)) {
            seen.text = text->text();
            seen.textBox = text->geometry();
            seen.textAlignment = text->alignment();
        }
        if (auto* picture = dialog.findChild<QLabel*>(u"IDB_ABOUT_PICTURE"_s)) {
            seen.picture = picture->pixmap().size();
            seen.pictureBox = picture->geometry();
            seen.pictureFrameShape = picture->frameShape();
            seen.pictureFrameShadow = picture->frameShadow();
        }
        auto* button = dialog.findChild<QPushButton*>(u"IDOK"_s);
        if (button) {
            seen.button = button->text();
            seen.buttonBox = button->geometry();
            seen.buttonIsDefault = button->isDefault();
        }
        // Without the button the first branch does nothing, the box stays open, and closedByAction
        // reports the failure.
        if (ending == u"button" && button)
            QTest::mouseClick(button, Qt::LeftButton);
        else if (ending == u"enter")
            QTest::keyClick(&dialog, Qt::Key_Return);
        else if (ending == u"escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (ending == u"close")
            dialog.close();
        // Read after the key, click or close above has been handled: a box that closed is hidden
        // by now and its result is final.
        seen.closedByAction = !dialog.isVisible();
        dialogResult = dialog.result();
        // Left open, the script would end it with an impossible result; the check below then fails.
        return 99;
    });

    // "&Справка" > "&О программе..." of the menu bar without a project.
    QMenu* help = frame.menuBar()->actions().last()->menu();
    QVERIFY(help);
    // Opening the menu by hand would send this signal, so whatever the menu prepares on it is done
    // before the action is looked up.
    emit help->aboutToShow();
    // value(0) gives null for an empty menu, which the next check reports, where at(0) would be
    // out of range.
    QAction* about = help->actions().value(0);
    QVERIFY(about);
    QCOMPARE(about->objectName(), u"ID_APP_ABOUT"_s);
    QVERIFY(about->isEnabled());
    about->trigger();

    QVERIFY(m_prompts->allAnswersUsed());
    QCOMPARE(m_prompts->dialogTitles(), QStringList { u"О программе..."_s });
    QVERIFY(seen.exposed);
    QVERIFY2(seen.closedByAction, qPrintable(ending));
    QCOMPARE(dialogResult, result);

    QCOMPARE(seen.title, u"О программе..."_s);
    // 205 x 150 dialog units of its font; a stand-in font wider than the one it was drawn for widens the box.
    const QRect box = dialogUnits(0, 0, 205, 150);
    QCOMPARE(seen.size.height(), box.height());
    QVERIFY2(seen.size.width() >= box.width(), qPrintable(describe(QRect(QPoint(), seen.size))));
    // Two pixels in all leave room for one pixel of rounding on each axis, since the centre of an
    // even size falls between pixels.
    QVERIFY2((seen.centre - frame.geometry().center()).manhattanLength() <= 2, "centred over the main window");
    // Every control sits at its dialog units of the box's own base units.
    const QSizeF base(seen.size.width() * 4.0 / 205, seen.size.height() * 8.0 / 150);
    // Works back from the real box, so a widened one is measured by its own scale. A box of 410 x
    // 300 gives base units of 8 and 16, and the button's 152, 133, 52, 16 become 304, 266, 104, 32
    // pixels.
    const auto units = [&base](int x, int y, int width, int height) {
        return QRect(qRound(x * base.width() / 4), qRound(y * base.height() / 8), qRound(width * base.width() / 4),
            qRound(height * base.height() / 8));
    };

    QCOMPARE(seen.version, u"version 3.0.12.01.02"_s);
    QVERIFY2(near(seen.versionBox, units(135, 1, 69, 8)), qPrintable(describe(seen.versionBox)));
    // Tested as a flag, because the alignment also carries a vertical part.
    QVERIFY(seen.versionAlignment & Qt::AlignLeft);
    QVERIFY2(seen.versionFits, "the version line is not cut off");

    QVERIFY2(seen.text.count(u'\n') >= 2, "several lines of legal and contact text");
    QVERIFY2(near(seen.textBox, units(64, 25, 140, 74)), qPrintable(describe(seen.textBox)));
    QVERIFY(seen.textAlignment & Qt::AlignRight);

    QCOMPARE(seen.button, u"Закрыть"_s);
    QVERIFY2(near(seen.buttonBox, units(152, 133, 52, 16)), qPrintable(describe(seen.buttonBox)));
    QVERIFY(seen.buttonIsDefault);

    // The picture at its own size, its sunken frame around it, from the place of the picture control.
    QCOMPARE(seen.picture, QSize(68, 238));
    // Both rectangles are cut to one pixel, so only the top left corners are compared; the picture
    // keeps its own size, which need not match the 47 x 148 units.
    QVERIFY(near(QRect(seen.pictureBox.topLeft(), QSize(1, 1)), QRect(units(1, 1, 47, 148).topLeft(), QSize(1, 1))));
    // The four extra pixels allow a frame of up to two pixels on each side.
    QVERIFY(seen.pictureBox.width() >= 68 && seen.pictureBox.width() <= 68 + 4);
    QVERIFY(seen.pictureBox.height() >= 238 && seen.pictureBox.height() <= 238 + 4);
    QCOMPARE(seen.pictureFrameShadow, int(QFrame::Sunken));
    QVERIFY(seen.pictureFrameShape != int(QFrame::NoFrame));

    // Nothing else happened: no project, the main window is as it was.
    QVERIFY(frame.GetChildFrames().isEmpty());
    QVERIFY(frame.isVisible());
}

void TestShellAbout::pictures_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QSize>("size");

    // The names follow the index order of toolImage(), and the loop reads one name per image, so
    // the list must have at least kToolImageCount names.
    const char* const toolNames[]
        = { "blank sheet", "opening folder", "floppy disk", "tree of nodes", "red cross", "binoculars", "hand" };
    for (int i = 0; i < Artwork::kToolImageCount; ++i)
        QTest::newRow(toolNames[i]) << Artwork::toolImage(i) << QSize(16, 15);
    // Seven images of 16 pixels side by side make 112.
    QTest::newRow("tool bar strip") << Artwork::toolStrip() << QSize(112, 15);
    QTest::newRow("program icon 16") << Artwork::iconImage(IDR_MAINFRAME, 16) << QSize(16, 16);
    QTest::newRow("program icon 32") << Artwork::iconImage(IDR_MAINFRAME, 32) << QSize(32, 32);
    QTest::newRow("project icon 16") << Artwork::iconImage(IDR_PROJECTTYPE, 16) << QSize(16, 16);
    QTest::newRow("project icon 32") << Artwork::iconImage(IDR_PROJECTTYPE, 32) << QSize(32, 32);
    QTest::newRow("About picture") << Artwork::aboutPicture() << QSize(68, 238);
}

void TestShellAbout::pictures()
{
    QFETCH(QImage, image);
    QFETCH(QSize, size);
    QCOMPARE(image.size(), size);
    const int opaque = opaquePixels(image);
    // An eighth of the area is the lower bound: a tool image of 16 x 15 needs more than 30 drawn
    // pixels, the About picture more than 2023.
    QVERIFY2(opaque > image.width() * image.height() / 8, "a picture, not an empty square");
    // Every image but the About strip leaves its background see-through for the bar it sits on.
    if (image.hasAlphaChannel())
        QVERIFY2(opaque < image.width() * image.height(), "transparent around the picture");
}

void TestShellAbout::unknownPicturesAreNull()
{
    // The four cases are an index below the range, the first index past it, a size that is not
    // drawn, and an id that has no icon.
    QVERIFY(Artwork::toolImage(-1).isNull());
    QVERIFY(Artwork::toolImage(Artwork::kToolImageCount).isNull());
    QVERIFY(Artwork::iconImage(IDR_MAINFRAME, 24).isNull());
    QVERIFY(Artwork::iconImage(IDD_ABOUTBOX, 16).isNull());
}

void TestShellAbout::projectIconCarriesTheExtension()
{
    // The project icon is the program's hand with ".op" in its top right corner, where the hand is not.
    for (int size : { 16, 32 }) {
        const QImage program = Artwork::iconImage(IDR_MAINFRAME, size);
        const QImage project = Artwork::iconImage(IDR_PROJECTTYPE, size);
        // For 16 pixels this is columns 9 to 15 of rows 0 to 3, for 32 pixels columns 17 to 31 of
        // rows 0 to 7.
        const QRect corner(size / 2 + 1, 0, size / 2 - 1, size / 4);
        int lettering = 0;
        for (int y = corner.top(); y <= corner.bottom(); ++y) {
            for (int x = corner.left(); x <= corner.right(); ++x) {
                const QColor pixel = project.pixelColor(x, y);
                // Lettering is told from the rest by colour: a visible pixel with more blue than
                // red counts, and five of them are enough.
                lettering += pixel.alpha() > 0 && pixel.blue() > pixel.red() ? 1 : 0;
            }
        }
        QVERIFY2(lettering >= 5, qPrintable(u"size %1"_s.arg(size)));
        QVERIFY(program != project);
    }
    const QIcon icon = Artwork::icon(IDR_PROJECTTYPE);
    // The list comparison also fixes the order, the small size first.
    QCOMPARE(icon.availableSizes(), QList<QSize>({ QSize(16, 16), QSize(32, 32) }));
}

QTEST_MAIN(TestShellAbout)
#include "tst_shell_about.moc"
