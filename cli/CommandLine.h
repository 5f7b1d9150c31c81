#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vondle {

// The arguments of one vondle-cli command, read in order. Options start with "--" and come
// before a lone "--"; everything after it is a name, "--help" included. "--help" among the
// options asks for the command's help wherever it stands; as an option's value it is a value.
class CommandLine {
public:
    enum class Kind { Name, Option, Help };
    struct Argument {
        Kind kind = Kind::Name;
        QString text;
    };

    // What reading a command's arguments came to: a request to carry out, the command's help,
    // or a usage problem to report.
    struct Outcome {
        enum class Result { Request, Help, Problem };
        Result result = Result::Request;
        QString problem;

        static Outcome request() { return {}; }
        static Outcome help() { return {Result::Help, {}}; }
        static Outcome refusal(const QString& problem) { return {Result::Problem, problem}; }
        bool isRequest() const { return result == Result::Request; }
    };

    explicit CommandLine(QStringList arguments);

    bool atEnd();
    // The next argument; the "--" that ends the options is taken here, never returned.
    Argument next();
    // The value that follows the option just read, whatever it looks like; nothing at the end.
    std::optional<QString> value();

    // A path as given on the command line, made absolute against the working folder and cleaned.
    static QString absolutePath(const QString& path);

private:
    QStringList m_rest;
    bool m_onlyNames = false;
};

} // namespace vondle
