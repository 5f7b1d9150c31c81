#pragma once

#include <QString>

#include <exception>

namespace vondle {

// The sentence shown to the user for any failure an engine operation throws: the engine's own
// description, the platform's description of a file error, or the cancel notice.
QString describeFailure(std::exception_ptr failure);

// Whether the failure is the calling job's own cancellation (JobCancelled), which is reported
// as a cancel, never as an error.
bool isJobCancellation(std::exception_ptr failure);

} // namespace vondle
