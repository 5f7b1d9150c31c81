#pragma once

#include "common/TestSupport.h"
#include "model/AppModel.h"
#include "model/ScriptedDesktop.h"
#include "ui/theme/InterfaceLanguage.h"
#include "ui/window/ContentView.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A real model (scripted desktop, the bundled compressor unless told otherwise) behind a real
// main window shown on the offscreen platform.
class WindowHarness {
public:
    explicit WindowHarness(const QString& compressor = vondle::test::bundled7zz()) {
        // As the program does: Qt's own texts in Chinese.
        vondle::InterfaceLanguage::install(*QCoreApplication::instance());
        desktop = std::make_shared<ScriptedDesktop>();
        recreate(compressor);
    }
    // A fresh model with another compressor, and a fresh window over it.
    void recreate(const QString& compressor) {
        window.reset();
        model.reset();
        model = std::make_unique<vondle::AppModel>(
            compressor, path(QStringLiteral("state/history.json")), desktop);
        window = std::make_unique<vondle::MainWindow>(*model);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the window did not become active");
    }
    // A fresh model and window whose compressor reports 42 % and then waits.
    void recreateWithSlowCompressor(int seconds = 30) {
        recreate(slowCompressor(dir.path(), seconds));
    }
    ~WindowHarness() {
        if (model)
            model->shutdown();
        window.reset();
        model.reset();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString file(const QString& name, const QByteArray& contents = "data") const {
        vondle::test::writeFile(path(name), contents);
        return path(name);
    }
    QString folder(const QString& name) const {
        QDir().mkpath(path(name));
        return path(name);
    }
    // A real ZIP of one small file, made by the bundled compressor.
    QString archive(const QString& name) const {
        const QString source = file(QStringLiteral("src-%1/inside.txt").arg(name), "inside");
        const auto made = vondle::test::runProcess(
            vondle::test::bundled7zz(),
            {QStringLiteral("a"), QStringLiteral("-y"), path(name), source});
        if (made.exitCode != 0)
            qFatal("cannot make %s", qPrintable(name));
        return path(name);
    }
    // A compressor that reports 42 % and then waits before doing the real work, so that a test
    // can look at a running job and cancel it.
    static QString slowCompressor(const QString& folder, int seconds = 30) {
        return vondle::test::writeScript(
            folder + QStringLiteral("/slow-7zz"),
            QStringLiteral("case \"$1\" in a|x) printf ' 42%% 1 + item'; sleep %1 ;; esac\n"
                           "exec '%2' \"$@\"")
                .arg(seconds)
                .arg(vondle::test::bundled7zz()));
    }

    template <class T>
    T* find(const QString& name) const {
        T* found = window->findChild<T*>(name);
        if (!found)
            qWarning("no widget named %s", qPrintable(name));
        return found;
    }

    vondle::ContentView& content() const { return *window->content(); }

    QTemporaryDir dir;
    std::shared_ptr<ScriptedDesktop> desktop;
    std::unique_ptr<vondle::AppModel> model;
    std::unique_ptr<vondle::MainWindow> window;
};
