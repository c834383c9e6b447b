// The field edits' style copies an edit's panel once drawn: every panel it shows must be the one the
// application's style draws for the same size and state, also when the states and sizes of several edits take
// turns, and an edit on screen must look as the application's style paints it.
#include "EditPanelStyle.h"
#include "EditorFixture.h"

#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace fixture;

namespace {

struct Panel {
    QSize size;
    QStyle::State state;
    bool otherPalette;
};

QImage drawn(const QStyle& style, const Panel& panel, const QPoint& at)
{
    QImage image(panel.size + QSize(2 * at.x(), 2 * at.y()), QImage::Format_ARGB32_Premultiplied);
    QStyleOptionFrame option;
    option.rect = QRect(at, panel.size);
    option.state = panel.state;
    option.lineWidth = style.pixelMetric(QStyle::PM_DefaultFrameWidth, &option, nullptr);
    option.palette = QApplication::palette();
    if (panel.otherPalette) {
        option.palette.setColor(QPalette::Base, Qt::yellow);
        option.palette.setColor(QPalette::Window, Qt::darkGreen);
    }
    image.fill(option.palette.color(QPalette::Window));
    QPainter painter(&image);
    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, nullptr);
    return image;
}

} // namespace

class EditPanelStyleTest : public QObject {
    Q_OBJECT
private slots:
    void aPanelIsTheApplicationStylesPanel();
    void anEditLooksAsTheApplicationStylePaintsIt_data();
    void anEditLooksAsTheApplicationStylePaintsIt();
};

void EditPanelStyleTest::aPanelIsTheApplicationStylesPanel()
{
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    EditPanelStyle* style = EditPanelStyle::create(owner.get());
    QVERIFY(style);
    const QStyle& application = *QApplication::style();
    const QStyle::State on = QStyle::State_Enabled | QStyle::State_Active;
    // More looks than the style keeps, each shown twice in turn, at two places.
    const Panel panels[] = {
        { { 300, 22 }, on, false },
        { { 300, 22 }, on | QStyle::State_HasFocus, false },
        { { 300, 22 }, QStyle::State_Active, false },
        { { 300, 22 }, on | QStyle::State_MouseOver, false },
        { { 300, 22 }, on | QStyle::State_ReadOnly, false },
        { { 301, 22 }, on, false },
        { { 300, 40 }, on, false },
        { { 300, 22 }, on, true },
        { { 300, 22 }, on | QStyle::State_HasFocus, true },
        { { 12, 6 }, on | QStyle::State_HasFocus, false },
    };
    for (int round = 0; round < 2; ++round) {
        for (const Panel& panel : panels) {
            const QPoint at = round ? QPoint(5, 3) : QPoint(0, 0);
            const QString what = QStringLiteral("%1x%2, state %3, round %4")
                                     .arg(panel.size.width())
                                     .arg(panel.size.height())
                                     .arg(int(panel.state))
                                     .arg(round);
            QVERIFY2(drawn(*style, panel, at) == drawn(application, panel, at), qPrintable(what));
        }
    }
}

void EditPanelStyleTest::anEditLooksAsTheApplicationStylePaintsIt_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("with the focus") << true << true;
    QTest::newRow("without the focus") << false << true;
    QTest::newRow("disabled") << false << false;
}

void EditPanelStyleTest::anEditLooksAsTheApplicationStylePaintsIt()
{
    QFETCH(bool, focused);
    QFETCH(bool, enabled);
    // A cursor that does not blink, so that the screen and a paint show the same.
    QApplication::setCursorFlashTime(0);
    Editor editor;
    COrvelProjectEditorView* view = editor.newProject();
    QVERIFY(view);
    QLineEdit& field = edit(view, 1);
    QVERIFY(field.style() != QApplication::style());
    typeInto(view, 1, QStringLiteral("|привет|мир"));
    // The focus taken and given back: the panel shown follows its state.
    QTRY_VERIFY(field.hasFocus());
    if (!focused) {
        edit(view, 2).setFocus();
        QTRY_VERIFY(!field.hasFocus());
    }
    field.setEnabled(enabled);
    QCoreApplication::processEvents();

    const QPoint at = field.mapTo(field.window(), QPoint(0, 0));
    const QImage screen = field.screen()
                              ->grabWindow(field.window()->winId(), at.x(), at.y(), field.width(), field.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QImage painted = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(screen == painted);
    field.setStyle(QApplication::style());
    const QImage plain = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(painted == plain);
}

QTEST_MAIN(EditPanelStyleTest)
#include "tst_editpanelstyle.moc"
