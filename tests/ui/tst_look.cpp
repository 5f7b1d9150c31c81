#include "WindowHarness.h"
#include "common/TestSupport.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/MascotView.h"
#include "ui/controls/OptionToggle.h"
#include "ui/controls/StyledButton.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/LightAppearance.h"
#include "ui/theme/PopupShape.h"
#include "ui/theme/StyleSheets.h"
#include "ui/theme/TextFieldStyle.h"
#include "ui/theme/Theme.h"
#include "ui/theme/VarnholtColor.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace vondle;

namespace {

// The colour most pixels of an image have once fully transparent ones are left out.
QColor centreColour(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// How far apart two colours are, summed over the channels.
int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// How strongly a colour shows on white.
int strength(const QColor& colour) {
    return distance(colour, Qt::white);
}

// The fill a button shows beside its label, halfway down.
QColor fillShown(const QImage& image) {
    return image.pixelColor(8, image.height() / 2);
}

// How far the label's most distinct pixel is from the fill around it.
int labelContrast(const QImage& image) {
    const QColor fill = fillShown(image);
    int most = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
            most = std::max(most, distance(image.pixelColor(x, y), fill));
    return most;
}

QImage rendered(QWidget& widget) {
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A button style of the window by name, or one in colours the window never uses, to show that
// what a button draws comes from its style.
ButtonStyle buttonStyleNamed(const QString& name) {
    if (name == QStringLiteral("primary"))
        return ButtonStyle::primary();
    if (name == QStringLiteral("secondary"))
        return ButtonStyle::secondary();
    const QColor teal(0, 128, 128);
    ButtonStyle style;
    style.resting = {Qt::white, teal, 1.0, 10};
    style.pressed = {Qt::white, teal.darker(150), 1.0, 10};
    style.disabled = {Qt::white, teal, 0.6, 10};
    return style;
}

// The open tooltip window, if any.
QWidget* shownTip() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

class TestLook final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { LightAppearance::apply(*qApp); }

    // What each state of a button shows on a white backdrop: the style's colour at rest, a
    // visibly different fill while pressed, a fainter one while disabled, a label that stands
    // out in every state and rounded corners throughout.
    void buttonsDrawTheirStates_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QColor>("resting");
        QTest::newRow("primary") << QStringLiteral("primary") << VarnholtColor::orange();
        QTest::newRow("secondary") << QStringLiteral("secondary") << VarnholtColor::cream();
        QTest::newRow("other colours") << QStringLiteral("other") << QColor(0, 128, 128);
    }
    void buttonsDrawTheirStates() {
        QFETCH(QString, style);
        QFETCH(QColor, resting);
        const auto draw = [style](bool enabled, bool pressed) {
            StyledButton button(buttonStyleNamed(style));
            button.setText(QStringLiteral("开始"));
            button.resize(120, 44);
            button.setEnabled(enabled);
            button.setDown(pressed);
            return rendered(button);
        };
        const QImage rest = draw(true, false);
        const QImage down = draw(true, true);
        const QImage disabled = draw(false, false);

        QVERIFY2(near(fillShown(rest), resting), qPrintable(fillShown(rest).name()));
        QVERIFY2(distance(fillShown(down), fillShown(rest)) > 15,
                 qPrintable(fillShown(down).name()));
        QVERIFY2(strength(fillShown(disabled)) < strength(fillShown(rest)),
                 qPrintable(fillShown(disabled).name()));
        const QList<std::pair<const char*, const QImage*>> states = {
            {"resting", &rest}, {"pressed", &down}, {"disabled", &disabled}};
        for (const auto& [state, image] : states) {
            QVERIFY2(labelContrast(*image) > 60, state);
            // The corners show the backdrop; the middles of the edges show the button.
            const int right = image->width() - 1;
            const int bottom = image->height() - 1;
            for (const QPoint corner : {QPoint(1, 1), QPoint(right - 1, 1), QPoint(1, bottom - 1),
                                        QPoint(right - 1, bottom - 1)})
                QVERIFY2(near(image->pixelColor(corner), Qt::white), state);
            for (const QPoint edge : {QPoint(right / 2, 1), QPoint(right / 2, bottom - 1),
                                      QPoint(1, bottom / 2), QPoint(right - 1, bottom / 2)})
                QVERIFY2(!near(image->pixelColor(edge), Qt::white), state);
        }
    }

    // Every icon the views name exists in the bundled set, and draws in the colour asked for.
    void everyIconIsBundledAndTinted() {
        const QStringList names = IconLibrary::names();
        QVERIFY(names.size() >= 19);
        for (const QString& name : names) {
            QVERIFY2(QFile::exists(IconLibrary::fileFor(name)), qPrintable(name));
            const QImage image = IconLibrary::pixmap(name, VarnholtColor::orange(), 32).toImage();
            bool tinted = false;
            for (int y = 0; y < image.height() && !tinted; ++y)
                for (int x = 0; x < image.width() && !tinted; ++x)
                    tinted = image.pixelColor(x, y).alpha() == 255 &&
                             near(image.pixelColor(x, y), VarnholtColor::orange());
            QVERIFY2(tinted, qPrintable(name));
        }
    }

    // A name without a picture draws a plain dot, without a warning.
    void unknownIconDrawsTheFallback() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        const QImage image =
            IconLibrary::pixmap(QStringLiteral("no.such.symbol"), VarnholtColor::muted(), 24)
                .toImage();
        QVERIFY(near(centreColour(image), VarnholtColor::muted()));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    // The mascot is multiplied onto its backdrop; without the picture, the orange folder shows.
    void mascotDrawsPictureOrFallback() {
        QVERIFY(!MascotView::picture().isNull());
        MascotView withPicture(VarnholtColor::sidebar());
        withPicture.resize(190, 160);
        QVERIFY(withPicture.drawsPicture());
        const QImage drawn = rendered(withPicture);
        // Multiplying keeps the backdrop where the picture is white.
        QVERIFY(near(drawn.pixelColor(2, 2), VarnholtColor::sidebar()));

        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        MascotView missing(VarnholtColor::sidebar(), QImage());
        missing.resize(190, 160);
        QVERIFY(!missing.drawsPicture());
        const QImage fallback = rendered(missing);
        QVERIFY(near(fallback.pixelColor(2, 2), VarnholtColor::sidebar()));
        // The folder's middle is an orange of the folder's hue, clearly off the backdrop.
        const QColor middle = centreColour(fallback);
        QVERIFY2(std::abs(middle.hsvHue() - VarnholtColor::orange().hsvHue()) <= 10,
                 qPrintable(middle.name()));
        QVERIFY2(distance(middle, VarnholtColor::orange()) <
                     distance(VarnholtColor::sidebar(), VarnholtColor::orange()) / 2,
                 qPrintable(middle.name()));
    }

    // The volume menu shows that it opens a list as the location button does: the same
    // chevron, drawn the same way at its trailing edge, on the same cream.
    void volumeMenuHasTheLocationChevron() {
        WindowHarness harness;
        harness.find<OptionToggle>(QStringLiteral("volumeToggle"))->toggle()->click();
        auto* menu = harness.find<QWidget>(QStringLiteral("volumeMenu"));
        auto* location = harness.find<QWidget>(QStringLiteral("locationButton"));
        QTRY_VERIFY(menu->isVisible());
        const auto chevron = [](QWidget& widget) {
            const int size = IconLibrary::sizeForText(12);
            const QImage drawn = rendered(widget);
            return drawn.copy(widget.width() - 12 - size, (widget.height() - size) / 2, size, size);
        };
        const QImage shown = chevron(*menu);
        QCOMPARE(shown, chevron(*location));
        QVERIFY(near(shown.pixelColor(0, 0), VarnholtColor::cream()));
        QVERIFY(near(rendered(*menu).pixelColor(menu->width() / 2, 2), VarnholtColor::cream()));
    }

    // The room a style asks for around the label and its least height reach the button's size;
    // a trailing hint takes its own font and spacing.
    void buttonsTakeTheirSizeFromTheStyle() {
        const auto hint = [](const ButtonStyle& style, const QString& trailing = QString()) {
            StyledButton button(style);
            button.setText(QStringLiteral("开始"));
            button.setTrailingText(trailing);
            return button.sizeHint();
        };
        ButtonStyle plain = ButtonStyle::primary();
        ButtonStyle padded = plain;
        padded.padding = 30;
        padded.minimumHeight = 70;
        QCOMPARE(hint(padded).width(), hint(plain).width() + 60);
        QCOMPARE(hint(padded).height(), 70);
        QVERIFY(hint(plain).height() < 70);

        ButtonStyle spaced = plain;
        spaced.trailingSpacing = 40;
        const QString shortcut = QStringLiteral("Ctrl+O");
        QCOMPARE(hint(spaced, shortcut).width() - hint(plain, shortcut).width(), 40);
        ButtonStyle larger = plain;
        larger.trailingFont = Theme::font(Theme::TextRole::Title);
        QVERIFY(hint(larger, shortcut).width() > hint(plain, shortcut).width());
    }

    // A check box and a switch fill themselves in their style's colours: the "on" colour while
    // checked and the "off" one while not, whatever colours the style names.
    void checksAndSwitchesDrawTheirStyle_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QColor>("on");
        QTest::addColumn<QColor>("off");
        const QColor teal(0, 128, 128);
        const QColor sand(230, 220, 170);
        QTest::newRow("check box") << QStringLiteral("check") << QColor() << QColor();
        QTest::newRow("check box, other colours") << QStringLiteral("check") << teal << sand;
        QTest::newRow("switch") << QStringLiteral("switch") << QColor() << QColor();
        QTest::newRow("switch, other colours") << QStringLiteral("switch") << teal << sand;
    }
    void checksAndSwitchesDrawTheirStyle() {
        QFETCH(QString, control);
        QFETCH(QColor, on);
        QFETCH(QColor, off);
        CheckBoxStyle checkStyle;
        ToggleStyle switchStyle;
        if (on.isValid()) {
            checkStyle.onFill = switchStyle.onTrack = on;
            checkStyle.offFill = switchStyle.offTrack = off;
        }
        const QColor expectedOn =
            control == QStringLiteral("check") ? checkStyle.onFill : switchStyle.onTrack;
        const QColor expectedOff =
            control == QStringLiteral("check") ? checkStyle.offFill : switchStyle.offTrack;
        for (const bool checked : {true, false}) {
            std::unique_ptr<QAbstractButton> button;
            QPoint probe;
            if (control == QStringLiteral("check")) {
                button = std::make_unique<CheckBox>(QStringLiteral("选项"), checkStyle);
                button->resize(button->sizeHint());
                // Inside the box, above the check.
                probe =
                    QPoint(checkStyle.boxSize / 2, (button->height() - checkStyle.boxSize) / 2 + 3);
            } else {
                button = std::make_unique<ToggleSwitch>(switchStyle);
                // On the track, on the side away from the knob.
                probe = QPoint(checked ? 4 : button->width() - 5, button->height() / 2);
            }
            button->setChecked(checked);
            const QColor expected = checked ? expectedOn : expectedOff;
            // The backdrop is white: a translucent colour shows composed over it.
            const qreal alpha = expected.alphaF();
            const QColor overWhite = QColor::fromRgbF(expected.redF() * alpha + (1 - alpha),
                                                      expected.greenF() * alpha + (1 - alpha),
                                                      expected.blueF() * alpha + (1 - alpha));
            const QColor shown = rendered(*button).pixelColor(probe);
            QVERIFY2(near(shown, overWhite, 4),
                     qPrintable(QStringLiteral("%1 checked=%2: %3 instead of %4")
                                    .arg(control)
                                    .arg(checked)
                                    .arg(shown.name(), overWhite.name())));
        }
    }

    // A line edit under the sheet built from a text field style shows the style: a framed field
    // its fill inside and its border at the edge, a boxed one no fill of its own.
    void textFieldsDrawTheirStyle_data() {
        QTest::addColumn<bool>("framed");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("border");
        QTest::newRow("framed, the window's colours")
            << true << TextFieldStyle().fill << TextFieldStyle().border;
        QTest::newRow("framed, other colours")
            << true << QColor(250, 240, 120) << QColor(0, 0, 200);
        QTest::newRow("boxed") << false << QColor(250, 240, 120) << QColor(0, 0, 200);
    }
    void textFieldsDrawTheirStyle() {
        QFETCH(bool, framed);
        QFETCH(QColor, fill);
        QFETCH(QColor, border);
        TextFieldStyle style =
            framed ? TextFieldStyle::framedField() : TextFieldStyle::boxedField();
        style.fill = fill;
        style.border = border;
        QWidget backdrop;
        backdrop.resize(200, 40);
        QPalette palette = backdrop.palette();
        palette.setColor(QPalette::Window, Qt::white);
        backdrop.setPalette(palette);
        backdrop.setAutoFillBackground(true);
        auto* edit = new QLineEdit(&backdrop);
        edit->setFrame(framed);
        edit->setStyleSheet(StyleSheets::textField(style));
        edit->setGeometry(0, 0, 200, 40);
        const QImage image = rendered(backdrop);
        const QColor inside = image.pixelColor(100, 8);
        const QColor edge = image.pixelColor(100, 0);
        if (!framed) {
            QVERIFY2(near(inside, Qt::white) && near(edge, Qt::white), qPrintable(inside.name()));
            return;
        }
        QVERIFY2(near(inside, fill), qPrintable(inside.name()));
        QVERIFY2(near(edge, border, 8), qPrintable(edge.name()));
    }

    // The secondary style's least height holds for every secondary button of the window.
    void softButtonsAreAtLeast40High() {
        WindowHarness harness;
        harness.model->addFiles({harness.file(QStringLiteral("a.txt"))}, false);
        int checked = 0;
        for (StyledButton* button : harness.window->findChildren<StyledButton*>()) {
            const bool secondary =
                button->buttonStyle().resting == ButtonStyle::secondary().resting;
            if (!secondary || !button->isVisible())
                continue;
            ++checked;
            QVERIFY2(button->height() >= 40, qPrintable(button->objectName()));
        }
        QVERIFY(checked > 0);
    }

    // Menus, the volume menu's list and tooltips are white rounded panels with a border in the
    // line colour, their windows cut to the rounded outline (no square corners, no black frame).
    void popupsAreDrawnInThePalette_data() {
        QTest::addColumn<QString>("popup");
        QTest::newRow("menu") << QStringLiteral("menu");
        QTest::newRow("volume menu list") << QStringLiteral("volume");
        QTest::newRow("tooltip") << QStringLiteral("tooltip");
    }
    void popupsAreDrawnInThePalette() {
        QFETCH(QString, popup);
        WindowHarness harness;
        QWidget* shown = nullptr;
        QMenu menu;
        if (popup == QStringLiteral("menu")) {
            menu.addAction(QStringLiteral("添加文件…"));
            menu.addAction(QStringLiteral("选择保存位置…"));
            menu.popup(harness.window->mapToGlobal(QPoint(300, 200)));
            shown = &menu;
        } else if (popup == QStringLiteral("volume")) {
            harness.find<OptionToggle>(QStringLiteral("volumeToggle"))->toggle()->click();
            auto* volume = harness.find<QComboBox>(QStringLiteral("volumeMenu"));
            volume->showPopup();
            shown = volume->view()->window();
        } else {
            auto* clear = harness.find<QWidget>(QStringLiteral("clearHistoryButton"));
            QToolTip::showText(clear->mapToGlobal(QPoint(4, 4)), clear->toolTip(), clear);
            QTRY_VERIFY(shownTip());
            shown = shownTip();
        }
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(PopupShape::isPopup(*shown));
        const QRegion shape = shown->mask();
        QVERIFY(!shape.isEmpty());
        QVERIFY(!shape.contains(QPoint(0, 0)));
        QVERIFY(!shape.contains(QPoint(shown->width() - 1, shown->height() - 1)));
        QVERIFY(shape.contains(shown->rect().center()));
        QVERIFY(shape.contains(QPoint(shown->width() / 2, 0)));

        const QImage drawn = shown->grab().toImage();
        QVERIFY2(near(drawn.pixelColor(shown->width() / 2, 0), VarnholtColor::line(), 8),
                 qPrintable(drawn.pixelColor(shown->width() / 2, 0).name()));
        QVERIFY2(near(drawn.pixelColor(shown->width() - 3, shown->height() / 2), Qt::white),
                 qPrintable(drawn.pixelColor(shown->width() - 3, shown->height() / 2).name()));
        shown->hide();
    }
};

QTEST_MAIN(TestLook)
#include "tst_look.moc"
