#pragma once

#include "model/DesktopServices.h"

#include <QList>

// Desktop services whose panels answer from a script and which remember what was asked.
class ScriptedDesktop final : public vondle::DesktopServices {
public:
    QList<std::optional<QStringList>> answers;
    QList<OpenPanel> panels;
    QStringList revealed;
    QStringList opened;
    int broughtToFront = 0;

    std::optional<QStringList> runOpenPanel(const OpenPanel& panel) override {
        panels << panel;
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
    void reveal(const QString& path) override { revealed << path; }
    // Whether the desktop has an application for what it is asked to open.
    bool canOpen = true;

    bool open(const QString& path) override {
        opened << path;
        return canOpen;
    }
    void bringToFront() override { ++broughtToFront; }
};
