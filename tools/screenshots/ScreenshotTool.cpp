// Renders the main window in the states a reviewer wants to see, at the default size and at a
// compact size, into PNG files:
//
//   vondle-screenshots OUTPUT-FOLDER
//
// Every state is reached through the real model (real files, real jobs with the bundled
// compressor or a slowed-down copy of it), never by setting fields behind its back.

#include "engine/ResourceFolder.h"
#include "model/AppModel.h"
#include "model/DesktopServices.h"
#include "ui/controls/DisclosureGroup.h"
#include "ui/controls/OptionToggle.h"
#include "ui/controls/PaintedButton.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/dialogs/ErrorAlert.h"
#include "ui/theme/InterfaceLanguage.h"
#include "ui/theme/LightAppearance.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>

using namespace vondle;

namespace {

// A desktop that does nothing: the open panel always comes back cancelled, open reports failure,
// and reveal and bringToFront do nothing. Shooting states therefore never opens panels, files or
// other applications.
class QuietDesktop final : public DesktopServices {
public:
    std::optional<QStringList> runOpenPanel(const OpenPanel&) override { return std::nullopt; }
    void reveal(const QString&) override {}
    bool open(const QString&) override { return false; }
    void bringToFront() override {}
};

// Pumps events in slices of at most 20 ms, with a 10 ms sleep between slices, until the condition
// holds or the deadline passes. It returns false on timeout. The callers here ignore that and
// shoot whatever state has been reached.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Processes events for 150 ms with nothing to wait on, so pending layouts, timers and repaints
// land before the next step.
void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Creates the parent folders, then writes size bytes of 'x' in 64 KiB chunks and cuts the last
// chunk short. For example, 150000 bytes is two chunks of 65536 and one of 18928. A file that
// cannot be opened is left unwritten.
void writeFile(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray chunk(64 * 1024, 'x');
    for (qint64 written = 0; written < size; written += chunk.size())
        file.write(
            chunk.left(static_cast<qsizetype>(std::min<qint64>(chunk.size(), size - written))));
}

// Holds the output folder, a temporary work folder for inputs and histories, one desktop stub
// shared by every model, and the current model and window. open must run before window,
// scrollToEnd or shoot, because those three dereference the current window.
class Scene {
public:
    explicit Scene(const QString& output)
        : m_output(output) {}

    // Resolves a name inside the temporary folder, which QTemporaryDir removes when the Scene is
    // destroyed.
    QString path(const QString& name) const { return m_work.filePath(name); }

    // A fresh model and window for one state; the previous one is shut down first. Each state
    // has a history of its own unless it names one to share.
    AppModel& open(const QString& compressor, QSize size, QString history = {}) {
        // The window is destroyed first because it was built on a reference to the model. The
        // model is shut down before it is freed.
        m_window.reset();
        if (m_model)
            m_model->shutdown();
        m_model.reset();
        // Unnamed states get state-1, state-2 and so on, so each opens its history file in a
        // folder that no earlier state used.
        if (history.isEmpty())
            history = QStringLiteral("state-%1").arg(++m_states);
        m_model = std::make_unique<AppModel>(
            compressor, path(history + QStringLiteral("/history.json")), m_desktop);
        m_window = std::make_unique<MainWindow>(*m_model);
        m_window->resizeContent(size);
        m_window->show();
        settle();
        return *m_model;
    }

    MainWindow& window() const { return *m_window; }

    // Scrolls the work area down to its end, where the results are.
    void scrollToEnd() {
        // Settling first lets the scroll range reflect the final layout before its maximum is
        // read.
        settle();
        QScrollBar* bar =
            m_window->findChild<QScrollArea*>(QStringLiteral("workScroll"))->verticalScrollBar();
        bar->setValue(bar->maximum());
    }

    // A grab of the main window does not include separate top-level windows. The error alert and
    // any other visible dialog are therefore painted over the image before it is saved, and each
    // saved path is printed on standard output.
    void shoot(const QString& name) {
        settle();
        QImage image = m_window->grab().toImage();
        if (QMessageBox* box = m_window->errorAlert()->box())
            image = withAlert(image, *box);
        // The alert box is skipped here because it was already painted just above.
        for (QDialog* dialog : m_window->findChildren<QDialog*>()) {
            if (dialog->isWindow() && dialog->isVisible() &&
                dialog != m_window->errorAlert()->box())
                image = withSheet(image, *dialog);
        }
        const QString file = m_output + QLatin1Char('/') + name + QStringLiteral(".png");
        image.save(file);
        std::printf("%s\n", qPrintable(file));
    }

private:
    // The alert is a window of its own; it is drawn where the desktop shows it, over the
    // middle of the main window's upper half, with the window dimmed behind it.
    static QImage withAlert(const QImage& window, QMessageBox& box) {
        // adjustSize lays the box out at its size hint before it is grabbed.
        box.adjustSize();
        return overlaid(window, box.grab().toImage(), window.height() / 4);
    }
    // A dialog over the window opens centred on it.
    static QImage withSheet(const QImage& window, QDialog& dialog) {
        const QImage sheet = dialog.grab().toImage();
        return overlaid(window, sheet, (window.height() - sheet.height()) / 2);
    }
    // Dims the whole window with black at alpha 40. It then draws eight rounded rectangles at
    // alpha 6 each; each is i pixels wider on every side and shifted 4 pixels down. The overlaps
    // stack, so the shadow is darkest next to the alert: for i of 8 it reaches 8 pixels out at the
    // sides, 4 above and 12 below. The alert goes on top, centred horizontally at top.
    static QImage overlaid(const QImage& window, const QImage& alert, int top) {
        QImage result = window;
        QPainter painter(&result);
        painter.fillRect(result.rect(), QColor(0, 0, 0, 40));
        const QPoint at((result.width() - alert.width()) / 2, top);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 8; i > 0; --i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 6));
            painter.drawRoundedRect(QRect(at, alert.size()).adjusted(-i, -i + 4, i, i + 4), 10, 10);
        }
        painter.drawImage(at, alert);
        return result;
    }

    QString m_output;
    QTemporaryDir m_work;
    std::shared_ptr<QuietDesktop> m_desktop = std::make_shared<QuietDesktop>();
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> m_window;
    int m_states = 0;
};

// Writes a 40000-byte text file into a source folder named after the archive. It runs the bundled
// compressor's a command on that file with output and progress turned off, and returns the archive
// path whether or not the command succeeded.
QString makeArchive(const Scene& scene, const QString& name) {
    const QString source = scene.path(QStringLiteral("src/") + name + QStringLiteral("/说明.txt"));
    writeFile(source, 40000);
    QProcess::execute(ResourceFolder::bundledCompressor(),
                      {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-bso0"),
                       QStringLiteral("-bsp0"), scene.path(name), source});
    return scene.path(name);
}

// The bundled compressor, slowed: it reports 42 % and waits before it works.
QString slowCompressor(const Scene& scene) {
    // The script looks at its first argument: for a or x it prints a line reporting 42 % and then
    // sleeps 600 seconds. Every call then runs the bundled compressor with the same arguments, so
    // a cancel during the sleep ends the job before any real work.
    const QString script = scene.path(QStringLiteral("slow-7zz"));
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\ncase \"$1\" in a|x) printf ' 42%% 1 + item'; sleep 600 ;; esac\nexec '" +
               QFile::encodeName(ResourceFolder::bundledCompressor()) + "' \"$@\"\n");
    file.close();
    // The owner execute bit lets the model run the script directly as its compressor.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return script;
}

// Shoots each state in a fixed order at one content size, appending suffix to every file name.
// Each scene.open replaces the previous model and window, so a reference such as five or running
// is only valid until the next open.
void shootSize(Scene& scene, QSize size, const QString& suffix) {
    const QString bundled = ResourceFolder::bundledCompressor();

    scene.open(bundled, size);
    scene.shoot(QStringLiteral("compress-empty") + suffix);

    AppModel& five = scene.open(bundled, size);
    const QStringList inputs = {
        scene.path(QStringLiteral("项目资料")), scene.path(QStringLiteral("2026 年度报告.pdf")),
        scene.path(QStringLiteral("照片")), scene.path(QStringLiteral("预算表.xlsx")),
        scene.path(QStringLiteral("会议纪要.docx"))};
    writeFile(inputs[0] + QStringLiteral("/草图.png"), 3'400'000);
    writeFile(inputs[1], 2'150'000);
    writeFile(inputs[2] + QStringLiteral("/海边.jpg"), 5'800'000);
    writeFile(inputs[3], 86'000);
    writeFile(inputs[4], 41'000);
    five.addFiles(inputs, false);
    // The shot waits until the selection reports more than zero input bytes, so the list shows its
    // sizes.
    waitFor([&] { return five.selection().inputBytes() > 0; });
    scene.shoot(QStringLiteral("compress-five-inputs") + suffix);

    AppModel& extract = scene.open(bundled, size);
    extract.setMode(WorkMode::Extract);
    extract.addFiles({makeArchive(scene, QStringLiteral("设计稿.zip")),
                      makeArchive(scene, QStringLiteral("照片备份.7z")),
                      makeArchive(scene, QStringLiteral("source.tar"))},
                     false);
    waitFor([&] { return extract.selection().inputBytes() > 0; });
    scene.shoot(QStringLiteral("extract-with-inputs") + suffix);

    AppModel& running = scene.open(slowCompressor(scene), size);
    running.addFiles({inputs[0], inputs[1]}, false);
    running.start();
    // Progress stops at the 0.42 the slowed compressor reports, and an absent progress counts as
    // 0.
    waitFor([&] { return running.job().progress().value_or(0) >= 0.42; });
    scene.shoot(QStringLiteral("job-running-42") + suffix);
    // Cancelling and waiting for the job to stop comes before the next open replaces this model.
    running.cancel();
    waitFor([&] { return !running.job().isBusy(); });

    AppModel& failing = scene.open(bundled, size);
    failing.setMode(WorkMode::Extract);
    // A plain file holding only 'x' bytes, added in extract mode, leaves the error alert open for
    // the shot.
    failing.addFiles({inputs[3]}, false);
    scene.shoot(QStringLiteral("error-alert") + suffix);

    scene.open(QStringLiteral("/nonexistent/7zz"), size);
    scene.shoot(QStringLiteral("engine-missing") + suffix);

    AppModel& configured = scene.open(bundled, size);
    configured.addFiles({inputs[0], inputs[1]}, false);
    // Turning the password switch on first shows its field; the password is then set on the model
    // directly.
    scene.window().findChild<OptionToggle*>(QStringLiteral("passwordToggle"))->toggle()->click();
    configured.settings().setPassword(QStringLiteral("vondle-2026"));
    scene.window().findChild<OptionToggle*>(QStringLiteral("volumeToggle"))->toggle()->click();
    scene.window().findChild<DisclosureGroup*>(QStringLiteral("advancedGroup"))->header()->click();
    waitFor([&] { return configured.selection().inputBytes() > 0; });
    scene.shoot(QStringLiteral("compress-settings") + suffix);

    AppModel& failures = scene.open(bundled, size);
    failures.setMode(WorkMode::Extract);
    const QString damagedA = scene.path(QStringLiteral("损坏的备份.zip"));
    const QString damagedB = scene.path(QStringLiteral("旧相册.7z"));
    // Files of filler bytes under archive names, listed beside one archive the compressor really
    // built, so the extract run ends with failed results.
    writeFile(damagedA, 3000);
    writeFile(damagedB, 5000);
    failures.addFiles({makeArchive(scene, QStringLiteral("设计稿.zip")), damagedA, damagedB},
                      false);
    failures.start();
    waitFor([&] { return !failures.job().isBusy(); });
    scene.scrollToEnd();
    scene.shoot(QStringLiteral("results-failed") + suffix);

    AppModel& empty = scene.open(bundled, size);
    empty.setMode(WorkMode::History);
    scene.shoot(QStringLiteral("history-empty") + suffix);

    // All four runs below share one named history, so the history view lists every entry. The
    // suffix gives the compact pass a history of its own.
    const QString shared = QStringLiteral("history-") + suffix;
    AppModel& working = scene.open(bundled, size, shared);
    // Each run clears the inputs, sets the mode and format, adds the items, starts the job and
    // waits for it to end, so runs never overlap.
    const auto run = [&](const QStringList& items, WorkMode mode, ArchiveFormat format) {
        working.clearFiles();
        working.setMode(mode);
        working.settings().setFormat(format);
        working.addFiles(items, false);
        working.start();
        waitFor([&] { return !working.job().isBusy(); });
    };
    run({inputs[2]}, WorkMode::Compress, ArchiveFormat::Zip);
    run({inputs[3], inputs[4]}, WorkMode::Compress, ArchiveFormat::SevenZip);
    // This extracts the archive that makeArchive rebuilt in the failures state above.
    run({scene.path(QStringLiteral("设计稿.zip"))}, WorkMode::Extract, ArchiveFormat::Zip);
    run({inputs[0]}, WorkMode::Compress, ArchiveFormat::TarGzip);
    working.setMode(WorkMode::History);
    scene.shoot(QStringLiteral("history-entries") + suffix);

    AppModel& previewing = scene.open(bundled, size);
    previewing.setMode(WorkMode::Extract);
    // A small tree with nested folders and a long file name, packed into one archive for the
    // preview shot.
    const QString project = scene.path(QStringLiteral("项目"));
    writeFile(project + QStringLiteral("/说明.txt"), 1200);
    writeFile(project + QStringLiteral("/设计/首页.png"), 840'000);
    writeFile(project + QStringLiteral("/设计/详情页.png"), 1'260'000);
    writeFile(project + QStringLiteral("/数据/2026 年销售额汇总（含各地区明细）.xlsx"), 96'000);
    const QString bundle = scene.path(QStringLiteral("项目资料包.zip"));
    QProcess::execute(ResourceFolder::bundledCompressor(),
                      {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-bso0"),
                       QStringLiteral("-bsp0"), bundle, project});
    previewing.addFiles({bundle}, false);
    waitFor([&] { return previewing.selection().inputBytes() > 0; });
    // The shot waits until the preview reports that it is showing.
    previewing.previewArchive();
    waitFor([&] { return previewing.preview().isShowing(); });
    scene.shoot(QStringLiteral("preview") + suffix);

    // An archive whose names are encrypted, after a refused password.
    AppModel& locked = scene.open(bundled, size);
    locked.setMode(WorkMode::Extract);
    const QString secret = scene.path(QStringLiteral("工资表.7z"));
    // The archive is built with password screenshot, and the model is given a different one. The
    // wait ends once the preview reports the password as wrong.
    QProcess::execute(ResourceFolder::bundledCompressor(),
                      {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-bso0"),
                       QStringLiteral("-bsp0"), QStringLiteral("-mhe=on"),
                       QStringLiteral("-pscreenshot"), secret, project});
    locked.addFiles({secret}, false);
    locked.settings().setPassword(QStringLiteral("wrong"));
    locked.previewArchive();
    waitFor([&] { return locked.preview().passwordAsk() == PreviewState::PasswordAsk::Wrong; });
    scene.shoot(QStringLiteral("password") + suffix);
}

} // namespace

// Takes the output folder as its only argument and exits with 2 without it. The folder is made
// absolute and created. Every state is then shot at 1180 × 820 with no suffix and at 1000 × 740
// with the -compact suffix.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vondle-screenshots OUTPUT-FOLDER\n");
        return 2;
    }
    // Language and appearance are applied before any window exists, so every shot is taken with
    // them.
    InterfaceLanguage::install(application);
    LightAppearance::apply(application);
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir().mkpath(output);
    Scene scene(output);
    shootSize(scene, QSize(1180, 820), QString());
    shootSize(scene, QSize(1000, 740), QStringLiteral("-compact"));
    return 0;
}
