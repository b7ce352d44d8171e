#include "SlicedWrite.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>

#include "JobContext.h"

namespace {
// A slice that returns this close to its wait has waited it out.
constexpr qint64 kSliceTimingSlackMs = 50;
}  // namespace

int writeInSlices(PrinterHandle* handle, const char* bytes, int length, int timeoutMs)
{
    const JobContext* job = JobContext::current();
    if (length <= 0)
        return Port_Write(handle, bytes, length, timeoutMs);
    QDeadlineTimer deadline(std::max(timeoutMs, 1));
    int taken = 0;
    if (job)
        job->reportProgress(0, length);
    while (taken < length) {
        if (job && job->isCancelled())
            break;
        const int slice = std::min(kWriteSliceBytes, length - taken);
        const int left = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1));
        const int wait = std::min(left, kWriteSliceWaitMs);
        QElapsedTimer sliceTime;
        sliceTime.start();
        const int n = Port_Write(handle, bytes + taken, slice, wait);
        if (n < 0)
            return taken > 0 ? taken : -1;
        taken += n;
        if (job)
            job->reportProgress(taken, length);
        if (n < slice) {
            // Only a slice that ran out of time may go on (until the overall time-out); a
            // port that refused bytes at once (a full disk) has failed.
            const int why = Port_GetLastError();
            const bool outOfTime = (why == VK_ERR_TIMED_OUT || why == VK_ERR_WRITE_INCOMPLETE) &&
                                   sliceTime.elapsed() + kSliceTimingSlackMs >= wait;
            if (!outOfTime || deadline.hasExpired())
                break;
        }
    }
    return taken;
}
