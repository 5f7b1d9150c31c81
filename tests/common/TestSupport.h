#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Helpers shared by the test programs. Add to them rather than writing a second copy.
namespace vondle::test {

// The verified 7zz that the build lays out in share/vondle.
QString bundled7zz();
// The shared RAR fixtures folder.
QString fixturesDir();
// The folder holding the test programs (and helper programs such as fake compressors).
QString testBinDir();

// Writes a file, creating missing folders; fails the test (QFAIL-style abort) on error.
void writeFile(const QString& path, const QByteArray& contents);
QByteArray readFile(const QString& path);
// Writes an executable shell script (a "#!/bin/sh" line is added) and returns its path.
QString writeScript(const QString& path, const QString& body);

struct ProcessResult {
    int exitCode = -1;
    QByteArray output; // standard output and standard error together
};
// Runs a program to completion (at most `timeoutMs`), with `input` on its standard input.
ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QByteArray& input = {}, const QString& workingDirectory = {},
                         int timeoutMs = 120000);

// Every item below `root`: relative path → "dir" for folders, else the SHA-256 of the contents
// (links are shown as "link:" and their target). Compare two trees with ==.
QMap<QString, QString> treeFingerprint(const QString& root);

// The names directly inside a folder, hidden ones included, sorted.
QStringList folderNames(const QString& folder);

} // namespace vondle::test
