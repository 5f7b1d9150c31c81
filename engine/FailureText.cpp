/*
 * Turns a thrown failure into the sentence the user sees, and tells a job's own cancellation apart
 * from real errors, by rethrowing the exception and matching its type.
 */
#include "engine/FailureText.h"

#include "engine/EngineError.h"
#include "engine/files/FileError.h"

namespace vondle {

QString describeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError& error) {
        return error.errorDescription();
    } catch (const JobCancelled&) {
        return EngineError::cancelled().errorDescription();
    } catch (const FileError& error) {
        return describeFileError(error);
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

bool isJobCancellation(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const JobCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace vondle
