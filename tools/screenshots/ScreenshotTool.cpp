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
#include "ui/ErrorAlert.h"
#include "ui/LightAppearance.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>

using namespace vondle;

namespace {

class QuietDesktop final : public DesktopServices {
public:
    std::optional<QStringList> runOpenPanel(const OpenPanel&) override { return std::nullopt; }
    void reveal(const QString&) override {}
    void bringToFront() override {}
};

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

void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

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

class Scene {
public:
    explicit Scene(const QString& output)
        : m_output(output) {}

    QString path(const QString& name) const { return m_work.filePath(name); }

    // A fresh model and window for one state; the previous one is shut down first.
    AppModel& open(const QString& compressor, QSize size) {
        m_window.reset();
        if (m_model)
            m_model->shutdown();
        m_model.reset();
        m_model = std::make_unique<AppModel>(compressor, path(QStringLiteral("state/history.json")),
                                             m_desktop);
        m_window = std::make_unique<MainWindow>(*m_model);
        m_window->resize(size);
        m_window->show();
        settle();
        return *m_model;
    }

    void shoot(const QString& name) {
        settle();
        QImage image = m_window->grab().toImage();
        if (QMessageBox* box = m_window->errorAlert()->box())
            image = withAlert(image, *box);
        const QString file = m_output + QLatin1Char('/') + name + QStringLiteral(".png");
        image.save(file);
        std::printf("%s\n", qPrintable(file));
    }

private:
    // The alert is a window of its own; it is drawn where the desktop shows it, over the
    // middle of the main window's upper half, with the window dimmed behind it.
    static QImage withAlert(const QImage& window, QMessageBox& box) {
        box.adjustSize();
        const QImage alert = box.grab().toImage();
        QImage result = window;
        QPainter painter(&result);
        painter.fillRect(result.rect(), QColor(0, 0, 0, 40));
        const QPoint at((result.width() - alert.width()) / 2, result.height() / 4);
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
};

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
    const QString script = scene.path(QStringLiteral("slow-7zz"));
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\ncase \"$1\" in a|x) printf ' 42%% 1 + item'; sleep 600 ;; esac\nexec '" +
               QFile::encodeName(ResourceFolder::bundledCompressor()) + "' \"$@\"\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return script;
}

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
    waitFor([&] { return five.inputBytes() > 0; });
    scene.shoot(QStringLiteral("compress-five-inputs") + suffix);

    AppModel& extract = scene.open(bundled, size);
    extract.setMode(WorkMode::Extract);
    extract.addFiles({makeArchive(scene, QStringLiteral("设计稿.zip")),
                      makeArchive(scene, QStringLiteral("照片备份.7z")),
                      makeArchive(scene, QStringLiteral("source.tar"))},
                     false);
    waitFor([&] { return extract.inputBytes() > 0; });
    scene.shoot(QStringLiteral("extract-with-inputs") + suffix);

    AppModel& running = scene.open(slowCompressor(scene), size);
    running.addFiles({inputs[0], inputs[1]}, false);
    running.start();
    waitFor([&] { return running.progress().value_or(0) >= 0.42; });
    scene.shoot(QStringLiteral("job-running-42") + suffix);
    running.cancel();
    waitFor([&] { return !running.isBusy(); });

    AppModel& failing = scene.open(bundled, size);
    failing.setMode(WorkMode::Extract);
    failing.addFiles({inputs[3]}, false);
    scene.shoot(QStringLiteral("error-alert") + suffix);

    scene.open(QStringLiteral("/nonexistent/7zz"), size);
    scene.shoot(QStringLiteral("engine-missing") + suffix);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vondle-screenshots OUTPUT-FOLDER\n");
        return 2;
    }
    LightAppearance::apply(application);
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir().mkpath(output);
    Scene scene(output);
    shootSize(scene, QSize(1180, 820), QString());
    shootSize(scene, QSize(1000, 740), QStringLiteral("-compact"));
    return 0;
}
