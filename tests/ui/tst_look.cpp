#include "WindowHarness.h"
#include "common/TestSupport.h"
#include "ui/IconLibrary.h"
#include "ui/LightAppearance.h"
#include "ui/MascotView.h"
#include "ui/OptionToggle.h"
#include "ui/OrangeButtonStyle.h"
#include "ui/PopupShape.h"
#include "ui/SoftButtonStyle.h"
#include "ui/StyledButton.h"
#include "ui/ToggleSwitch.h"
#include "ui/VarnholtColor.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolTip>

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

QImage rendered(QWidget& widget) {
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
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

    // A button draws the look of its state: the style's table reached through the real button.
    void buttonsDrawTheirStates_data() {
        QTest::addColumn<StyledButton::Kind>("kind");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<qreal>("opacity");
        const auto orange = VarnholtColor::orange();
        const auto ink = VarnholtColor::ink();
        QTest::newRow("orange enabled")
            << StyledButton::Kind::Orange << true << false << QColor(Qt::white) << orange << 1.0;
        QTest::newRow("orange pressed")
            << StyledButton::Kind::Orange << true << true << QColor(Qt::white)
            << VarnholtColor::withOpacity(orange, 0.78) << 1.0;
        QTest::newRow("orange disabled")
            << StyledButton::Kind::Orange << false << false << VarnholtColor::withOpacity(ink, 0.4)
            << VarnholtColor::withOpacity(orange, 0.22) << 1.0;
        QTest::newRow("soft enabled")
            << StyledButton::Kind::Soft << true << false << ink << VarnholtColor::cream() << 1.0;
        QTest::newRow("soft pressed")
            << StyledButton::Kind::Soft << true << true << ink << VarnholtColor::line() << 1.0;
        QTest::newRow("soft disabled")
            << StyledButton::Kind::Soft << false << false << ink << VarnholtColor::cream() << 0.42;
    }
    void buttonsDrawTheirStates() {
        QFETCH(StyledButton::Kind, kind);
        QFETCH(bool, enabled);
        QFETCH(bool, pressed);
        QFETCH(QColor, text);
        QFETCH(QColor, fill);
        QFETCH(qreal, opacity);
        StyledButton button(kind);
        button.setText(QStringLiteral("开始"));
        button.resize(120, 44);
        button.setEnabled(enabled);
        button.setDown(pressed);
        const ButtonLook look = button.look();
        QCOMPARE(look.text, text);
        QCOMPARE(look.fill, fill);
        QCOMPARE(look.opacity, opacity);
        QCOMPARE(look.radius, kind == StyledButton::Kind::Orange ? 18.0 : 16.0);

        // What reaches the screen: the fill, over white, at the button's opacity.
        QImage image = rendered(button);
        QColor expected = fill;
        expected.setAlphaF(static_cast<float>(fill.alphaF() * opacity));
        QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::white);
        QPainter(&reference).fillRect(0, 0, 1, 1, expected);
        QVERIFY2(near(image.pixelColor(8, 22), reference.pixelColor(0, 0)),
                 qPrintable(image.pixelColor(8, 22).name()));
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
        // The folder's middle: orange at 0.65 over the backdrop.
        QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
        reference.fill(VarnholtColor::sidebar());
        QPainter(&reference)
            .fillRect(0, 0, 1, 1, VarnholtColor::withOpacity(VarnholtColor::orange(), 0.65));
        QVERIFY2(near(centreColour(fallback), reference.pixelColor(0, 0), 6),
                 qPrintable(centreColour(fallback).name()));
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

    // The secondary style's least height holds for every secondary button of the window.
    void softButtonsAreAtLeast40High() {
        WindowHarness harness;
        harness.model->addFiles({harness.file(QStringLiteral("a.txt"))}, false);
        int checked = 0;
        for (StyledButton* button : harness.window->findChildren<StyledButton*>()) {
            if (button->kind() != StyledButton::Kind::Soft || !button->isVisible())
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
