#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vondle {

// The one error type of the engine. Its description is the Chinese sentence shown to the user.
class EngineError : public std::exception {
public:
    enum class Kind {
        InvalidInput,  // a refusal of what the user or an archive supplied
        Failed,        // the work itself failed
        CommandFailed, // the compressor ended with a non-zero status; payload already made safe
        Cancelled,     // the engine itself detected a cancellation
    };
    // Why the compressor would not read an encrypted archive, where that was the reason.
    enum class PasswordProblem { None, Missing, Wrong };

    static EngineError invalidInput(QString message) {
        return {Kind::InvalidInput, std::move(message)};
    }
    static EngineError failed(QString message) { return {Kind::Failed, std::move(message)}; }
    // A failure of the compressor that was not recognised: its own text, made safe, follows
    // "压缩器失败：".
    static EngineError commandFailed(QString safeOutput) {
        return {Kind::CommandFailed, std::move(safeOutput)};
    }
    // A failure of the compressor recognised from its output: the payload is the whole sentence.
    static EngineError recognisedCommandFailure(QString sentence) {
        return {Kind::CommandFailed, std::move(sentence), true};
    }
    // The compressor would not read the archive without a password, or with the one given.
    static EngineError passwordRefused(QString sentence, PasswordProblem problem) {
        EngineError error(Kind::CommandFailed, std::move(sentence), true);
        error.m_passwordProblem = problem;
        return error;
    }
    static EngineError cancelled() { return {Kind::Cancelled, QString()}; }

    Kind kind() const { return m_kind; }
    const QString& payload() const { return m_payload; }
    // A CommandFailed whose payload is a whole sentence of its own.
    bool isRecognised() const { return m_recognised; }
    PasswordProblem passwordProblem() const { return m_passwordProblem; }
    QString errorDescription() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    EngineError(Kind kind, QString payload, bool recognised = false);

    Kind m_kind;
    QString m_payload;
    bool m_recognised;
    PasswordProblem m_passwordProblem = PasswordProblem::None;
    QByteArray m_what;
};

// The calling job's own cancellation (its stop token was triggered). It is not an engine
// failure: the job runner reports it as a cancel, never as an error.
class JobCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "job cancelled"; }
};

} // namespace vondle
