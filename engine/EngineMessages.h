#pragma once

#include <QString>

// The engine's user-facing sentences that more than one place says, each spelled once.
namespace vondle::EngineMessages {

inline QString targetExists() {
    return QStringLiteral("目标已存在，不会覆盖");
}
inline QString sourcesChanged() {
    return QStringLiteral("压缩期间源文件发生变化，未发布结果");
}
inline QString cannotStartCompressor() {
    return QStringLiteral("无法启动内置压缩器");
}
inline QString tooManyEntries() {
    return QStringLiteral("条目过多");
}
inline QString unpacksTooLarge() {
    return QStringLiteral("压缩包解压后过大");
}
inline QString cannotVerifyUnpacked() {
    return QStringLiteral("无法验证解压内容");
}
inline QString compressorOutputTooLarge() {
    return QStringLiteral("压缩器输出过大");
}
inline QString damagedArchive() {
    return QStringLiteral("压缩包已损坏，或不是支持的格式。");
}
inline QString laterVolume(const QString& archive) {
    return QStringLiteral("这是分卷压缩包的一部分，请选择第一卷：") + archive;
}
// A pipe, socket or device where a file is meant: the compressor would wait on it for ever.
inline QString notRegularFile(const QString& path) {
    return QStringLiteral("这不是普通文件：") + path;
}
inline QString cannotReadSource() {
    return QStringLiteral("无法读取源文件");
}
inline QString sparseFileUnsupported(const QString& path) {
    return QStringLiteral("不支持稀疏文件：") + path;
}
// Only some members chosen from an archive whose members the engine unpacks in its own way.
inline QString partialUnpackUnsupported() {
    return QStringLiteral("这种压缩包暂不支持只解压部分内容");
}

} // namespace vondle::EngineMessages
